/*
 * Shows and edits a text made of byte lines as a fixed grid with one column per byte, inside a
 * scroll area whose bar values are the first shown line and column. Painting maps each byte
 * through a Windows-1252 table and places every glyph at its own fractional cell; a selection is
 * drawn by painting the line a second time, clipped to the highlight. Keys, mouse and input method
 * become viewer calls (ApplyKey, PlaceCaret, SelectBytes) on the text and cursor_. ShowResult then
 * decides from their result whether to recompute the scroll ranges, scroll to the caret and
 * repaint. text_ is never null: with no text it points at empty_.
 */
#include "gui/viewer/record_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "codepage/windows1252.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

using viewer::TextPos;

namespace {

// Pixels before column 0; ColumnX, PosAt and VisibleColumns all subtract or add it.
constexpr int kMargin = 2;

// The character drawn for each byte: Windows-1252, with control bytes shown
// as their control pictures so that binary files keep one column a byte.
const std::array<QChar, 256>& Glyphs() {
  // Built once, the first time a line is painted. A byte that converts to nothing, or to a
  // character that cannot be printed, is drawn as U+FFFD so it still fills its one cell.
  static const std::array<QChar, 256> table = [] {
    std::array<QChar, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      QString s = Q(FromWindows1252(std::string_view(&byte, 1)));
      // Only the first UTF-16 unit of the conversion is kept.
      QChar c = s.isEmpty() ? QChar(0xFFFD) : s.at(0);
      if (b < 0x20)
        c = QChar(0x2400 + b);
      else if (b == 0x7F)
        c = QChar(0x2421);
      else if (!c.isPrint())
        c = QChar(0xFFFD);
      t[static_cast<size_t>(b)] = c;
    }
    return t;
  }();
  return table;
}

}  // namespace

RecordTextView::RecordTextView(QWidget* parent) : QAbstractScrollArea(parent), text_(&empty_) {
  QFont f("Courier New", 9);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  f.setWeight(QFont::Normal);
  setFont(f);
  // Must follow setFont, as the metrics are read from font(), and must precede UpdateScrollBars,
  // which divides by them.
  TakeFontMetrics();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  UpdateScrollBars();
}

void RecordTextView::TakeFontMetrics() {
  // The cell is the font's own advance, fractions kept: on a grid of whole
  // pixels the glyphs would drift away from their columns along a line.
  const QFontMetricsF m(font());
  // The cell is at least one pixel wide and the line at least one pixel high, so the divisions in
  // VisibleRows, VisibleColumns and PosAt never divide by zero; the line height is rounded up, so
  // a spacing of 14.2 gives 15.
  cellWidth_ = std::max<qreal>(1, m.horizontalAdvance(QLatin1Char('0')));
  lineHeight_ = std::max(1, static_cast<int>(std::ceil(m.lineSpacing())));
  ascent_ = m.ascent();
  // Paint uses this to look up glyph indexes, so it must change together with the font.
  rawFont_ = QRawFont::fromFont(font());
}

void RecordTextView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    // Metrics first, then ranges, because the ranges are computed from the metrics.
    TakeFontMetrics();
    UpdateScrollBars();
    viewport()->update();
  }
}

qreal RecordTextView::ColumnX(int64_t column) const {
  // For example, with a cell of 7.2, column 13 scrolled by 10 lies at 2 + 3 × 7.2 = 23.6; columns
  // left of the scroll give negative x.
  return kMargin + static_cast<qreal>(column - horizontalScrollBar()->value()) * cellWidth_;
}

