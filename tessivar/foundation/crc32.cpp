#include "crc32.h"

#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "binary_file_stream.h"
#include "error_report.h"
#include "failure.h"
#include "file_access.h"
#include "io/full_io.h"
#include "services.h"
#include "unique_descriptor.h"

namespace tessivar {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;

// tables[0] is the ordinary byte table; tables[k] advances a byte that lies
// k positions further on, so sixteen bytes are folded per step.
constexpr std::array<std::array<uint32_t, 256>, kSlices> MakeTables() {
  std::array<std::array<uint32_t, 256>, kSlices> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i;
    for (int b = 0; b < 8; ++b) v = (v & 1) ? (v >> 1) ^ kPolynomial : v >> 1;
    t[0][i] = v;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < kSlices; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr auto kTables = MakeTables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][255] == 0x2D02EF8Du);

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

constexpr double kMaxSplit = 999999999999999.0;
constexpr double k2Pow31 = 2147483648.0;

// The general number format of the failure text: whole numbers in full,
// others with up to 15 significant digits.
std::string GeneralNumber(double d) {
  char buf[64];
  if (std::floor(d) == d && std::fabs(d) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", d);
  else
    std::snprintf(buf, sizeof buf, "%.15G", d);
  return buf;
}

#if defined(__x86_64__)
#define TESSIVAR_CLMUL __attribute__((target("pclmul,sse4.1")))

TESSIVAR_CLMUL inline __m128i LoadU(const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// Fold constants shared by both kernels: x^(d+32) and x^(d-32) modulo the
// polynomial, bits reflected, for a fold over d = 512 bits (four lanes) and
// d = 128 bits (one lane).
alignas(16) constexpr uint64_t kFold512[2] = {0x0154442bd4ull, 0x01c6e41596ull};
alignas(16) constexpr uint64_t kFold128[2] = {0x01751997d0ull, 0x00ccaa009eull};

TESSIVAR_CLMUL inline __m128i Constant(const uint64_t (&k)[2]) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(k));
}

// acc folded 128 bits forward by the constants in k, plus next.
TESSIVAR_CLMUL inline __m128i Fold(__m128i acc, __m128i k, __m128i next) {
  __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// The rest of a fold: the 128-bit remainder x1 folded on over the 16-byte
// blocks left (length is a multiple of 16), then reduced (Barrett) to the
// 32-bit register.
TESSIVAR_CLMUL uint32_t Finish(__m128i x1, const uint8_t* p, size_t length) {
  alignas(16) static const uint64_t k5k0[2] = {0x0163cd6124ull, 0x0000000000ull};
  alignas(16) static const uint64_t poly[2] = {0x01db710641ull, 0x01f7011641ull};
  __m128i x0 = Constant(kFold128);
  __m128i x2;
  while (length >= 16) {
    x1 = Fold(x1, x0, LoadU(p));
    p += 16;
    length -= 16;
  }
  // 128 bits to 64.
  x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, mask32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, x0, 0x00), x2);
  // 64 bits to 32.
  x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_and_si128(x1, mask32);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
  x2 = _mm_and_si128(x2, mask32);
  x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

// Folding with carry-less multiplication: four 128-bit lanes folded 64 bytes
// at a time, then into one lane, then reduced (Barrett) to the 32-bit
// register. Takes and returns the running register; `length` is a multiple
// of 16 and at least 64.
TESSIVAR_CLMUL uint32_t FoldClmul(uint32_t crc, const uint8_t* p, size_t length) {
  __m128i x1 = LoadU(p), x2 = LoadU(p + 16), x3 = LoadU(p + 32), x4 = LoadU(p + 48);
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x0 = Constant(kFold512);
  p += 64;
  length -= 64;
  while (length >= 64) {
    x1 = Fold(x1, x0, LoadU(p));
    x2 = Fold(x2, x0, LoadU(p + 16));
    x3 = Fold(x3, x0, LoadU(p + 32));
    x4 = Fold(x4, x0, LoadU(p + 48));
    p += 64;
    length -= 64;
  }
  x0 = Constant(kFold128);
  x1 = Fold(x1, x0, x2);
  x1 = Fold(x1, x0, x3);
  x1 = Fold(x1, x0, x4);
  return Finish(x1, p, length);
}

#define TESSIVAR_VPCLMUL __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

TESSIVAR_VPCLMUL inline __m512i Load64(const uint8_t* q) { return _mm512_loadu_si512(q); }

// Four 128-bit folds at once, one per lane of a 512-bit register.
TESSIVAR_VPCLMUL inline __m512i Fold4(__m512i acc, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(acc, k, 0x00), _mm512_clmulepi64_epi128(acc, k, 0x11), next,
                                   0x96);  // a ^ b ^ c
}

