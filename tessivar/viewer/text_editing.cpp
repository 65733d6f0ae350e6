/*
 * Turns key strokes, clicks and copies into changes to a RecordText and an EditCursor. Moves go
 * through MoveTo, which clamps the caret into the text and either extends the selection from the
 * anchor or collapses it; vertical moves use wantedColumn, so a caret crossing a short line
 * returns to its column. Changes go through Replace, which erases the selection and inserts bytes,
 * leaving caret and anchor together after them. Text coming in is converted to Windows-1252 with
 * CR LF ends, and copied text goes out with LF ends.
 */
#include "viewer/text_editing.h"

#include <string_view>

#include "codepage/windows1252.h"

namespace tessivar::viewer {

namespace {

int64_t LineLength(const RecordText& text, int64_t line) { return static_cast<int64_t>(text.Line(line).size()); }

// Every line end of some text as "\n".
std::string UnixLineEnds(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t k = 0; k < in.size(); ++k) {
    if (in[k] != '\r') {
      out += in[k];
      continue;
    }
    out += '\n';
    // The LF of a CR LF pair is skipped, so the pair gives one LF.
    if (k + 1 < in.size() && in[k + 1] == '\n') ++k;
  }
  return out;
}

// The text's bytes put in place of the selection, the caret after them.
EditResult Replace(RecordText& text, EditCursor& cursor, std::string_view bytes, bool readOnly) {
  if (readOnly) return EditResult::Unchanged;
  // Erase returns the earlier of anchor and caret, so the bytes go where the selection began.
  const TextPos at = text.Erase(cursor.anchor, cursor.caret);
  cursor.caret = cursor.anchor = text.Insert(at, bytes);
  cursor.wantedColumn = cursor.caret.column;
  return EditResult::Edited;
}

EditResult MoveTo(const RecordText& text, EditCursor& cursor, TextPos to, bool extend, bool vertical) {
  // The line is clamped and the column replaced by wantedColumn, which then stays; Clamp fits it
  // to the line. E.g. wantedColumn 40 over a 10-byte line puts the caret at 10, and a 50-byte line
  // after it gets 40 again.
  if (vertical) {
    to.line = std::clamp<int64_t>(to.line, 0, text.LineCount() - 1);
    to.column = cursor.wantedColumn;
  }
  cursor.caret = text.Clamp(to);
  if (!extend) cursor.anchor = cursor.caret;
  if (!vertical) cursor.wantedColumn = cursor.caret.column;
  return EditResult::Moved;
}

}  // namespace

