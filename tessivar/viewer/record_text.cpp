/*
 * Holds a file's bytes once and presents them as lines that can be edited without copying the
 * file. Index scans the bytes once; it records a block offset at least every 128 lines or 4096
 * bytes and notes whether the file is all 128-byte records. FromFile then finds a file line by
 * walking from its block's start, or from the line found last. The text is an ordered list of
 * runs: each is a stretch of unedited file lines or one line copied into edits_, and Restart
 * rebuilds runStart_ after any change to runs_. Edits split runs with SplitAt and copy a line with
 * Own before changing it, so bytes_ stays as read until the next Adopt.
 */
#include "viewer/record_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "foundation/unique_descriptor.h"
#include "io/full_io.h"

namespace tessivar::viewer {

namespace {
// A block of the index ends after this many lines, or at the first line
// that starts this many bytes after it: finding a line scans less than a
// block, and the index costs at most 16 bytes for 128 bytes of the file.
constexpr int64_t kBlockLines = 128;
constexpr uint64_t kBlockBytes = 4096;

// A line's bytes, viewed in the input without copying, and the end that stopped it; None means it
// ran to the end of the input.
struct Segment {
  std::string_view text;
  LineEnd end;
};

// The line that starts at `pos` of some bytes.
Segment LineAt(std::string_view bytes, size_t pos) {
  // Only CR is searched, since a lone LF is an ordinary byte; e.g. in "ab\r\ncd" from 0, cr is 2
  // and byte 3 is LF, so the line is "ab" with CrLf and the next starts at 4.
  const void* found = std::memchr(bytes.data() + pos, '\r', bytes.size() - pos);
  if (found == nullptr) return {bytes.substr(pos), LineEnd::None};
  const size_t cr = static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
  // A CR as the very last byte has no LF after it and ends its line as a lone Cr.
  const bool lf = cr + 1 < bytes.size() && bytes[cr + 1] == '\n';
  return {bytes.substr(pos, cr - pos), lf ? LineEnd::CrLf : LineEnd::Cr};
}

// The last piece always has end None and may be empty, so "x\r\n" gives "x" with CrLf and then ""
// with None; Insert joins that last piece to the rest of the line it cuts.
std::vector<Segment> Split(std::string_view bytes) {
  std::vector<Segment> out;
  size_t pos = 0;
  for (;;) {
    const Segment line = LineAt(bytes, pos);
    out.push_back(line);
    if (line.end == LineEnd::None) return out;
    pos += line.text.size() + EndBytes(line.end).size();
  }
}

// 1073741824 as "1.073.741.824".
std::string WithThousands(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t k = 0; k < digits.size(); ++k) {
    // A dot goes before each digit that has a multiple of three digits after it: for 1234, k = 1
    // leaves 3, giving "1.234".
    if (k > 0 && (digits.size() - k) % 3 == 0) out += '.';
    out += digits[k];
  }
  return out;
}
}  // namespace

// None gives no bytes, so a line's length plus EndBytes is always the offset of the next line, and
// joining the last line adds nothing.
std::string_view EndBytes(LineEnd e) {
  switch (e) {
    case LineEnd::CrLf:
      return "\r\n";
    case LineEnd::Cr:
      return "\r";
    default:
      return {};
  }
}

void RecordText::Load(const std::string& path) {
  // Emptied first, so any throw below leaves one empty, unmodified line.
  Clear();
  int errnum = 0;
  uint64_t size = 0;
  const UniqueDescriptor fd(OpenRegularFile(path, &errnum, &size));
  if (fd.get() < 0) throw FailureFromErrno(errnum);
  if (size > kMaxFileBytes)
    throw Failure(err::kOutOfMemory, "O arquivo tem " + WithThousands(size) + " bytes, mais que o limite de " +
                                         WithThousands(kMaxFileBytes) + " bytes (1 GiB) do visualizador.");
  // Sized from the size reported at open; ReadFull may return fewer bytes, handled below.
  std::string bytes(size, '\0');
  const ssize_t n = ReadFull(fd.get(), bytes.data(), bytes.size());
  if (n < 0) throw FailureFromErrno(errno);
  // A file that shrank meanwhile shows what was there.
  bytes.resize(static_cast<size_t>(n));
  Adopt(std::move(bytes));
}

