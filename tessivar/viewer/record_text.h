#pragma once
// A data file as editable lines of bytes, in the program's line model (a
// line ends at CR LF or at a lone CR; a lone LF is an ordinary byte). The
// text after the last line end is a line too, empty when the file ends with
// one, so that joining every line with its own end gives back the file byte
// for byte. The file's bytes are kept once; an edited line gets its own copy.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

namespace tessivar::viewer {

enum class LineEnd : uint8_t { None, CrLf, Cr };

// A record of a data file: 126 bytes and CR LF.
inline constexpr int64_t kRecordBytes = 128;

// A place in the text: a line and a byte offset in it (0 to its length).
struct TextPos {
  int64_t line = 0;
  int64_t column = 0;
  auto operator<=>(const TextPos&) const = default;
};

class RecordText {
 public:
  RecordText() { Clear(); }

  // Reads a whole file. Throws Failure when it cannot; the text is then empty.
  void Load(const std::string& path);
  // Takes these bytes as the unchanged text (after they were saved).
  void Adopt(std::string bytes);
  // One empty line, unchanged.
  void Clear() { Adopt({}); }

  int64_t LineCount() const { return static_cast<int64_t>(lines_.size()); }
  std::string_view Line(int64_t i) const;
  LineEnd End(int64_t i) const { return static_cast<LineEnd>(lines_[static_cast<size_t>(i)].end); }
  // The longest line seen since the text was loaded (edits may have shortened it).
  int64_t WidestLine() const { return widest_; }
  bool Modified() const { return modified_; }

  // True when every line is a 126-byte record ended by CR LF, the file ends
  // after one, and it is not empty: only then is line L at byte 128 × L.
  bool FixedRecords() const { return fixedRecords_; }

  // Inserts bytes at a place; CR LF and lone CR in them end lines. Returns
  // the place after the inserted bytes.
  TextPos Insert(TextPos at, std::string_view bytes);
  // Removes the bytes between two places (in any order); line ends between
  // them join their lines. Returns the first place.
  TextPos Erase(TextPos a, TextPos b);
  // The bytes between two places, line ends included.
  std::string Slice(TextPos a, TextPos b) const;
  // The whole text as it would be saved.
  std::string Content() const;
  // The bytes loaded or adopted last, which are the text while unmodified.
  const std::string& Bytes() const { return bytes_; }
  // A place moved into the text (line and column clamped).
  TextPos Clamp(TextPos p) const;

 private:
  struct LineRef {
    uint64_t start;       // offset in bytes_, or index in edits_ when edited
    uint64_t length : 61;
    uint64_t edited : 1;
    uint64_t end : 2;
  };
  void Index();
  std::string& Own(int64_t i);  // the line's own copy, made on first edit
  void Set(LineRef& r, std::string_view text, LineEnd end);

  std::string bytes_;
  std::vector<LineRef> lines_;
  std::deque<std::string> edits_;  // stable: line views point into them
  int64_t widest_ = 0;
  bool modified_ = false;
  bool fixedRecords_ = false;
};

// The bytes of a line end.
std::string_view EndBytes(LineEnd e);

}  // namespace tessivar::viewer
