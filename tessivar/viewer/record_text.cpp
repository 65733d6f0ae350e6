#include "viewer/record_text.h"

#include <algorithm>
#include <cerrno>

#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "foundation/unique_descriptor.h"
#include "io/full_io.h"

namespace tessivar::viewer {

namespace {
struct Segment {
  std::string_view text;
  LineEnd end;
};

// Calls `f` with each line of some bytes in the line model, in order; the
// last one has no end.
template <typename F>
void ForEachLine(std::string_view bytes, F&& f) {
  size_t pos = 0;
  for (;;) {
    size_t cr = bytes.find('\r', pos);
    if (cr == std::string_view::npos) break;
    bool lf = cr + 1 < bytes.size() && bytes[cr + 1] == '\n';
    f(Segment{bytes.substr(pos, cr - pos), lf ? LineEnd::CrLf : LineEnd::Cr});
    pos = cr + (lf ? 2 : 1);
  }
  f(Segment{bytes.substr(pos), LineEnd::None});
}

std::vector<Segment> Split(std::string_view bytes) {
  std::vector<Segment> out;
  ForEachLine(bytes, [&](const Segment& line) { out.push_back(line); });
  return out;
}
}  // namespace

std::string_view EndBytes(LineEnd e) {
  switch (e) {
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Cr: return "\r";
    default: return {};
  }
}

void RecordText::Load(const std::string& path) {
  Clear();
  int errnum = 0;
  uint64_t size = 0;
  const UniqueDescriptor fd(OpenRegularFile(path, &errnum, &size));
  if (fd.get() < 0) throw FailureFromErrno(errnum);
  std::string bytes(size, '\0');
  const ssize_t n = ReadFull(fd.get(), bytes.data(), bytes.size());
  if (n < 0) throw FailureFromErrno(errno);
  // A file that shrank meanwhile shows what was there.
  bytes.resize(static_cast<size_t>(n));
  Adopt(std::move(bytes));
}

void RecordText::Adopt(std::string bytes) {
  lines_.clear();
  edits_.clear();
  bytes_ = std::move(bytes);
  modified_ = false;
  Index();
}

void RecordText::Index() {
  const size_t size = bytes_.size();
  lines_.reserve(size / kRecordBytes + 1);
  widest_ = 0;
  bool fixed = size > 0 && size % kRecordBytes == 0;
  ForEachLine(bytes_, [&](const Segment& line) {
    const uint64_t length = line.text.size();
    lines_.push_back({static_cast<uint64_t>(line.text.data() - bytes_.data()), length, 0,
                      static_cast<uint64_t>(line.end)});
    widest_ = std::max<int64_t>(widest_, static_cast<int64_t>(length));
    if (line.end == LineEnd::None)
      fixed = fixed && length == 0;
    else
      fixed = fixed && length == kRecordBytes - 2 && line.end == LineEnd::CrLf;
  });
  fixedRecords_ = fixed;
}

std::string_view RecordText::Line(int64_t i) const {
  const LineRef& r = lines_[static_cast<size_t>(i)];
  if (r.edited) return edits_[r.start];
  return {bytes_.data() + r.start, static_cast<size_t>(r.length)};
}

std::string& RecordText::Own(int64_t i) {
  LineRef& r = lines_[static_cast<size_t>(i)];
  if (!r.edited) {
    edits_.emplace_back(Line(i));
    r.start = edits_.size() - 1;
    r.edited = 1;
  }
  modified_ = true;
  return edits_[r.start];
}

void RecordText::Set(LineRef& r, std::string_view text, LineEnd end) {
  edits_.emplace_back(text);
  r.start = edits_.size() - 1;
  r.length = 0;
  r.edited = 1;
  r.end = static_cast<uint64_t>(end);
  widest_ = std::max<int64_t>(widest_, static_cast<int64_t>(text.size()));
  modified_ = true;
}

TextPos RecordText::Clamp(TextPos p) const {
  p.line = std::clamp<int64_t>(p.line, 0, LineCount() - 1);
  p.column = std::clamp<int64_t>(p.column, 0, static_cast<int64_t>(Line(p.line).size()));
  return p;
}

TextPos RecordText::Insert(TextPos at, std::string_view bytes) {
  at = Clamp(at);
  if (bytes.empty()) return at;
  std::vector<Segment> parts = Split(bytes);
  if (parts.size() == 1) {
    std::string& line = Own(at.line);
    line.insert(static_cast<size_t>(at.column), bytes);
    widest_ = std::max<int64_t>(widest_, static_cast<int64_t>(line.size()));
    return {at.line, at.column + static_cast<int64_t>(bytes.size())};
  }
  const std::string old(Line(at.line));
  const LineEnd oldEnd = End(at.line);
  const size_t col = static_cast<size_t>(at.column);
  std::vector<LineRef> added(parts.size() - 1);
  for (size_t k = 1; k < parts.size(); ++k) {
    if (k + 1 < parts.size()) {
      Set(added[k - 1], parts[k].text, parts[k].end);
    } else {
      Set(added[k - 1], std::string(parts[k].text) + old.substr(col), oldEnd);
    }
  }
  Set(lines_[static_cast<size_t>(at.line)], old.substr(0, col) + std::string(parts[0].text), parts[0].end);
  lines_.insert(lines_.begin() + at.line + 1, added.begin(), added.end());
  return {at.line + static_cast<int64_t>(parts.size()) - 1, static_cast<int64_t>(parts.back().text.size())};
}

TextPos RecordText::Erase(TextPos a, TextPos b) {
  a = Clamp(a);
  b = Clamp(b);
  if (b < a) std::swap(a, b);
  if (a == b) return a;
  if (a.line == b.line) {
    Own(a.line).erase(static_cast<size_t>(a.column), static_cast<size_t>(b.column - a.column));
    return a;
  }
  std::string joined(Line(a.line).substr(0, static_cast<size_t>(a.column)));
  joined += Line(b.line).substr(static_cast<size_t>(b.column));
  Set(lines_[static_cast<size_t>(a.line)], joined, End(b.line));
  lines_.erase(lines_.begin() + a.line + 1, lines_.begin() + b.line + 1);
  return a;
}

std::string RecordText::Slice(TextPos a, TextPos b) const {
  a = Clamp(a);
  b = Clamp(b);
  if (b < a) std::swap(a, b);
  if (a.line == b.line)
    return std::string(Line(a.line).substr(static_cast<size_t>(a.column), static_cast<size_t>(b.column - a.column)));
  std::string out(Line(a.line).substr(static_cast<size_t>(a.column)));
  out += EndBytes(End(a.line));
  for (int64_t i = a.line + 1; i < b.line; ++i) {
    out += Line(i);
    out += EndBytes(End(i));
  }
  out += Line(b.line).substr(0, static_cast<size_t>(b.column));
  return out;
}

std::string RecordText::Content() const {
  if (!modified_) return bytes_;
  size_t total = 0;
  for (int64_t i = 0; i < LineCount(); ++i) total += Line(i).size() + EndBytes(End(i)).size();
  std::string out;
  out.reserve(total);
  for (int64_t i = 0; i < LineCount(); ++i) {
    out += Line(i);
    out += EndBytes(End(i));
  }
  return out;
}

}  // namespace tessivar::viewer