void RecordText::Adopt(std::string bytes) {
  // Give the memory of the text before back at once, not after the new
  // one is indexed.
  bytes_.swap(bytes);
  // `bytes` now holds the old text; swapping with an empty string frees its buffer, which clear()
  // would keep.
  std::string().swap(bytes);
  // Swapping with empty containers releases their capacity too, so the old index and edits do not
  // outlive the old text.
  std::vector<Block>().swap(blocks_);
  std::deque<Edit>().swap(edits_);
  modified_ = false;
  // The cached line belongs to the old bytes; -1 matches no line, so FromFile searches afresh.
  lastLine_ = -1;
  Index();
}

void RecordText::Index() {
  const std::string_view all(bytes_);
  widest_ = 0;
  // Only a non-empty file whose size is a multiple of 128 can be fixed records; each line must
  // then be 126 bytes with CR LF.
  bool fixed = !all.empty() && all.size() % kRecordBytes == 0;
  size_t pos = 0;
  int64_t n = 0;
  for (;; ++n) {
    if (blocks_.empty() || n - blocks_.back().line >= kBlockLines || pos - blocks_.back().offset >= kBlockBytes)
      blocks_.push_back({pos, n});
    const Segment line = LineAt(all, pos);
    const int64_t length = static_cast<int64_t>(line.text.size());
    widest_ = std::max(widest_, length);
    if (line.end == LineEnd::None) {
      // The piece after the final line end must be empty: trailing bytes without CR LF clear the
      // flag.
      fixed = fixed && length == 0;
      break;
    }
    fixed = fixed && length == kRecordBytes - 2 && line.end == LineEnd::CrLf;
    pos += line.text.size() + EndBytes(line.end).size();
  }
  blocks_.shrink_to_fit();
  // n counts the line ends seen, so there is one more line: the piece after the last end, even
  // when empty.
  fileLines_ = n + 1;
  fixedRecords_ = fixed;
  // The whole text starts as one unedited run of every file line.
  std::vector<Run>{{0, fileLines_, false}}.swap(runs_);
  Restart();
}

RecordText::FileLine RecordText::FromFile(int64_t fileLine) const {
  if (fileLine == lastLine_) return last_;
  const auto block = std::prev(
      std::upper_bound(blocks_.begin(), blocks_.end(), fileLine, [](int64_t l, const Block& b) { return l < b.line; }));
  int64_t at = block->line;
  size_t pos = block->offset;
  // When the line found last lies in this block before the target, the walk resumes just after it,
  // so reading lines in order costs one step each.
  if (lastLine_ >= at && lastLine_ < fileLine) {
    at = lastLine_ + 1;
    pos = last_.start + last_.length + EndBytes(last_.end).size();
  }
  const std::string_view all(bytes_);
  Segment line = LineAt(all, pos);
  for (; at < fileLine; ++at) {
    pos += line.text.size() + EndBytes(line.end).size();
    line = LineAt(all, pos);
  }
  lastLine_ = fileLine;
  last_ = {pos, line.text.size(), line.end};
  return last_;
}

// A prefix sum of run lengths; RunOf needs it current after every change to runs_. E.g. runs of 5,
// 1 and 10 lines start at 0, 5 and 6, with 16 lines in all.
void RecordText::Restart() {
  runStart_.resize(runs_.size());
  int64_t line = 0;
  for (size_t r = 0; r < runs_.size(); ++r) {
    runStart_[r] = line;
    line += runs_[r].count;
  }
  lineCount_ = line;
}

size_t RecordText::RunOf(int64_t line) const {
  return static_cast<size_t>(std::upper_bound(runStart_.begin(), runStart_.end(), line) - runStart_.begin()) - 1;
}

