#pragma once
// A data file as editable lines of bytes, in the program's line model (a
// line ends at CR LF or at a lone CR; a lone LF is an ordinary byte). The
// text after the last line end is a line too, empty when the file ends with
// one, so that joining every line with its own end gives back the file byte
// for byte. The file's bytes are kept once, with one offset for each block
// of lines rather than one a line (a file of one-byte lines would otherwise
// cost many times its size); an edited line gets its own copy.
#include <compare>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::viewer {

enum class LineEnd : uint8_t { None, CrLf, Cr };

// A record of a data file: 126 bytes and CR LF.
inline constexpr int64_t kRecordBytes = 128;

// The largest file the viewer reads (1 GiB): it keeps the file's bytes in
// memory, and its memory stays within about twice that.
inline constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

// A place in the text: a line and a byte offset in it (0 to its length).
struct TextPos {
  int64_t line = 0;
  int64_t column = 0;
  auto operator<=>(const TextPos&) const = default;
};

class RecordText {
 public:
  RecordText() { Clear(); }

  // Reads a whole file. Throws Failure when it cannot, or when it is larger
  // than kMaxFileBytes; the text is then empty.
  void Load(const std::string& path);
  // Takes these bytes as the unchanged text (after they were saved).
  void Adopt(std::string bytes);
  // One empty line, unchanged; the memory of the text before is given back.
  void Clear() { Adopt({}); }

  // The bytes as read or adopted, whatever the edits since.
  std::string_view ReadBytes() const { return bytes_; }

  int64_t LineCount() const { return lineCount_; }
  std::string_view Line(int64_t i) const;
  LineEnd End(int64_t i) const;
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
  // Writes the whole text as it would be saved to a descriptor, piece by
  // piece, without building it in memory. 0, or the C error number.
  int WriteTo(int fd) const;
  // The whole text as it would be saved.
  std::string Content() const;
  // A place moved into the text (line and column clamped).
  TextPos Clamp(TextPos p) const;

 private:
  // Lines of the file as read: block k starts at line blocks_[k].line.
  struct Block {
    uint64_t offset;
    int64_t line;
  };
  struct FileLine {
    uint64_t start = 0, length = 0;
    LineEnd end = LineEnd::None;
  };
  // The text's lines are runs of unedited lines of the file, or single
  // edited lines.
  struct Run {
    int64_t first;  // the first line of the file, or the edit's index
    int64_t count;
    bool edited;
  };
  struct Edit {
    std::string text;
    LineEnd end;
  };

  void Index();
  FileLine FromFile(int64_t fileLine) const;
  size_t RunOf(int64_t line) const;
  void Restart();
  size_t SplitAt(int64_t line);
  Edit& Own(int64_t line);
  void InsertEdits(int64_t before, std::vector<Edit> lines);

  std::string bytes_;
  std::vector<Block> blocks_;
  int64_t fileLines_ = 0;
  std::vector<Run> runs_;
  std::vector<int64_t> runStart_;  // the text line where each run starts
  std::deque<Edit> edits_;         // stable: line views point into them
  int64_t lineCount_ = 0;
  int64_t widest_ = 0;
  bool modified_ = false;
  bool fixedRecords_ = false;
  // The file line found last: lines are mostly asked for in order.
  mutable int64_t lastLine_ = -1;
  mutable FileLine last_;
};

// The bytes of a line end.
std::string_view EndBytes(LineEnd e);

}  // namespace tessivar::viewer
