#pragma once
// The "Configurar" tab: where the transmission program is and how many
// critiques the list shows.
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;

namespace tessivar::gui {

class FolderBrowser;

class ConfigurarTab : public QWidget {
  Q_OBJECT
 public:
  explicit ConfigurarTab(QWidget* parent = nullptr);

  // The transmission program's path and the limit box's text, UTF-8.
  std::string HovPath() const;
  void SetHovPath(const std::string& path);
  std::string LimitText() const;
  void SetLimitText(const std::string& text);
  // The focus back in the box a check's message was about.
  void FocusHovPath();
  void FocusLimit();

 signals:
  // The limit box lost the focus to another control of the window;
  // `byClick` when a press of the mouse took it, the press still on its way.
  void LimitBoxLeft(bool byClick);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceLimitBox();
  QLabel* lblPath_;
  FolderBrowser* txtPathHOV_;
  QLabel* Label1_;
  QLineEdit* txtNum_;
};

}  // namespace tessivar::gui