size_t RecordText::SplitAt(int64_t line) {
  if (line >= lineCount_) return runs_.size();
  const size_t r = RunOf(line);
  const int64_t offset = line - runStart_[r];
  if (offset == 0) return r;
  // Only runs of the file's lines hold more than one line.
  const Run tail{runs_[r].first + offset, runs_[r].count - offset, false};
  runs_[r].count = offset;
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r) + 1, tail);
  Restart();
  return r + 1;
}

// Splitting before and after isolates the line in a one-line run; an unedited file line is then
// copied into a new edit. The returned reference stays valid because edits_ is a deque that only
// grows at its back.
RecordText::Edit& RecordText::Own(int64_t line) {
  const size_t r = SplitAt(line);
  SplitAt(line + 1);
  Run& run = runs_[r];
  if (!run.edited) {
    const FileLine f = FromFile(run.first);
    edits_.push_back({bytes_.substr(f.start, f.length), f.end});
    // From here run.first indexes edits_, not the file.
    run = {static_cast<int64_t>(edits_.size()) - 1, 1, true};
  }
  modified_ = true;
  return edits_[static_cast<size_t>(run.first)];
}

void RecordText::InsertEdits(int64_t before, std::vector<Edit> lines) {
  // Splitting first puts the new one-line runs in front of line `before`.
  const size_t r = SplitAt(before);
  std::vector<Run> added;
  for (Edit& e : lines) {
    widest_ = std::max<int64_t>(widest_, static_cast<int64_t>(e.text.size()));
    edits_.push_back(std::move(e));
    added.push_back({static_cast<int64_t>(edits_.size()) - 1, 1, true});
  }
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r), added.begin(), added.end());
  Restart();
  modified_ = true;
}

// For an unedited run, the file line is the run's first file line plus the offset into the run.
std::string_view RecordText::Line(int64_t i) const {
  const size_t r = RunOf(i);
  const Run& run = runs_[r];
  if (run.edited) return edits_[static_cast<size_t>(run.first)].text;
  const FileLine f = FromFile(run.first + i - runStart_[r]);
  return std::string_view(bytes_).substr(f.start, f.length);
}

LineEnd RecordText::End(int64_t i) const {
  const size_t r = RunOf(i);
  const Run& run = runs_[r];
  if (run.edited) return edits_[static_cast<size_t>(run.first)].end;
  return FromFile(run.first + i - runStart_[r]).end;
}

TextPos RecordText::Clamp(TextPos p) const {
  // The text always keeps at least its final line, so this range is never empty; the column may
  // equal the length, the place after the last byte.
  p.line = std::clamp<int64_t>(p.line, 0, LineCount() - 1);
  p.column = std::clamp<int64_t>(p.column, 0, static_cast<int64_t>(Line(p.line).size()));
  return p;
}

TextPos RecordText::Insert(TextPos at, std::string_view bytes) {
  at = Clamp(at);
  if (bytes.empty()) return at;
  const std::vector<Segment> parts = Split(bytes);
  const size_t col = static_cast<size_t>(at.column);
  if (parts.size() == 1) {
    std::string& line = Own(at.line).text;
    line.insert(col, bytes);
    widest_ = std::max<int64_t>(widest_, static_cast<int64_t>(line.size()));
    return {at.line, at.column + static_cast<int64_t>(bytes.size())};
  }
  // With line ends: the owned line keeps its head plus the first part and that part's end, middle
  // parts become new lines, and the last part takes the rest and the old end. E.g. "x\r\ny" at
  // column 2 of "abcd" with CrLf gives "abx" with CrLf and "ycd" with CrLf, returning line + 1,
  // column 1.
  Edit& first = Own(at.line);
  // Copied before the resize below cuts it off.
  const std::string rest = first.text.substr(col);
  const LineEnd restEnd = first.end;
  std::vector<Edit> added;
  for (size_t k = 1; k < parts.size(); ++k) {
    if (k + 1 < parts.size())
      added.push_back({std::string(parts[k].text), parts[k].end});
    else
      added.push_back({std::string(parts[k].text) + rest, restEnd});
  }
  first.text.resize(col);
  first.text += parts[0].text;
  first.end = parts[0].end;
  widest_ = std::max<int64_t>(widest_, static_cast<int64_t>(first.text.size()));
  InsertEdits(at.line + 1, std::move(added));
  // The caret lands after the last part, before the rest joined to it.
  return {at.line + static_cast<int64_t>(parts.size()) - 1, static_cast<int64_t>(parts.back().text.size())};
}