void RecordTextView::SetText(viewer::RecordText* text) {
  // A null text shows the empty one; the cursor and both scroll positions go back to the start.
  text_ = text ? text : &empty_;
  cursor_ = {};
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

void RecordTextView::TextChanged() {
  // Called after the text changes outside this view: the cursor is pulled back into the new text
  // before the ranges and the repaint.
  viewer::ClampCursor(*text_, cursor_);
  UpdateScrollBars();
  viewport()->update();
}

// Only whole rows count, and never fewer than one: a height of 100 with 15-pixel lines gives 6.
int RecordTextView::VisibleRows() const { return std::max(1, viewport()->height() / lineHeight_); }
int RecordTextView::VisibleColumns() const {
  // Only whole cells count: a width of 300 with 7.2-pixel cells gives (300 − 2) / 7.2 = 41.
  return std::max(1, static_cast<int>((viewport()->width() - kMargin) / cellWidth_));
}

void RecordTextView::UpdateScrollBars() {
  const int64_t rows = VisibleRows(), cols = VisibleColumns();
  // The last page fills the view: 100 lines with 6 rows visible give a maximum of 94.
  const int64_t maxLine = std::max<int64_t>(0, text_->LineCount() - rows);
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<int64_t>(maxLine, INT_MAX)));
  verticalScrollBar()->setPageStep(static_cast<int>(rows));
  verticalScrollBar()->setSingleStep(1);
  // The extra column lets the caret after the widest line scroll into view: 80 bytes with 41
  // columns give 40. Both ranges are capped at INT_MAX because scroll bars hold int.
  const int64_t maxColumn = std::max<int64_t>(0, text_->WidestLine() + 1 - cols);
  horizontalScrollBar()->setRange(0, static_cast<int>(std::min<int64_t>(maxColumn, INT_MAX)));
  horizontalScrollBar()->setPageStep(static_cast<int>(cols));
  horizontalScrollBar()->setSingleStep(1);
}

void RecordTextView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollBars();
}

// The pixel deltas are ignored; paint reads the bar values itself and redraws everything.
void RecordTextView::scrollContentsBy(int, int) { viewport()->update(); }

QPoint RecordTextView::PointOf(TextPos p) const {
  const double x = std::round(ColumnX(p.column));
  const int64_t y = (p.line - verticalScrollBar()->value()) * lineHeight_;
  // Coordinates are clamped to half the int range, so a position far outside the view cannot
  // overflow when converted.
  return QPoint(static_cast<int>(std::clamp<double>(x, INT_MIN / 2, INT_MAX / 2)),
                static_cast<int>(std::clamp<int64_t>(y, INT_MIN / 2, INT_MAX / 2)));
}

TextPos RecordTextView::PosAt(QPoint point) const {
  TextPos p;
  p.line = verticalScrollBar()->value() + std::max(0, point.y()) / lineHeight_;
  // The nearest boundary between two cells.
  p.column = horizontalScrollBar()->value() +
             static_cast<int64_t>(std::floor(std::max<qreal>(0, (point.x() - kMargin) / cellWidth_ + 0.5)));
  return text_->Clamp(p);
}

