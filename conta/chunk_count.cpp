// The counting core of the line counter library. Plain C runtime only: no
// exceptions, no RTTI, no C++ library; every call works on its own
// descriptor and buffer.
#include "chunk_count.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace conta {
namespace {

constexpr size_t kReadBlock = size_t{256} << 10;

// Opens a regular file for reading; a folder, FIFO or device gives -1
// without blocking.
int OpenRegular(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Splits the text into chunks of a line reader with room for `width`
// characters (the buffer size less its NUL), reading CR LF as LF. When
// `target` is at least 1 the bytes of that chunk go to `out` and the scan
// stops after it.
class ChunkScanner {
 public:
  ChunkScanner(long width, long target, char* out)
      : width_(width), target_(target), collectAt_(target >= 1 ? target - 1 : -1), out_(out) {}

  long count() const { return count_; }
  bool done() const { return done_; }

  void Block(const char* p, size_t n) {
    size_t i = 0;
    if (pendingCr_) {
      pendingCr_ = false;
      if (p[0] != '\n') Emit('\r');  // a lone CR is an ordinary character
    }
    while (i < n && !done_) {
      const char* lf = static_cast<const char*>(memchr(p + i, '\n', n - i));
      size_t end = lf ? static_cast<size_t>(lf - p) : n;  // end of this stretch
      size_t raw = end - i;
      bool crBefore = raw > 0 && p[end - 1] == '\r';
      // Characters of the stretch as the text reads: a CR before the LF
      // drops out; a CR that ends the block waits for the next one.
      long chars = static_cast<long>(raw) - (crBefore ? 1 : 0) + (lf ? 1 : 0);
      long total = cur_ + chars;
      // Chunks this stretch reaches, the one already begun included.
      long touched = total <= width_ ? (total > 0) : (total - 1) / width_ + 1;
      if (target_ >= 1 && count_ < target_ && count_ + touched >= target_) {
        Slow(p, i, end, lf != nullptr);
      } else if (lf) {
        count_ += touched;
        cur_ = 0;
      } else {
        count_ += total / width_;
        cur_ = total % width_;
      }
      if (!lf) {
        if (crBefore && !done_) pendingCr_ = true;
        break;
      }
      i = end + 1;
    }
  }

  void End() {
    if (done_) return;
    if (pendingCr_) {
      pendingCr_ = false;
      Emit('\r');
    }
    if (!done_ && cur_ > 0) Finish();
  }

 private:
  // One character at a time: used only for the stretch holding the wanted
  // chunk.
  void Slow(const char* p, size_t from, size_t end, bool withLf) {
    size_t stop = end;
    if (end > from && p[end - 1] == '\r') --stop;  // CR LF, or a CR that may pair in the next block
    for (size_t k = from; k < stop && !done_; ++k) Emit(p[k]);
    if (withLf && !done_) Emit('\n');
  }

  void Emit(char c) {
    if (count_ == collectAt_) out_[cur_] = c;
    ++cur_;
    if (c == '\n' || cur_ == width_) Finish();
  }

  void Finish() {
    ++count_;
    if (count_ == target_) {
      out_[cur_] = '\0';
      done_ = true;
    }
    cur_ = 0;
  }

  const long width_;
  const long target_;
  const long collectAt_;  // count of chunks read when the wanted one begins; -1 for none
  char* const out_;
  long count_ = 0;
  long cur_ = 0;  // characters already in the chunk being read
  bool pendingCr_ = false;
  bool done_ = false;
};

// Bit i set where p[i] is a LF, for 64 bytes.
struct LfMaskBase {
  uint64_t operator()(const char* p) const {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    auto part = [&](int k) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))));
    };
    return part(0) | (part(1) << 16) | (part(2) << 32) | (part(3) << 48);
#else
    uint64_t m = 0;
    for (int i = 0; i < 64; ++i) m |= static_cast<uint64_t>(p[i] == '\n') << i;
    return m;
#endif
  }
};

#if defined(__x86_64__)
#define CONTA_AVX2 __attribute__((target("avx2,popcnt")))
struct LfMaskAvx2 {
  CONTA_AVX2 uint64_t operator()(const char* p) const {
    const __m256i lf = _mm256_set1_epi8('\n');
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    uint64_t lo = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf)));
    uint64_t hi = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)));
    return lo | (hi << 32);
  }
};
#endif