TextPos RecordText::Erase(TextPos a, TextPos b) {
  a = Clamp(a);
  b = Clamp(b);
  if (b < a) std::swap(a, b);
  if (a == b) return a;
  if (a.line == b.line) {
    Own(a.line).text.erase(static_cast<size_t>(a.column), static_cast<size_t>(b.column - a.column));
    return a;
  }
  const std::string tail(Line(b.line).substr(static_cast<size_t>(b.column)));
  const LineEnd tailEnd = End(b.line);
  Edit& first = Own(a.line);
  first.text.resize(static_cast<size_t>(a.column));
  first.text += tail;
  first.end = tailEnd;
  const size_t from = SplitAt(a.line + 1);
  // This split only inserts after the run at `from`, so `from` stays valid; a last line gives
  // runs_.size().
  const size_t to = SplitAt(b.line + 1);
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(from), runs_.begin() + static_cast<std::ptrdiff_t>(to));
  Restart();
  return a;
}

std::string RecordText::Slice(TextPos a, TextPos b) const {
  a = Clamp(a);
  b = Clamp(b);
  if (b < a) std::swap(a, b);
  if (a.line == b.line)
    return std::string(Line(a.line).substr(static_cast<size_t>(a.column), static_cast<size_t>(b.column - a.column)));
  // Each whole line is followed by its own end bytes, so CR and CR LF come back as they were.
  std::string out(Line(a.line).substr(static_cast<size_t>(a.column)));
  out += EndBytes(End(a.line));
  for (int64_t i = a.line + 1; i < b.line; ++i) {
    out += Line(i);
    out += EndBytes(End(i));
  }
  out += Line(b.line).substr(0, static_cast<size_t>(b.column));
  return out;
}

int RecordText::WriteTo(int fd) const {
  // Runs of the file's lines go straight from its bytes; edited lines
  // gather in a small buffer.
  constexpr size_t kBuffer = 64 * 1024;
  std::string buffer;
  auto write = [&](std::string_view bytes) { return bytes.empty() || WriteFull(fd, bytes.data(), bytes.size()); };
  for (const Run& run : runs_) {
    if (run.edited) {
      const Edit& e = edits_[static_cast<size_t>(run.first)];
      // The buffer is flushed before this text would take it past 64 KiB.
      if (buffer.size() + e.text.size() > kBuffer) {
        if (!write(buffer)) return errno;
        buffer.clear();
      }
      // An edit as long as the buffer goes out by itself; its end bytes still follow it in the
      // buffer, keeping the order.
      if (e.text.size() >= kBuffer) {
        if (!write(e.text)) return errno;
      } else {
        buffer += e.text;
      }
      buffer += EndBytes(e.end);
      continue;
    }
    // Gathered edits go out first so the bytes stay in text order.
    if (!write(buffer)) return errno;
    buffer.clear();
    const uint64_t start = FromFile(run.first).start;
    const FileLine last = FromFile(run.first + run.count - 1);
    // An unedited run is one span of bytes_, from its first line's start to after its last line's
    // end bytes.
    const uint64_t stop = last.start + last.length + EndBytes(last.end).size();
    if (!write(std::string_view(bytes_).substr(start, stop - start))) return errno;
  }
  return write(buffer) ? 0 : errno;
}

std::string RecordText::Content() const {
  // Unmodified text is the bytes as read; otherwise every line with its own end.
  if (!modified_) return bytes_;
  std::string out;
  for (int64_t i = 0; i < LineCount(); ++i) {
    out += Line(i);
    out += EndBytes(End(i));
  }
  return out;
}

}  // namespace tessivar::viewer
