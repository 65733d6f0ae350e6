/*
 * Reads a file line by line through one sliding buffer, finding line ends with memchr and
 * recognising runs of fixed 128-byte record slots in bulk. Next first marks, with RegularSlots,
 * how many whole slots at pos_ are well formed, and hands those out through TakeRecord. Any other
 * line goes through the CR search, which handles a cut line (skipRest_), an LF separated from its
 * CR by a refill (skipLf_), and lines longer than kMaxLineKept. Fill compacts the buffer and
 * appends bytes from the file window at offset_.
 */
#include "line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "failure.h"
#include "file_access.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tessivar {
namespace {

// The SSE2 loop checks bytes 0 to 111 of each slot for any CR. It then requires the last 16 bytes
// to hold a CR only at index 126 (mask bit 14) and an LF at index 127 (bit 15).
size_t RegularSlotsPlain(const char* p, size_t n) {
  constexpr size_t kSlot = LineReader::kSlotSize;
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; k < n; ++k, p += kSlot) {
    __m128i any = _mm_setzero_si128();
    for (size_t b = 0; b < kSlot - 16; b += 16)
      any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + b)), cr));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kSlot - 16));
    if (_mm_movemask_epi8(any) != 0 || _mm_movemask_epi8(_mm_cmpeq_epi8(last, cr)) != (1 << 14) ||
        (_mm_movemask_epi8(_mm_cmpeq_epi8(last, lf)) & (1 << 15)) == 0)
      break;
  }
#else
  // Without SSE2, the first CR of the slot must be its byte 126, and byte 127 must be an LF.
  for (; k < n; ++k, p += kSlot)
    if (std::memchr(p, '\r', kSlot) != p + kSlot - 2 || p[kSlot - 1] != '\n') break;
#endif
  return k;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSIVAR_HAVE_AVX2_SLOTS 1
// The same test with three 32-byte loads covering bytes 0 to 95 and a fourth covering bytes 96 to
// 127, whose CR mask must be bit 30 alone.
__attribute__((target("avx2"))) size_t RegularSlotsAvx2(const char* p, size_t n) {
  constexpr size_t kSlot = LineReader::kSlotSize;
  const __m256i cr = _mm256_set1_epi8('\r');
  size_t k = 0;
  for (; k < n; ++k, p += kSlot) {
    const __m256i* v = reinterpret_cast<const __m256i*>(p);
    const __m256i any = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(v), cr), _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 1), cr)),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 2), cr));
    const uint32_t tail = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(v + 3), cr)));
    if (!_mm256_testz_si256(any, any) || tail != (uint32_t{1} << 30) || p[kSlot - 1] != '\n') break;
  }
  return k;
}
#endif

using SlotsFunction = size_t (*)(const char*, size_t);

// Picks the AVX2 version only when the running processor reports AVX2.
SlotsFunction ChooseSlots() {
#ifdef TESSIVAR_HAVE_AVX2_SLOTS
  if (__builtin_cpu_supports("avx2")) return RegularSlotsAvx2;
#endif
  return RegularSlotsPlain;
}

}  // namespace

size_t LineReader::RegularSlots(const char* p, size_t n) {
  // Chosen once, at the first call.
  static const SlotsFunction slots = ChooseSlots();
  return slots(p, n);
}

LineReader::LineReader(bool searchOnly)
    : buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      head_(std::make_unique_for_overwrite<char[]>(kMaxLineKept)),
      searchOnly_(searchOnly) {}

LineReader::~LineReader() { Close(); }

void LineReader::Open(const std::string& path) {
  Close();  // which leaves the reading state as at the file's start
  int errnum = 0;
  fd_ = OpenRegularFile(path, &errnum);
  if (fd_ < 0) throw FailureFromErrno(errnum);
#ifdef POSIX_FADV_SEQUENTIAL
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  window_.Attach(fd_);
}

void LineReader::Close() {
  window_.Release();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ResetReading();
}

void LineReader::ResetReading() {
  offset_ = 0;
  pos_ = end_ = 0;
  regularEnd_ = 0;
  skipLf_ = false;
  skipRest_ = false;
  eof_ = false;
}

// FNV-1a over the bytes. Passing a previous hash as the seed continues it, so a line hashed in
// pieces gets the same value as the line hashed whole; the long-line path relies on this.
uint64_t LineReader::Hash(std::string_view bytes, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Moves the unread bytes to the buffer's start, then appends at most kFillSize bytes. regularEnd_
// is cleared because the move shifts every index.
bool LineReader::Fill() {
  if (eof_) return false;
  regularEnd_ = 0;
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

bool LineReader::Next(TextLine& line, uint64_t limit) {
  if (fd_ < 0) return false;
  line.cut = false;
  // Recognition runs only when no skip is pending and at least one whole slot is buffered.
  // Example: after a first 32,768-byte fill of a file of records, 256 slots are checked, and if
  // all are well formed, regularEnd_ becomes 32,768.
  if (pos_ >= regularEnd_ && !skipRest_ && !skipLf_ && end_ - pos_ >= kSlotSize && !searchOnly_) {
    // Only bytes already in the buffer are looked at: the file is read no
    // sooner than the search would read it.
    regularEnd_ = pos_ + kSlotSize * RegularSlots(buffer_.get() + pos_, (end_ - pos_) / kSlotSize);
  }
  if (pos_ < regularEnd_) {
    TakeRecord(line);
    return true;
  }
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
    // The file ended right after the CR, so there are no more lines.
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
      // The CR was the last buffered byte, so its LF, if there is one, arrives with the next fill.
      skipLf_ = true;
    }
  };

  size_t scanned = 0;  // bytes after pos_ already known to hold no CR
  for (;;) {
    const char* base = buffer_.get();
    // scanned stays valid across Fill, because Fill moves pos_ to 0 together with the bytes.
    const void* cr = std::memchr(base + pos_ + scanned, '\r', end_ - pos_ - scanned);
    if (cr) {
      size_t k = static_cast<size_t>(static_cast<const char*>(cr) - base);
      size_t len = k - pos_;
      line.length = len;
      // The line's end is buffered but the line exceeds kMaxLineKept: the view holds only its
      // head, while the hash covers all len bytes.
      if (len > kMaxLineKept) {
        line.text = std::string_view(base + pos_, kMaxLineKept);
        line.hash = Hash(std::string_view(base + pos_, len));
      } else {
        line.text = std::string_view(base + pos_, len);
        line.hash = 0;
      }
      finishAt(k);
      PrefetchAhead();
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
      // Nothing pending at the end of the file means no line; otherwise the last line, which has
      // no end, is returned.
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
  // A long line that reaches the end of the file without a CR ends there.
  return true;
}

}  // namespace tessivar