// The same folding on 512-bit registers: four of them (sixteen lanes) folded
// 256 bytes at a time, so that the multiplications' latency overlaps, then
// into one register, into one lane, and on as FoldClmul ends. `length` is a
// multiple of 16 and at least 256.
TESSIVAR_VPCLMUL uint32_t FoldVpclmul(uint32_t crc, const uint8_t* p, size_t length) {
  // The pair for a fold over 2048 bits (four registers), as kFold512 and
  // kFold128 are for 512 (one register) and 128 (a lane).
  const __m512i k2048 = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_set_epi64x(0x01322d1430ll, 0x011542778all));
  const __m512i k512 = _mm512_maskz_broadcast_i32x4(0xFFFF, Constant(kFold512));
  const __m128i k128 = Constant(kFold128);
  __m512i x0 = _mm512_xor_si512(Load64(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  __m512i x1 = Load64(p + 64), x2 = Load64(p + 128), x3 = Load64(p + 192);
  p += 256;
  length -= 256;
  while (length >= 256) {
    x0 = Fold4(x0, k2048, Load64(p));
    x1 = Fold4(x1, k2048, Load64(p + 64));
    x2 = Fold4(x2, k2048, Load64(p + 128));
    x3 = Fold4(x3, k2048, Load64(p + 192));
    p += 256;
    length -= 256;
  }
  x1 = Fold4(x0, k512, x1);
  x2 = Fold4(x1, k512, x2);
  x3 = Fold4(x2, k512, x3);
  while (length >= 64) {
    x3 = Fold4(x3, k512, Load64(p));
    p += 64;
    length -= 64;
  }
  __m128i x = _mm512_maskz_extracti32x4_epi32(0xF, x3, 0);
  x = Fold(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x3, 1));
  x = Fold(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x3, 2));
  x = Fold(x, k128, _mm512_maskz_extracti32x4_epi32(0xF, x3, 3));
  return Finish(x, p, length);
}

bool HaveClmul() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return have;
}

bool HaveVpclmul() {
  static const bool have = [] {
    __builtin_cpu_init();
    return HaveClmul() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  }();
  return have;
}
#endif

}  // namespace

bool cCRC32::Available(Kernel kernel) {
#if defined(__x86_64__)
  if (kernel == Kernel::Clmul) return HaveClmul();
  if (kernel == Kernel::Vpclmul) return HaveVpclmul();
#endif
  return kernel == Kernel::Tables;
}

uint32_t cCRC32::Update(uint32_t crc, const uint8_t* data, size_t length) {
  static const Kernel best = Available(Kernel::Vpclmul) ? Kernel::Vpclmul
                             : Available(Kernel::Clmul) ? Kernel::Clmul
                                                        : Kernel::Tables;
  return UpdateWith(best, crc, data, length);
}

uint32_t cCRC32::UpdateWith(Kernel kernel, uint32_t crc, const uint8_t* data, size_t length) {
#if defined(__x86_64__)
  if (kernel != Kernel::Tables && length >= 64 && HaveClmul()) {
    const size_t bulk = length & ~size_t{15};
    crc = kernel == Kernel::Vpclmul && bulk >= 256 && HaveVpclmul() ? FoldVpclmul(crc, data, bulk)
                                                                    : FoldClmul(crc, data, bulk);
    data += bulk;
    length -= bulk;
  }
#endif
  while (length >= kSlices) {
    uint32_t a = Load32(data) ^ crc;
    uint32_t b = Load32(data + 4);
    uint32_t c = Load32(data + 8);
    uint32_t d = Load32(data + 12);
    crc = kTables[15][a & 0xFF] ^ kTables[14][(a >> 8) & 0xFF] ^ kTables[13][(a >> 16) & 0xFF] ^ kTables[12][a >> 24] ^
          kTables[11][b & 0xFF] ^ kTables[10][(b >> 8) & 0xFF] ^ kTables[9][(b >> 16) & 0xFF] ^ kTables[8][b >> 24] ^
          kTables[7][c & 0xFF] ^ kTables[6][(c >> 8) & 0xFF] ^ kTables[5][(c >> 16) & 0xFF] ^ kTables[4][c >> 24] ^
          kTables[3][d & 0xFF] ^ kTables[2][(d >> 8) & 0xFF] ^ kTables[1][(d >> 16) & 0xFF] ^ kTables[0][d >> 24];
    data += kSlices;
    length -= kSlices;
  }
  while (length--) crc = (crc >> 8) ^ kTables[0][(crc ^ *data++) & 0xFF];
  return crc;
}

int32_t cCRC32::GetByteArrayCrc32(std::span<const uint8_t> bytes, int32_t lowerBound) const {
  // The index is a 16-bit signed number: it must reach one past the upper bound.
  int64_t upper = static_cast<int64_t>(lowerBound) + static_cast<int64_t>(bytes.size()) - 1;
  if (lowerBound < INT16_MIN || lowerBound > INT16_MAX || (!bytes.empty() && upper > INT16_MAX - 1))
    throw Failure(err::kOverflow, StandardDescription(err::kOverflow));
  uint32_t crc = Update(0xFFFFFFFFu, bytes.data(), bytes.size());
  return static_cast<int32_t>(~crc);
}

