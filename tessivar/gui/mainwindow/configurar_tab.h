#pragma once
// The "Configurar" tab: where the transmission program is and how many
// critiques the list shows.
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tessivar::gui {

class FolderBrowser;

class ConfigurarTab : public QWidget {
  Q_OBJECT
 public:
  explicit ConfigurarTab(QWidget* parent = nullptr);

  FolderBrowser* txtPathHOV() const { return txtPathHOV_; }
  QLineEdit* txtNum() const { return txtNum_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceLimitBox();
  QLabel* lblPath_;
  FolderBrowser* txtPathHOV_;
  QLabel* Label1_;
  QLineEdit* txtNum_;
};

}  // namespace tessivar::gui
