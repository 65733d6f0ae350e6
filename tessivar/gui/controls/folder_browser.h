#pragma once
// A path box: a one-line text box with a small browse button at its right
// end. The button, or Alt+Down, opens the folder dialog (dialog type 0) or
// the open-file dialog (any other type) and puts the chosen path in the box.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>

class QLineEdit;
class QToolButton;

namespace tessivar::gui {

class FolderBrowser : public QWidget {
  Q_OBJECT

 public:
  explicit FolderBrowser(QWidget* parent = nullptr);

  // The text box's state.
  QString Text() const;
  void SetText(const QString& text);  // raises Change when the text differs
  QColor BackColor() const;
  void SetBackColor(const QColor& color);
  QColor ForeColor() const;
  void SetForeColor(const QColor& color);
  // Disabling touches the text box only; the button stays enabled.
  bool Enabled() const;
  void SetEnabled(bool enabled);
  QFont Font() const;
  void SetFont(const QFont& font);
  // A locked box refuses typing; a browse still sets its text.
  bool Locked() const;
  void SetLocked(bool locked);
  int32_t SelStart() const;
  void SetSelStart(int32_t start);
  int32_t SelLength() const;
  void SetSelLength(int32_t length);
  QString SelText() const;
  void SetSelText(const QString& text);
  void Refresh();

  // The control's own settings.
  int32_t DialogType() const { return dialogType_; }
  void SetDialogType(int32_t type) { dialogType_ = type; }
  // Pairs of a description and a pattern, all joined by "|". Empty for the
  // default, which the first file browse stores here.
  QString Filter() const;
  void SetFilter(const QString& filter);

  QSize sizeHint() const override;
  // Tall enough for the text box, one pixel down, to keep its whole frame.
  QSize minimumSizeHint() const override;

 signals:
  // Every change of the text: typing, a browse, or the host setting Text.
  void Change();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Browse();
  bool IsBrowseKey(const QKeyEvent* event) const;

  QLineEdit* txtFolder_;
  QToolButton* cmdBrowse_;
  int32_t dialogType_ = 0;
  std::string filter_;
};

}  // namespace tessivar::gui