EditResult ApplyKey(RecordText& text, EditCursor& cursor, const KeyStroke& key, int64_t pageRows, bool readOnly) {
  const int64_t lines = text.LineCount();
  // The end of the last line, taken before any edit.
  const TextPos textEnd{lines - 1, LineLength(text, lines - 1)};
  const TextPos caret = cursor.caret;
  const bool shift = key.shift;
  switch (key.key) {
    case EditKey::Left:
      // Without Shift, a selection collapses to its start rather than moving one byte.
      if (!shift && cursor.HasSelection()) return MoveTo(text, cursor, cursor.Start(), false, false);
      if (caret.column > 0) return MoveTo(text, cursor, {caret.line, caret.column - 1}, shift, false);
      // At column 0 the caret goes to the end of the previous line, crossing its line end in one
      // step.
      if (caret.line > 0) return MoveTo(text, cursor, {caret.line - 1, LineLength(text, caret.line - 1)}, shift, false);
      return MoveTo(text, cursor, caret, shift, false);
    case EditKey::Right:
      if (!shift && cursor.HasSelection()) return MoveTo(text, cursor, cursor.End(), false, false);
      if (caret.column < LineLength(text, caret.line))
        return MoveTo(text, cursor, {caret.line, caret.column + 1}, shift, false);
      if (caret.line + 1 < lines) return MoveTo(text, cursor, {caret.line + 1, 0}, shift, false);
      return MoveTo(text, cursor, caret, shift, false);
    case EditKey::Up:
      return MoveTo(text, cursor, {caret.line - 1, 0}, shift, true);
    case EditKey::Down:
      return MoveTo(text, cursor, {caret.line + 1, 0}, shift, true);
    case EditKey::PageUp:
      return MoveTo(text, cursor, {caret.line - pageRows, 0}, shift, true);
    case EditKey::PageDown:
      return MoveTo(text, cursor, {caret.line + pageRows, 0}, shift, true);
    case EditKey::Home:
      return MoveTo(text, cursor, key.ctrl ? TextPos{} : TextPos{caret.line, 0}, shift, false);
    case EditKey::End:
      return MoveTo(text, cursor, key.ctrl ? textEnd : TextPos{caret.line, LineLength(text, caret.line)}, shift, false);
    case EditKey::SelectAll:
      // wantedColumn is left as it was.
      cursor.anchor = {};
      cursor.caret = textEnd;
      return EditResult::Selected;
    case EditKey::Backspace:
      if (readOnly) return EditResult::Unchanged;
      // Over a line end, both of its bytes go.
      if (!cursor.HasSelection()) {
        // Without a selection, one byte before the caret, or the previous line end, becomes the
        // selection; at the start of the text the empty erase changes nothing yet reports Edited.
        if (caret.column > 0)
          cursor.anchor = {caret.line, caret.column - 1};
        else if (caret.line > 0)
          cursor.anchor = {caret.line - 1, LineLength(text, caret.line - 1)};
      }
      return Replace(text, cursor, {}, readOnly);
    case EditKey::Delete:
      if (readOnly) return EditResult::Unchanged;
      if (!cursor.HasSelection()) {
        // One byte after the caret, or the line end when the caret is at the end of its line; at
        // the end of the text nothing is selected.
        if (caret.column < LineLength(text, caret.line))
          cursor.anchor = {caret.line, caret.column + 1};
        else if (caret.line + 1 < lines)
          cursor.anchor = {caret.line + 1, 0};
      }
      return Replace(text, cursor, {}, readOnly);
    case EditKey::Cut:
      return Replace(text, cursor, {}, readOnly);
    case EditKey::Enter:
      // A new line ends as the records do.
      return Replace(text, cursor, "\r\n", readOnly);
    case EditKey::Paste: {
      // Whatever the line ends pasted, the lines end as the records do; a
      // character the code page lacks arrives as "?".
      std::string bytes;
      // Line ends are made LF before the code page conversion, then each LF becomes CR LF.
      for (char c : ToWindows1252(UnixLineEnds(key.text))) {
        if (c == '\n')
          bytes += "\r\n";
        else
          bytes += c;
      }
      return Replace(text, cursor, bytes, readOnly);
    }
    case EditKey::Type: {
      const std::string bytes = ToWindows1252(key.text);
      // A character the code page lacks is not typed at all.
      if (bytes.find('?') != std::string::npos && key.text.find('?') == std::string::npos) return EditResult::Unchanged;
      return Replace(text, cursor, bytes, readOnly);
    }
  }
  return EditResult::Unchanged;
}

void PlaceCaret(const RecordText& text, EditCursor& cursor, TextPos at, bool extend) {
  MoveTo(text, cursor, at, extend, false);
}

void SelectBytes(const RecordText& text, EditCursor& cursor, int64_t line, int64_t firstColumn, int64_t length) {
  // Both ends are clamped, so a field past a short line selects only the bytes that exist.
  cursor.anchor = text.Clamp({line, firstColumn});
  cursor.caret = text.Clamp({line, firstColumn + length});
  cursor.wantedColumn = cursor.caret.column;
}

void ClampCursor(const RecordText& text, EditCursor& cursor) {
  cursor.caret = text.Clamp(cursor.caret);
  cursor.anchor = text.Clamp(cursor.anchor);
}

std::string CopiedText(const RecordText& text, const EditCursor& cursor) {
  if (!cursor.HasSelection()) return {};
  // Slice takes the ends in either order; the bytes are converted back from Windows-1252, with LF
  // line ends.
  return UnixLineEnds(FromWindows1252(text.Slice(cursor.anchor, cursor.caret)));
}

}  // namespace tessivar::viewer