void RecordTextView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QPalette& pal = palette();
  p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
  p.setFont(font());
  const int64_t first = verticalScrollBar()->value();
  const int64_t c0 = horizontalScrollBar()->value();
  // One more row for a partly shown last line, and two more columns for the partial cells at both
  // edges of a fractional grid.
  const int64_t rows = viewport()->height() / lineHeight_ + 1;
  const int64_t cols = VisibleColumns() + 2;
  const TextPos s = cursor_.Start(), e = cursor_.End();
  const auto& glyphs = Glyphs();
  for (int64_t row = 0; row < rows && first + row < text_->LineCount(); ++row) {
    const int64_t line = first + row;
    const int y = static_cast<int>(row * lineHeight_);
    const std::string_view all = text_->Line(line);
    const int64_t length = static_cast<int64_t>(all.size());
    // Only the visible bytes are converted; a line that ends left of the scroll gives an empty
    // segment.
    const std::string_view seg =
        c0 < length ? all.substr(static_cast<size_t>(c0), static_cast<size_t>(std::min(cols, length - c0)))
                    : std::string_view();
    QString str(static_cast<qsizetype>(seg.size()), Qt::Uninitialized);
    for (size_t k = 0; k < seg.size(); ++k) str[static_cast<qsizetype>(k)] = glyphs[static_cast<unsigned char>(seg[k])];

    QRectF selected;
    if (s != e && line >= s.line && line <= e.line) {
      const int64_t a = line == s.line ? s.column : 0;
      const int64_t b = line == e.line ? e.column : length + 1;  // the line end counts as selected
      // With c0 = 10 and a selection that starts at column 4, x0 clamps to 0, so the highlight
      // begins at the left edge.
      const int64_t x0 = std::clamp<int64_t>(a - c0, 0, cols), x1 = std::clamp<int64_t>(b - c0, 0, cols);
      if (x1 > x0) selected = QRectF(ColumnX(c0 + x0), y, static_cast<qreal>(x1 - x0) * cellWidth_, lineHeight_);
    }
    // Every glyph is placed at its own cell, those of a fallback font too.
    auto draw = [&] {
      const qreal baseline = std::round(y + ascent_);
      const QList<quint32> indexes =
          rawFont_.isValid() ? rawFont_.glyphIndexesForString(str) : QList<quint32>(str.size(), 0);
      QList<quint32> found;
      QList<QPointF> places;
      for (qsizetype k = 0; k < str.size(); ++k) {
        const QPointF at(ColumnX(c0 + k), baseline);
        // Glyph 0 means the font lacks the character; drawText then lets the painter pick a
        // fallback, still at the character's own cell.
        if (k < indexes.size() && indexes[k] != 0) {
          found.push_back(indexes[k]);
          places.push_back(at);
        } else {
          p.drawText(at, QString(str.at(k)));
        }
      }
      if (found.isEmpty()) return;
      QGlyphRun run;
      run.setRawFont(rawFont_);
      run.setGlyphIndexes(found);
      run.setPositions(places);
      p.drawGlyphRun(QPointF(0, 0), run);
    };
    p.setPen(pal.color(QPalette::Text));
    draw();
    // The highlight covers the text already drawn, and the clipped second pass repaints just the
    // selected cells in the highlight colour.
    if (!selected.isNull()) {
      p.fillRect(selected, pal.color(QPalette::Highlight));
      p.save();
      p.setClipRect(selected);
      p.setPen(pal.color(QPalette::HighlightedText));
      draw();
      p.restore();
    }
  }
  // The caret is a one-pixel bar, drawn only while focused; the focus events repaint to show or
  // hide it.
  if (hasFocus()) {
    const QPoint c = PointOf(cursor_.caret);
    p.fillRect(QRect(c.x(), c.y(), 1, lineHeight_), pal.color(QPalette::Text));
  }
}

void RecordTextView::EnsureVisible(TextPos p) {
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  const int64_t rows = VisibleRows(), cols = VisibleColumns();
  if (p.line < v->value())
    v->setValue(static_cast<int>(p.line));
  else if (p.line >= v->value() + rows)
    v->setValue(static_cast<int>(std::min<int64_t>(p.line - rows + 1, INT_MAX)));
  if (p.column < h->value())
    h->setValue(static_cast<int>(p.column));
  else if (p.column >= h->value() + cols)
    h->setValue(static_cast<int>(std::min<int64_t>(p.column - cols + 1, INT_MAX)));
}

void RecordTextView::ShowResult(viewer::EditResult result) {
  // Edited recomputes the ranges and then scrolls to the caret, Moved only scrolls, Selected only
  // repaints, and Unchanged does not even repaint.
  switch (result) {
    case viewer::EditResult::Unchanged:
      return;
    case viewer::EditResult::Selected:
      break;
    case viewer::EditResult::Edited:
      UpdateScrollBars();
      [[fallthrough]];
    case viewer::EditResult::Moved:
      EnsureVisible(cursor_.caret);
      break;
  }
  viewport()->update();
}

void RecordTextView::Apply(const viewer::KeyStroke& key) {
  // The visible row count sizes page moves, and readOnly_ lets ApplyKey refuse edits.
  ShowResult(viewer::ApplyKey(*text_, cursor_, key, VisibleRows(), readOnly_));
}

void RecordTextView::PlaceCaretAt(QPoint point, bool extend) {
  // Mouse placement never changes the text, so it is shown as a move.
  viewer::PlaceCaret(*text_, cursor_, PosAt(point), extend);
  ShowResult(viewer::EditResult::Moved);
}

void RecordTextView::Select(int64_t line, int64_t firstColumn, int64_t length) {
  viewer::SelectBytes(*text_, cursor_, line, firstColumn, length);
  ShowResult(viewer::EditResult::Moved);
}

