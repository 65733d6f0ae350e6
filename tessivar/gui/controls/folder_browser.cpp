/*
 * A path box widget made of a line edit and a browse button. Browse runs when the button is
 * clicked or Alt+Down is pressed, whether the key reaches either child or the widget itself. It
 * asks controls::BrowseForPath for a path using dialogType_ and filter_, and writes any non-empty
 * result into the line edit. The line edit's textChanged signal is forwarded as Change. Most
 * getters and setters pass straight through to the line edit, and resizeEvent places both children
 * using controls::LayOutPathBox.
 */
#include "gui/controls/folder_browser.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "controls/path_box.h"
#include "foundation/services.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

namespace {
// The button's width in pixels; both LayOutPathBox and minimumSizeHint use it.
constexpr int kButtonWidth = 21;  // pixels

// A small folder, drawn once: the style's own icon would send the program
// through the desktop's icon theme at start-up.
QIcon FolderIcon() {
  // The static local paints the pixmap on the first call only, and every later call returns that
  // same icon.
  static const QIcon icon = [] {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(150, 110, 30));
    p.setBrush(QColor(240, 200, 90));
    p.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
    return QIcon(pm);
  }();
  return icon;
}
}  // namespace

FolderBrowser::FolderBrowser(QWidget* parent)
    : QWidget(parent), txtFolder_(new QLineEdit(this)), cmdBrowse_(new QToolButton(this)) {
  txtFolder_->setObjectName("txtFolder");
  cmdBrowse_->setObjectName("cmdBrowse");
  cmdBrowse_->setIcon(FolderIcon());
  cmdBrowse_->setToolTip(controls::kBrowseButtonTip);
  connect(cmdBrowse_, &QToolButton::clicked, this, &FolderBrowser::Browse);
  // The signal is connected directly to Change, so typing, a browse and SetText all emit Change.
  connect(txtFolder_, &QLineEdit::textChanged, this, &FolderBrowser::Change);
  // Key presses go to whichever child has focus, so both children are filtered; keyPressEvent
  // catches only the ones that reach the control itself.
  txtFolder_->installEventFilter(this);
  cmdBrowse_->installEventFilter(this);
  // Giving focus to the control puts it in the text box.
  setFocusProxy(txtFolder_);
  resize(sizeHint());
}

QString FolderBrowser::Text() const { return txtFolder_->text(); }
void FolderBrowser::SetText(const QString& text) { txtFolder_->setText(text); }

QColor FolderBrowser::BackColor() const { return txtFolder_->palette().color(QPalette::Base); }
void FolderBrowser::SetBackColor(const QColor& color) {
  QPalette p = txtFolder_->palette();
  p.setColor(QPalette::Base, color);
  txtFolder_->setPalette(p);
}

QColor FolderBrowser::ForeColor() const { return txtFolder_->palette().color(QPalette::Text); }
void FolderBrowser::SetForeColor(const QColor& color) {
  QPalette p = txtFolder_->palette();
  p.setColor(QPalette::Text, color);
  txtFolder_->setPalette(p);
}

bool FolderBrowser::Enabled() const { return txtFolder_->isEnabled(); }
void FolderBrowser::SetEnabled(bool enabled) { txtFolder_->setEnabled(enabled); }

QFont FolderBrowser::Font() const { return txtFolder_->font(); }
void FolderBrowser::SetFont(const QFont& font) { txtFolder_->setFont(font); }

bool FolderBrowser::Locked() const { return txtFolder_->isReadOnly(); }
void FolderBrowser::SetLocked(bool locked) { txtFolder_->setReadOnly(locked); }

int32_t FolderBrowser::SelStart() const {
  // With no selection QLineEdit reports a selection start of -1, so the cursor position is
  // returned instead.
  return txtFolder_->hasSelectedText() ? txtFolder_->selectionStart() : txtFolder_->cursorPosition();
}
void FolderBrowser::SetSelStart(int32_t start) {
  txtFolder_->setCursorPosition(std::clamp<int32_t>(start, 0, static_cast<int32_t>(txtFolder_->text().size())));
}

int32_t FolderBrowser::SelLength() const { return txtFolder_->selectionLength(); }
// The length is clamped to the room left after the start: for "abc" with start 1, a length of 5
// selects "bc", and a negative length selects nothing.
void FolderBrowser::SetSelLength(int32_t length) {
  int32_t start = SelStart();
  int32_t room = static_cast<int32_t>(txtFolder_->text().size()) - start;
  txtFolder_->setSelection(start, std::clamp<int32_t>(length, 0, room));
}

QString FolderBrowser::SelText() const { return txtFolder_->selectedText(); }
// Inserting replaces any selected text, or goes in at the cursor.
void FolderBrowser::SetSelText(const QString& text) { txtFolder_->insert(text); }

void FolderBrowser::Refresh() { txtFolder_->repaint(); }

QString FolderBrowser::Filter() const { return Q(filter_); }
void FolderBrowser::SetFilter(const QString& filter) { filter_ = S(filter); }

// 169 pixels wide, and at least 31 tall or the minimum height if that is greater.
QSize FolderBrowser::sizeHint() const { return {169, std::max(31, minimumSizeHint().height())}; }

QSize FolderBrowser::minimumSizeHint() const { return {kButtonWidth + 4, txtFolder_->minimumSizeHint().height() + 1}; }

void FolderBrowser::Browse() {
  try {
    // The box gets focus before the dialog opens. An empty result, meaning the user cancelled,
    // leaves the text unchanged.
    txtFolder_->setFocus();
    std::string chosen = controls::BrowseForPath(dialogType_, filter_);
    if (!chosen.empty()) txtFolder_->setText(Q(chosen));
  } catch (const std::exception& e) {
    Prompt(PromptIcon::Critical, kAppTitle, e.what());
  }
}

bool FolderBrowser::IsBrowseKey(const QKeyEvent* event) const {
  // The keypad flag is ignored, so keypad Down counts too; any other modifier added to Alt means
  // the key is not a browse key.
  Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  return event->key() == Qt::Key_Down && mods == Qt::AltModifier;
}

bool FolderBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && IsBrowseKey(static_cast<QKeyEvent*>(event))) {
    Browse();
    // The key press is consumed, so the text box never handles Alt+Down itself.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void FolderBrowser::keyPressEvent(QKeyEvent* event) {
  if (IsBrowseKey(event)) {
    Browse();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FolderBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  controls::PathBoxGeometry g = controls::LayOutPathBox(width(), height(), kButtonWidth);
  cmdBrowse_->setGeometry(g.buttonLeft, g.buttonTop, g.buttonWidth, g.buttonHeight);
  txtFolder_->setGeometry(g.textLeft, g.textTop, g.textWidth, g.textHeight);
}

void FolderBrowser::showEvent(QShowEvent* event) {
  // The tooltip the host gave the control shows on the text box.
  txtFolder_->setToolTip(toolTip());
  QWidget::showEvent(event);
}

}  // namespace tessivar::gui
