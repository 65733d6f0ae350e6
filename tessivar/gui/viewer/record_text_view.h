#pragma once
// A text box for data files of any size: it draws only the lines and
// columns in sight, straight from the text's bytes (one byte a column), so
// a file of a million lines opens as fast as it is read. It has a caret, a
// selection, typing, the clipboard and a click signal; lines never wrap.
// What keys and the mouse do to the text and the caret is decided by the
// editing rules of viewer/text_editing.h; the box draws and scrolls.
#include <QAbstractScrollArea>
#include <QRawFont>

#include "viewer/record_text.h"
#include "viewer/text_editing.h"

namespace tessivar::gui {

class RecordTextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit RecordTextView(QWidget* parent = nullptr);

  // The text to show (not owned); the caret goes back to its start.
  void SetText(viewer::RecordText* text);
  // The text changed under the view: keeps the caret where it can.
  void TextChanged();
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool ReadOnly() const { return readOnly_; }

  viewer::TextPos Caret() const { return cursor_.caret; }
  bool HasSelection() const { return cursor_.HasSelection(); }
  // Selects `length` bytes of a line from a 0-based column, the caret at its end.
  void Select(int64_t line, int64_t firstColumn, int64_t length);
  void CollapseSelection() {
    cursor_.anchor = cursor_.caret;
    viewport()->update();
  }
  // The selected bytes, line ends included.
  std::string SelectedBytes() const;
  // Where a place of the text lies in the viewport (its left edge), and back.
  QPoint PointOf(viewer::TextPos p) const;
  viewer::TextPos PosAt(QPoint point) const;

 signals:
  // The mouse button was released after a press in the text.
  void clicked();

 protected:
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // Accented letters typed through dead keys or an input method arrive here.
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void TakeFontMetrics();
  // The left edge of a column's cell in the viewport.
  qreal ColumnX(int64_t column) const;
  void UpdateScrollBars();
  void PlaceCaretAt(QPoint point, bool extend);
  void EnsureVisible(viewer::TextPos p);
  // Shows what an editing rule did.
  void ShowResult(viewer::EditResult result);
  void Apply(const viewer::KeyStroke& key);
  void Copy();
  int VisibleRows() const;
  int VisibleColumns() const;

  viewer::RecordText* text_ = nullptr;
  viewer::RecordText empty_;
  viewer::EditCursor cursor_;
  bool readOnly_ = false;
  bool pressed_ = false;
  qreal cellWidth_ = 8;  // one grid for drawing, hit-testing, selection and caret
  int lineHeight_ = 14;
  qreal ascent_ = 11;
  QRawFont rawFont_;
};

}  // namespace tessivar::gui