// Raw bytes between anchor and caret, unlike Copy, which puts CopiedText on the clipboard.
std::string RecordTextView::SelectedBytes() const { return text_->Slice(cursor_.anchor, cursor_.caret); }

void RecordTextView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
  // pressed_ marks a press that began here, so only that press drags a selection or emits clicked
  // on release.
  pressed_ = true;
  PlaceCaretAt(e->position().toPoint(), e->modifiers() & Qt::ShiftModifier);
}

void RecordTextView::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_ || !(e->buttons() & Qt::LeftButton)) return;
  PlaceCaretAt(e->position().toPoint(), true);
}

void RecordTextView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressed_) return QAbstractScrollArea::mouseReleaseEvent(e);
  pressed_ = false;
  emit clicked();
}

void RecordTextView::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  viewport()->update();
}

void RecordTextView::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  viewport()->update();
}

void RecordTextView::Copy() {
  if (HasSelection()) QApplication::clipboard()->setText(Q(viewer::CopiedText(*text_, cursor_)));
}

void RecordTextView::keyPressEvent(QKeyEvent* e) {
  using viewer::EditKey;
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  // The standard shortcuts are matched before the key switch, so the platform's bindings take
  // effect. Cut copies first and then leaves the edit to ApplyKey, which may refuse it when
  // read-only.
  if (e == QKeySequence::Copy) return Copy();
  if (e == QKeySequence::Cut) {
    Copy();
    return Apply({.key = EditKey::Cut});
  }
  if (e == QKeySequence::Paste) return Apply({.key = EditKey::Paste, .text = S(QApplication::clipboard()->text())});
  if (e == QKeySequence::SelectAll) return Apply({.key = EditKey::SelectAll});
  EditKey key;
  switch (e->key()) {
    case Qt::Key_Left:
      key = EditKey::Left;
      break;
    case Qt::Key_Right:
      key = EditKey::Right;
      break;
    case Qt::Key_Up:
      key = EditKey::Up;
      break;
    case Qt::Key_Down:
      key = EditKey::Down;
      break;
    case Qt::Key_PageUp:
      key = EditKey::PageUp;
      break;
    case Qt::Key_PageDown:
      key = EditKey::PageDown;
      break;
    case Qt::Key_Home:
      key = EditKey::Home;
      break;
    case Qt::Key_End:
      key = EditKey::End;
      break;
    case Qt::Key_Backspace:
      key = EditKey::Backspace;
      break;
    case Qt::Key_Delete:
      key = EditKey::Delete;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = EditKey::Enter;
      break;
    default: {
      // Only printable text is typed; other keys, and chords with Ctrl, Alt
      // or Meta (the menus' mnemonics), go on to the window. AltGr composes
      // characters without the Alt modifier: they are typed.
      const QString typed = e->text();
      const bool chord = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
      if (typed.isEmpty() || chord || std::any_of(typed.begin(), typed.end(), [](QChar c) { return !c.isPrint(); }))
        return QAbstractScrollArea::keyPressEvent(e);
      return Apply({.key = EditKey::Type, .text = S(typed)});
    }
  }
  // Shift and Ctrl reach only the navigation and editing keys; typed and pasted text carries
  // neither.
  Apply({.key = key, .shift = shift, .ctrl = ctrl});
}

void RecordTextView::inputMethodEvent(QInputMethodEvent* e) {
  // Only the committed text is typed; text still being composed is not
  // shown in the line, whose columns stay one byte each.
  const QString typed = e->commitString();
  if (!typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); }))
    Apply({.key = viewer::EditKey::Type, .text = S(typed)});
  // Accepted whether or not anything was typed.
  e->accept();
}

QVariant RecordTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      // The input method is offered only while the view can be edited; its caret rectangle is one
      // cell, rounded up to whole pixels.
      return !readOnly_;
    case Qt::ImCursorRectangle: {
      const QPoint at = PointOf(cursor_.caret);
      return QRect(at, QSize(static_cast<int>(std::ceil(cellWidth_)), lineHeight_));
    }
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace tessivar::gui
