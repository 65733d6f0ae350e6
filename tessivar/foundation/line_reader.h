#pragma once
// The program's one line model, shared by the row count, the record pass,
// the header pre-validation and the viewer: a line ends at CR LF or at a lone
// CR; a lone LF is an ordinary byte; a last line without an end counts; an
// empty file has no lines.
//
// The reader takes the file through a sliding mapping (FileWindow) into one
// fixed buffer, a small part at a time so that it stays in the processor's
// cache, and allocates nothing per line. A line longer than kMaxLineKept keeps only its head in memory;
// its full length and a hash of all its bytes let callers still tell such
// lines apart.
//
// A run of well-formed record lines (128-byte slots, each ending in its only
// CR, followed by LF) is recognised a block at a time and handed out slot by
// slot without a search for each line's end; any other line is read by the
// search.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "file_window.h"

namespace tessivar {

struct TextLine {
  std::string_view text;  // the line without its end (its head when truncated)
  uint64_t length = 0;    // the full length of the line in bytes
  uint64_t hash = 0;      // hash of all the line's bytes; set only when truncated
  bool Truncated() const { return length > text.size(); }
  // Read with a limit and longer than it: only the head was looked at, and
  // length counts the bytes seen (more than the limit), not the whole line.
  bool cut = false;
};

class LineReader {
 public:
  static constexpr size_t kBufferSize = size_t{1} << 20;
  static constexpr size_t kMaxLineKept = size_t{64} << 10;
  // The most bytes one refill takes from the file.
  static constexpr size_t kFillSize = size_t{32} << 10;
  // How far past the line just read the file's bytes are fetched early.
  static constexpr uint64_t kPrefetchDistance = kFillSize + (size_t{16} << 10);

  // searchOnly: every line is found by the search (the reference for the
  // recognition of record runs).
  explicit LineReader(bool searchOnly = false);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens a regular file. Throws Failure (53 not found, 75 a folder or a
  // special file, 70 no permission, ...) when it cannot.
  void Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Reads the next line; false at the end of the file. The line's text stays
  // valid until the next call. Throws Failure on a read error.
  bool Next(TextLine& line) {
    // A well-formed record line already recognised, nearly every line of a
    // data file, is handed out here without a call.
    if (pos_ < regularEnd_) {
      line.cut = false;
      TakeRecord(line);
      return true;
    }
    return Next(line, UINT64_MAX);
  }
  // The same for a caller that needs no more than `limit` bytes of a line:
  // a longer line whose end is not yet in the buffer comes back cut, without
  // reading on to its end (the next call skips what is left of it).
  bool Next(TextLine& line, uint64_t limit);

  // The start of the next line when it is a well-formed record line already
  // recognised, so that a caller may look ahead at its fields; else null.
  const char* PeekRecord() const { return pos_ < regularEnd_ ? buffer_.get() + pos_ : nullptr; }

  // The length of a well-formed record line and of its slot with CR LF.
  static constexpr size_t kRecordLength = 126;
  static constexpr size_t kSlotSize = kRecordLength + 2;
  // How many of the n slots at p are well formed before the first that is
  // not: 126 bytes without CR, then CR LF.
  static size_t RegularSlots(const char* p, size_t n);

  // Same hash as TextLine::hash, for comparing lines the caller keeps.
  static uint64_t Hash(std::string_view bytes, uint64_t seed = kHashSeed);
  static constexpr uint64_t kHashSeed = 14695981039346656037ull;

 private:
  void ResetReading();  // as before the first line of a file
  bool Fill();          // reads more bytes after end_; false at the end of the file
  // Hands out the well-formed record line at pos_ (pos_ < regularEnd_).
  [[gnu::always_inline]] void TakeRecord(TextLine& line) {
    line.text = std::string_view(buffer_.get() + pos_, kRecordLength);
    line.length = kRecordLength;
    line.hash = 0;
    pos_ += kSlotSize;
    PrefetchAhead();
  }
  // The bytes some refills ahead come from memory while lines are checked,
  // a line's worth per line, so a refill copies from cache. Always inlined,
  // as FileWindow::Prefetch.
  [[gnu::always_inline]] void PrefetchAhead() const {
    const uint64_t ahead = offset_ - (end_ - pos_) + kPrefetchDistance;
    window_.Prefetch(ahead);
    window_.Prefetch(ahead + 64);
  }

  int fd_ = -1;
  FileWindow window_;
  uint64_t offset_ = 0;  // in the file, of the byte after end_
  // Left uninitialised: only bytes read from the file are ever looked at,
  // and a short file then never touches most of the pages.
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<char[]> head_;  // head of a line longer than the buffer holds
  size_t pos_ = 0, end_ = 0;
  size_t regularEnd_ = 0;  // [pos_, regularEnd_) holds well-formed slots only
  bool skipLf_ = false;    // the previous read ended in a CR: a leading LF belongs to it
  bool skipRest_ = false;  // the previous line came back cut: its rest is still to pass
  bool eof_ = false;
  bool searchOnly_ = false;
};

}  // namespace tessivar
