#pragma once
// The record viewer's editing rules, over the text and a cursor: where a key
// moves the caret, what it selects, which bytes Backspace and Delete take,
// what Enter, typing and pasting put in. The text box only draws the text and
// turns keys and the mouse into these calls.
#include <algorithm>
#include <cstdint>
#include <string>

#include "viewer/record_text.h"

namespace tessivar::viewer {

// The caret and the other end of the selection (the anchor; the caret
// itself when nothing is selected), and the column that up and down moves
// keep across shorter lines.
struct EditCursor {
  TextPos caret, anchor;
  int64_t wantedColumn = 0;
  bool HasSelection() const { return caret != anchor; }
  TextPos Start() const { return std::min(caret, anchor); }
  TextPos End() const { return std::max(caret, anchor); }
};

enum class EditKey : uint8_t {
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  Backspace,
  Delete,
  Enter,
  SelectAll,
  Cut,    // takes the selection away (the text box copies it first)
  Paste,  // puts `text` in place of the selection
  Type,   // puts `text` in place of the selection, or nothing
};

struct KeyStroke {
  EditKey key;
  bool shift = false;  // a move extends the selection
  bool ctrl = false;   // Home and End go to the start and end of the text
  std::string text{};  // for Type and Paste: UTF-8
};

// What a key did, and so what the text box must show again.
enum class EditResult : uint8_t {
  Unchanged,  // refused or nothing to do
  Selected,   // the selection changed; the caret need not come into sight
  Moved,      // the caret moved
  Edited,     // the text changed; the caret is after the change
};

// Applies a key to the text. A page move crosses `pageRows` lines; a
// read-only text keeps its bytes and only moves.
EditResult ApplyKey(RecordText& text, EditCursor& cursor, const KeyStroke& key, int64_t pageRows, bool readOnly);

// The caret put at a place by the mouse; with `extend` the anchor stays.
void PlaceCaret(const RecordText& text, EditCursor& cursor, TextPos at, bool extend);
// Selects `length` bytes of a line from a 0-based column, the caret at the end.
void SelectBytes(const RecordText& text, EditCursor& cursor, int64_t line, int64_t firstColumn, int64_t length);
// Keeps the cursor inside a text that changed under it.
void ClampCursor(const RecordText& text, EditCursor& cursor);
// The selection as the clipboard takes it: UTF-8, lines ended by "\n";
// empty when nothing is selected.
std::string CopiedText(const RecordText& text, const EditCursor& cursor);

}  // namespace tessivar::viewer
