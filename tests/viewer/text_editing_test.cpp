// The record viewer's editing rules: each case is a text with its caret "|"
// and the other end of its selection "^" (none: nothing selected), the keys
// pressed, and the text, caret and selection they leave.
#include "viewer/text_editing.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessivar::viewer {
namespace {

constexpr int64_t kPageRows = 2;

struct Marked {
  std::string bytes;
  EditCursor cursor;
};

// "ab|c\r\nd^e" as its bytes and cursor; the caret's column is the one that
// up and down keep, as after a click.
Marked Parse(std::string_view marked) {
  Marked m;
  TextPos at;
  bool anchor = false;
  for (size_t k = 0; k < marked.size(); ++k) {
    const char c = marked[k];
    if (c == '|' || c == '^') {
      (c == '|' ? m.cursor.caret : m.cursor.anchor) = at;
      anchor = anchor || c == '^';
      continue;
    }
    m.bytes += c;
    if (c != '\r') {
      ++at.column;
      continue;
    }
    if (k + 1 < marked.size() && marked[k + 1] == '\n') m.bytes += marked[++k];
    at = {at.line + 1, 0};
  }
  if (!anchor) m.cursor.anchor = m.cursor.caret;
  m.cursor.wantedColumn = m.cursor.caret.column;
  return m;
}

// The text with its caret and selection marked.
std::string Render(const RecordText& text, const EditCursor& cursor) {
  std::string out;
  for (int64_t i = 0; i < text.LineCount(); ++i) {
    const std::string_view line = text.Line(i);
    for (int64_t col = 0; col <= static_cast<int64_t>(line.size()); ++col) {
      if (cursor.HasSelection() && cursor.anchor == TextPos{i, col}) out += '^';
      if (cursor.caret == TextPos{i, col}) out += '|';
      if (col < static_cast<int64_t>(line.size())) out += line[static_cast<size_t>(col)];
    }
    out += EndBytes(text.End(i));
  }
  return out;
}

KeyStroke Key(EditKey k) { return {.key = k}; }
KeyStroke Shift(EditKey k) { return {.key = k, .shift = true}; }
KeyStroke Ctrl(EditKey k) { return {.key = k, .ctrl = true}; }
KeyStroke Typed(const char* utf8) { return {.key = EditKey::Type, .text = utf8}; }
KeyStroke Pasted(const char* utf8) { return {.key = EditKey::Paste, .text = utf8}; }

struct Case {
  const char* before;
  std::vector<KeyStroke> keys;
  const char* after;
};

void Check(const Case& c, bool readOnly) {
  SCOPED_TRACE(::testing::Message() << "before: \"" << c.before << "\"");
  Marked m = Parse(c.before);
  RecordText text;
  text.Adopt(m.bytes);
  for (const KeyStroke& key : c.keys) ApplyKey(text, m.cursor, key, kPageRows, readOnly);
  EXPECT_EQ(Render(text, m.cursor), c.after);
}

using E = EditKey;

TEST(TextEditing, KeysMoveTheCaretAndExtendTheSelectionWithShift) {
  const Case cases[] = {
      // Left and Right cross line ends, of either kind, as one step.
      {"ab|c", {Key(E::Left)}, "a|bc"},
      {"ab\r\n|cd", {Key(E::Left)}, "ab|\r\ncd"},
      {"ab\r|cd", {Key(E::Left)}, "ab|\rcd"},
      {"|ab", {Key(E::Left)}, "|ab"},
      {"a|bc", {Key(E::Right)}, "ab|c"},
      {"ab|\r\ncd", {Key(E::Right)}, "ab\r\n|cd"},
      {"ab|\rcd", {Key(E::Right)}, "ab\r|cd"},
      {"ab|", {Key(E::Right)}, "ab|"},
      // Without Shift, a selection collapses to the side the arrow points to.
      {"a^bc|d", {Key(E::Left)}, "a|bcd"},
      {"a|bc^d", {Key(E::Left)}, "a|bcd"},
      {"a^bc|d", {Key(E::Right)}, "abc|d"},
      {"a|bc^d", {Key(E::Right)}, "abc|d"},
      {"ab|c", {Shift(E::Left), Shift(E::Left)}, "|ab^c"},
      {"ab\r\n|c", {Shift(E::Left)}, "ab|\r\n^c"},
      {"a^b|c", {Shift(E::Right)}, "a^bc|"},
      // Up and Down keep the column across shorter lines; a sideways move
      // takes a new one.
      {"abcd|ef\r\nx\r\nabcdef", {Key(E::Down)}, "abcdef\r\nx|\r\nabcdef"},
      {"abcd|ef\r\nx\r\nabcdef", {Key(E::Down), Key(E::Down)}, "abcdef\r\nx\r\nabcd|ef"},
      {"abcd|\r\nx\r\nabcdef", {Key(E::Down), Key(E::Left), Key(E::Down)}, "abcd\r\nx\r\n|abcdef"},
      {"abcdef\r\nx\r\nab|cdef", {Key(E::Up), Key(E::Up)}, "ab|cdef\r\nx\r\nabcdef"},
      {"a|b\r\ncd", {Key(E::Up)}, "a|b\r\ncd"},
      {"ab\r\nc|d", {Key(E::Down)}, "ab\r\nc|d"},
      {"a|bc\r\ndef", {Shift(E::Down)}, "a^bc\r\nd|ef"},
      {"a^b|c\r\ndef", {Key(E::Down)}, "abc\r\nde|f"},
      // A page is two lines here; it stops at the first and last line.
      {"a|b\r\nc\r\nde\r\nf", {Key(E::PageDown)}, "ab\r\nc\r\nd|e\r\nf"},
      {"a|b\r\nc\r\nde\r\nf", {Key(E::PageDown), Key(E::PageDown)}, "ab\r\nc\r\nde\r\nf|"},
      {"ab\r\nc\r\nde\r\nf|", {Key(E::PageUp)}, "ab\r\nc|\r\nde\r\nf"},
      {"ab\r\nc|", {Shift(E::PageUp)}, "a|b\r\nc^"},
      {"ab\r\nc\r\nd|e", {Key(E::PageUp), Key(E::PageUp)}, "a|b\r\nc\r\nde"},
      // Home and End: of the line, or with Ctrl of the text.
      {"ab\r\ncd|e\r\nf", {Key(E::Home)}, "ab\r\n|cde\r\nf"},
      {"ab\r\nc|de\r\nf", {Key(E::End)}, "ab\r\ncde|\r\nf"},
      {"ab\r\nc|de\r\nf", {Ctrl(E::Home)}, "|ab\r\ncde\r\nf"},
      {"ab\r\nc|de\r\nfg", {Ctrl(E::End)}, "ab\r\ncde\r\nfg|"},
      {"ab\r\nc|de\r\nfg\r\n", {Ctrl(E::End)}, "ab\r\ncde\r\nfg\r\n|"},
      {"ab\r\nc|de", {Shift(E::Home)}, "ab\r\n|c^de"},
      {"ab\r\nc|de", {Ctrl(E::Home), Shift(E::End)}, "^ab|\r\ncde"},
      {"a|b\r\ncde", {Shift(E::End), Key(E::Home)}, "|ab\r\ncde"},
      // Select all: from the start to the end of the text.
      {"ab|c\r\nde", {Key(E::SelectAll)}, "^abc\r\nde|"},
  };
  for (const Case& c : cases) Check(c, false);
}

TEST(TextEditing, BackspaceAndDeleteTakeOneByteAWholeLineEndOrTheSelection) {
  const Case cases[] = {
      {"ab|c", {Key(E::Backspace)}, "a|c"},
      {"ab\r\n|cd", {Key(E::Backspace)}, "ab|cd"},
      {"ab\r|cd", {Key(E::Backspace)}, "ab|cd"},
      {"|ab", {Key(E::Backspace)}, "|ab"},
      {"a^bc|d", {Key(E::Backspace)}, "a|d"},
      {"a^b\r\nc|d", {Key(E::Backspace)}, "a|d"},
      {"a|bc", {Key(E::Delete)}, "a|c"},
      {"ab|\r\ncd", {Key(E::Delete)}, "ab|cd"},
      {"ab|\rcd", {Key(E::Delete)}, "ab|cd"},
      {"ab|", {Key(E::Delete)}, "ab|"},
      {"a|bc^d", {Key(E::Delete)}, "a|d"},
      {"a|b\r\nc\r\nd^e", {Key(E::Delete)}, "a|e"},
      {"a^bc|d", {Key(E::Cut)}, "a|d"},
      {"ab|c", {Key(E::Cut)}, "ab|c"},
      // The line joined keeps the end of the line that followed.
      {"ab\r\n|cd\rx", {Key(E::Backspace)}, "ab|cd\rx"},
      {"ab|\rcd\r\nx", {Key(E::Delete)}, "ab|cd\r\nx"},
  };
  for (const Case& c : cases) Check(c, false);
}

TEST(TextEditing, EnterTypingAndPastingEndLinesWithCrLfInTheCodePage) {
  const Case cases[] = {
      {"ab|cd", {Key(E::Enter)}, "ab\r\n|cd"},
      {"a^bc|d", {Key(E::Enter)}, "a\r\n|d"},
      {"a|b\rc", {Key(E::Enter)}, "a\r\n|b\rc"},
      {"ab|", {Key(E::Enter), Key(E::Enter)}, "ab\r\n\r\n|"},
      {"a|b", {Typed("x")}, "ax|b"},
      {"a^bc|d", {Typed("x")}, "ax|d"},
      {"a|b", {Typed("ç"), Typed("€"), Typed("?")}, "a\xe7\x80?|b"},
      // A character the code page lacks is refused, the selection kept.
      {"a^b|c", {Typed("中")}, "a^b|c"},
      {"a|b", {Pasted("x\ny")}, "ax\r\ny|b"},
      {"a|b", {Pasted("x\r\ny\rz\r\n")}, "ax\r\ny\r\nz\r\n|b"},
      {"a|b", {Pasted("\n\n")}, "a\r\n\r\n|b"},
      {"a^bc|d", {Pasted("ção")}, "a\xe7\xe3o|d"},
      // Pasted, such a character arrives as "?".
      {"a|b", {Pasted("x中y")}, "ax?y|b"},
      {"ab\r\n^cd\r\n|e", {Pasted("z")}, "ab\r\nz|e"},
  };
  for (const Case& c : cases) Check(c, false);
}

TEST(TextEditing, AReadOnlyTextKeepsItsBytesAndOnlyMoves) {
  const Case cases[] = {
      {"ab|c", {Key(E::Backspace)}, "ab|c"},
      {"a^bc|d", {Key(E::Backspace)}, "a^bc|d"},
      {"a|bc", {Key(E::Delete)}, "a|bc"},
      {"a^bc|d", {Key(E::Cut)}, "a^bc|d"},
      {"ab|cd", {Key(E::Enter)}, "ab|cd"},
      {"a|b", {Typed("x")}, "a|b"},
      {"a|b", {Pasted("x\ny")}, "a|b"},
      {"ab|c\r\nd", {Key(E::Left), Key(E::Down), Shift(E::Left)}, "abc\r\n|d^"},
      {"ab|c\r\nd", {Key(E::SelectAll)}, "^abc\r\nd|"},
  };
  for (const Case& c : cases) Check(c, true);

  // Refused keys tell the text box there is nothing to show again, and the
  // text stays unmodified.
  RecordText text;
  text.Adopt("abc\r\n");
  EditCursor cursor{{0, 1}, {0, 2}, 1};
  for (const KeyStroke& key :
       {Key(E::Backspace), Key(E::Delete), Key(E::Cut), Key(E::Enter), Typed("x"), Pasted("y")}) {
    EXPECT_EQ(ApplyKey(text, cursor, key, kPageRows, true), EditResult::Unchanged);
  }
  EXPECT_EQ(ApplyKey(text, cursor, Typed("中"), kPageRows, false), EditResult::Unchanged);
  EXPECT_FALSE(text.Modified());
}

TEST(TextEditing, TheMouseAndTheFieldSelectionPlaceTheCaretInsideTheText) {
  RecordText text;
  text.Adopt("abcdef\r\nxy\r\nabcdef");
  EditCursor cursor;
  PlaceCaret(text, cursor, {0, 4}, false);
  EXPECT_EQ(Render(text, cursor), "abcd|ef\r\nxy\r\nabcdef");
  PlaceCaret(text, cursor, {9, 9}, true);  // a drag beyond the text
  EXPECT_EQ(Render(text, cursor), "abcd^ef\r\nxy\r\nabcdef|");
  PlaceCaret(text, cursor, {1, 9}, false);
  EXPECT_EQ(Render(text, cursor), "abcdef\r\nxy|\r\nabcdef");
  ApplyKey(text, cursor, Key(E::Down), kPageRows, false);  // the column clicked, not the one asked for
  EXPECT_EQ(Render(text, cursor), "abcdef\r\nxy\r\nab|cdef");

  SelectBytes(text, cursor, 0, 1, 3);
  EXPECT_EQ(Render(text, cursor), "a^bcd|ef\r\nxy\r\nabcdef");
  ApplyKey(text, cursor, Key(E::Down), kPageRows, false);
  EXPECT_EQ(Render(text, cursor), "abcdef\r\nxy|\r\nabcdef");
  SelectBytes(text, cursor, 1, 1, 13);  // a field wider than a short line
  EXPECT_EQ(Render(text, cursor), "abcdef\r\nx^y|\r\nabcdef");

  // The text shrank under the cursor.
  cursor = {{2, 5}, {2, 6}, 5};
  text.Adopt("ab");
  ClampCursor(text, cursor);
  EXPECT_EQ(Render(text, cursor), "ab|");
}

TEST(TextEditing, CopiedTextIsTheSelectionInUtf8WithNewlines) {
  RecordText text;
  text.Adopt("a\xe7\x80\r\nb\rc\r\n");
  EditCursor cursor{{3, 0}, {0, 1}, 0};
  EXPECT_EQ(CopiedText(text, cursor), "ç€\nb\nc\n");
  std::swap(cursor.caret, cursor.anchor);
  EXPECT_EQ(CopiedText(text, cursor), "ç€\nb\nc\n");
  cursor.anchor = cursor.caret;
  EXPECT_EQ(CopiedText(text, cursor), "");
}

}  // namespace
}  // namespace tessivar::viewer