int32_t cCRC32::GetFileCrc32(cBinaryFileStream& stream) const {
  constexpr int32_t kBlock = 8192;
  std::vector<uint8_t> buffer(kBlock);
  uint32_t crc = 0xFFFFFFFFu;
  for (;;) {
    auto count = static_cast<size_t>(stream.Read(buffer, kBlock));
    if (count == 0) break;
    crc = Update(crc, buffer.data(), count);
  }
  return static_cast<int32_t>(~crc);
}

void cCRC32::cvtDouble2Longs(double value, int32_t& lLow, int32_t& lHigh) {
  if (!(value <= kMaxSplit)) {
    throw Failure(
        err::kObjectErrorBase + 1,
        "Não é possível converter o número " + GeneralNumber(value) + " em dois longs pois o mesmo perderá precisão.",
        "cvtDouble2Longs");
  }
  // Below this the high word no longer fits 32 bits.
  if (value < -kMaxSplit - 1) throw Failure(err::kOverflow, StandardDescription(err::kOverflow));
  bool negative = value < 0;
  double t = negative ? -value - 1 : value;
  double q = std::floor(t / k2Pow31);
  auto low = static_cast<uint32_t>(static_cast<int64_t>(t - q * k2Pow31));
  auto qi = static_cast<int64_t>(q);
  if (qi & 1) low |= 0x80000000u;
  auto high = static_cast<uint32_t>(static_cast<int32_t>(qi / 2));
  if (negative) {
    low = ~low;
    high = ~high;
  }
  lLow = static_cast<int32_t>(low);
  lHigh = static_cast<int32_t>(high);
}

double cCRC32::GetLongFileCrc32(const std::string& sFilePath, const std::string& sCurrentFile,
                                double dCurrentFileSize) const {
  ProgressSink& bar = *CurrentServices().mainProgress;
  int line = 10;
  UniqueDescriptor file;  // closed however the operation leaves
  double result = 0;
  // A failure is reported here, and passes on to the caller.
  auto failed = [&](const Failure& failure) {
    ReportFailure({"cCRC32", "GetLongFileCrc32", ReportMode::Recoverable, "sFilePath=" + sFilePath}, failure, line);
    file.Close();
    bar.SetVisible(false);
    throw failure;
  };
  Caught(
      [&] {
        try {
          line = 20;
          uint32_t crc = 0xFFFFFFFFu;
          line = 30;
          const double chunk = kChunkSize;
          line = 40;
          bar.SetValue(0);
          line = 50;
          bar.SetVisible(true);
          line = 70;
          bar.Refresh();
          line = 80;
          // A path with a NUL names no file (the part before it is another one).
          if (sFilePath.find('\0') == std::string::npos) file.Reset(OpenRegularFile(sFilePath, nullptr));
          line = 100;
          if (file.get() < 0) {
            throw Failure(err::kObjectErrorBase + 1, "Não foi possível abrir o arquivo " + sFilePath,
                          "GetLongFileCrc32");
          }
          std::vector<uint8_t> buffer(kChunkSize);
          double position = 0;
          // The file is read until a read returns nothing: a short read is not
          // taken for the end.
          for (;;) {
            line = 130;
            const ssize_t got = ReadFull(file.get(), buffer.data(), buffer.size());
            line = 140;
            if (got < 0) {
              throw Failure(err::kObjectErrorBase + 2, "Não foi possível ler os dados do arquivo " + sCurrentFile,
                            "GetLongFileCrc32");
            }
            const size_t count = static_cast<size_t>(got);
            line = 160;
            crc = Update(crc, buffer.data(), count);
            line = 210;
            position += chunk;
            line = 220;
            // Rounded half to even; a size of 0 or a share far past the whole
            // (the size of another file) counts as complete.
            double share = dCurrentFileSize > 0 ? position / dCurrentFileSize * 100.0 : 1000.0;
            if (!(share < 1000.0)) share = 1000.0;
            auto percent = static_cast<int32_t>(std::nearbyint(share));
            line = 230;
            if (percent > bar.Value()) {
              line = 240;
              if (percent > 100) percent = 100;
              line = 250;
              bar.SetValue(percent);
              line = 270;
              bar.Refresh();
            }
            line = 290;
            int32_t low = 0, high = 0;
            cvtDouble2Longs(position, low, high);
            line = 310;
            if (count == 0) break;
          }
          line = 320;
          file.Close();
          line = 330;
          result = static_cast<double>(static_cast<int32_t>(~crc));
          line = 340;
          bar.SetValue(100);
          line = 350;
          bar.SetVisible(false);
        } catch (const std::bad_alloc&) {
          // Reported without a source, unlike the program's own lack of memory.
          throw Failure(err::kOutOfMemory, StandardDescription(err::kOutOfMemory));
        }
      },
      failed);
  return result;
}

}  // namespace tessivar
