#include "line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "failure.h"
#include "file_access.h"

namespace tessivar {

LineReader::LineReader()
    : buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      head_(std::make_unique_for_overwrite<char[]>(kMaxLineKept)) {}

LineReader::~LineReader() { Close(); }

void LineReader::Open(const std::string& path) {
  Close();
  int errnum = 0;
  fd_ = OpenRegularFile(path, &errnum);
  if (fd_ < 0) throw FailureFromErrno(errnum);
#ifdef POSIX_FADV_SEQUENTIAL
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  window_.Attach(fd_);
  offset_ = 0;
  pos_ = end_ = 0;
  skipLf_ = false;
  skipRest_ = false;
  eof_ = false;
}

void LineReader::Close() {
  window_.Release();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  offset_ = 0;
  pos_ = end_ = 0;
  skipLf_ = false;
  skipRest_ = false;
  eof_ = false;
}

uint64_t LineReader::Hash(std::string_view bytes, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool LineReader::Fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  const size_t room = kBufferSize - end_ < kFillSize ? kBufferSize - end_ : kFillSize;
  const ssize_t n = window_.Read(offset_, buffer_.get() + end_, room);
  if (n < 0) throw FailureFromErrno(errno);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  end_ += static_cast<size_t>(n);
  offset_ += static_cast<uint64_t>(n);
  return true;
}

bool LineReader::Next(TextLine& line) { return Next(line, UINT64_MAX); }

bool LineReader::Next(TextLine& line, uint64_t limit) {
  if (fd_ < 0) return false;
  line.cut = false;
  if (skipRest_) {
    // The end of a cut line: on to its CR (or the end of the file).
    for (;;) {
      const void* cr = std::memchr(buffer_.get() + pos_, '\r', end_ - pos_);
      if (cr) {
        pos_ = static_cast<size_t>(static_cast<const char*>(cr) - buffer_.get()) + 1;
        skipLf_ = true;
        break;
      }
      pos_ = end_;
      if (!Fill()) break;
    }
    skipRest_ = false;
  }
  if (skipLf_) {
    if (pos_ == end_ && !Fill()) return false;
    if (buffer_[pos_] == '\n') ++pos_;
    skipLf_ = false;
  }

  // Ends the line at the CR at index k of the buffer.
  auto finishAt = [&](size_t k) {
    pos_ = k + 1;
    if (pos_ < end_) {
      if (buffer_[pos_] == '\n') ++pos_;
    } else {
      skipLf_ = true;
    }
  };

  size_t scanned = 0;  // bytes after pos_ already known to hold no CR
  for (;;) {
    const char* base = buffer_.get();
    const void* cr = std::memchr(base + pos_ + scanned, '\r', end_ - pos_ - scanned);
    if (cr) {
      size_t k = static_cast<size_t>(static_cast<const char*>(cr) - base);
      size_t len = k - pos_;
      line.length = len;
      if (len > kMaxLineKept) {
        line.text = std::string_view(base + pos_, kMaxLineKept);
        line.hash = Hash(std::string_view(base + pos_, len));
      } else {
        line.text = std::string_view(base + pos_, len);
        line.hash = 0;
      }
      finishAt(k);
      // The bytes some refills ahead come from memory while lines are
      // checked, a line's worth per line, so a refill copies from cache.
      const uint64_t ahead = offset_ - (end_ - pos_) + kPrefetchDistance;
      window_.Prefetch(ahead);
      window_.Prefetch(ahead + 64);
      return true;
    }
    size_t partial = end_ - pos_;
    if (partial > limit) {
      // Enough seen for this caller: no reading on to the line's end.
      line.text = std::string_view(buffer_.get() + pos_, partial < kMaxLineKept ? partial : kMaxLineKept);
      line.length = partial;
      line.hash = 0;
      line.cut = true;
      pos_ = end_;
      skipRest_ = true;
      return true;
    }
    if (partial > kMaxLineKept) break;  // a long line: keep its head only
    scanned = partial;
    if (!Fill()) {
      if (partial == 0) return false;
      line.text = std::string_view(buffer_.get() + pos_, partial);
      line.length = partial;
      line.hash = 0;
      pos_ = end_;
      return true;
    }
  }

  // Long line: its head goes to head_, the rest is only measured and hashed.
  std::memcpy(head_.get(), buffer_.get() + pos_, kMaxLineKept);
  line.text = std::string_view(head_.get(), kMaxLineKept);
  line.length = end_ - pos_;
  line.hash = Hash(std::string_view(buffer_.get() + pos_, end_ - pos_));
  pos_ = end_;
  while (Fill()) {
    const char* base = buffer_.get();
    const void* cr = std::memchr(base, '\r', end_);
    size_t k = cr ? static_cast<size_t>(static_cast<const char*>(cr) - base) : end_;
    line.length += k;
    line.hash = Hash(std::string_view(base, k), line.hash);
    if (cr) {
      finishAt(k);
      return true;
    }
    pos_ = end_;
  }
  return true;
}

}  // namespace tessivar