// Set bits, without a call into the compiler's support library.
inline uint64_t Popcount(uint64_t x) {
#if defined(__POPCNT__)
  return static_cast<uint64_t>(__builtin_popcountll(x));
#else
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (x * 0x0101010101010101ull) >> 56;
#endif
}

// Counting alone, for chunks of at least 64 characters. A CR LF pair can
// only stand at the end of a line, so a line ending at a LF holds as many
// characters as bytes, less one when a CR comes just before the LF; it makes
// one chunk unless it is longer than `width`. Only the first LF of a 64-byte
// stretch can end such a line, so the others are counted in bulk.
class LineCounter {
 public:
  explicit LineCounter(long width) : width_(static_cast<uint64_t>(width)) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    avx2_ = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
  }

  void Block(const char* p, size_t n) {
#if defined(__x86_64__)
    if (avx2_) {
      BlockAvx2(p, n);
      return;
    }
#endif
    BlockWith(p, n, LfMaskBase());
  }

  // The chunks counted so far; the last line without a LF is not in yet.
  uint64_t Counted() const { return count_; }

  long End() {
    uint64_t rest = offset_ - lineStart_;  // a last line without LF; a CR in it stays
    if (rest) count_ += (rest - 1) / width_ + 1;
    return count_ > static_cast<uint64_t>(LONG_MAX) ? -1 : static_cast<long>(count_);
  }

 private:
  template <typename Mask>
  __attribute__((always_inline)) inline void BlockWith(const char* p, size_t n, Mask mask) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
      uint64_t m = mask(p + i);
      if (!m) continue;
      Line(p, offset_ + i + static_cast<uint64_t>(__builtin_ctzll(m)));
      count_ += Popcount(m) - 1;
      lineStart_ = offset_ + i + static_cast<uint64_t>(63 - __builtin_clzll(m)) + 1;
    }
    for (; i < n; ++i)
      if (p[i] == '\n') Line(p, offset_ + i);
    offset_ += n;
    lastByte_ = p[n - 1];
  }

#if defined(__x86_64__)
  CONTA_AVX2 void BlockAvx2(const char* p, size_t n) { BlockWith(p, n, LfMaskAvx2()); }
#endif

  // The line that ends at the LF at absolute offset `lf`.
  void Line(const char* p, uint64_t lf) {
    uint64_t chars = lf - lineStart_ + 1;
    if (chars > width_) {
      char before = lf > offset_ ? p[lf - offset_ - 1] : lastByte_;
      if (lf > 0 && before == '\r') --chars;
      count_ += (chars - 1) / width_ + 1;
    } else {
      ++count_;
    }
    lineStart_ = lf + 1;
  }

  const uint64_t width_;
  uint64_t count_ = 0;
  uint64_t offset_ = 0;     // bytes before the current block
  uint64_t lineStart_ = 0;  // offset of the line being read
  char lastByte_ = 0;       // the last byte of the previous block
  bool avx2_ = false;
};

}  // namespace

long ScanChunks(const char* arquivo, long size, long numero, char* linha, long limit) {
  if (!arquivo || size < 2 || limit < 0) return -1;
  int fd = OpenRegular(arquivo);
  if (fd < 0) return -1;
  char* block = static_cast<char*>(malloc(kReadBlock));
  if (!block) {
    close(fd);
    return -1;
  }
  long target = linha ? numero : 0;
  bool countOnly = target < 1 && size - 1 >= 64;
  ChunkScanner scan(size - 1, target, linha);
  LineCounter counter(size - 1);
  bool tooMany = false;
  for (;;) {
    ssize_t n = read(fd, block, kReadBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a read error ends the reading like the end of the file
    if (countOnly) {
      counter.Block(block, static_cast<size_t>(n));
      tooMany = counter.Counted() > static_cast<uint64_t>(limit);
    } else {
      scan.Block(block, static_cast<size_t>(n));
      tooMany = scan.count() > limit;
      if (scan.done()) break;
    }
    if (tooMany) break;  // the rest cannot make the count fit again
  }
  free(block);
  close(fd);
  if (tooMany) return kTooMany;
  long count;
  if (countOnly) {
    count = counter.End();
    if (count < 0) return kTooMany;
  } else {
    scan.End();
    count = scan.count();
  }
  return count > limit ? kTooMany : count;
}

void CountInto(const char* arquivo, long size, long limit, int* quantidade) {
  if (!quantidade) return;
  long n = ScanChunks(arquivo, size, 0, nullptr, limit);
  *quantidade = n == kTooMany ? -1 : (n < 0 ? 0 : static_cast<int>(n));
}

}  // namespace conta
