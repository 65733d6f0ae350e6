#pragma once
// The record-line scans of text_fields.h in AVX2 and AVX-512, chosen at run
// time. Included by .cpp files only, so that <immintrin.h> stays out of the
// headers every window includes.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "validation/text_fields.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TESSIVAR_LINE_CLASSES_AVX2 1
#endif

namespace tessivar::validation {

#if defined(TESSIVAR_LINE_CLASSES_AVX2)
namespace detail {
inline bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
// FirstDifference of two 126-byte lines by whole-line masks: where lines
// part varies from line to line, and a loop that stops there is mispredicted.
// A bit for each of the 32 bytes at a and b that are equal.
__attribute__((target("avx2"))) inline uint64_t Same32(const char* a, const char* b) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
}
__attribute__((target("avx2"))) inline size_t FirstDifference126(const char* a, const char* b) {
  const uint64_t lo = ~(Same32(a, b) | Same32(a + 32, b + 32) << 32);
  if (lo != 0) return static_cast<size_t>(std::countr_zero(lo));
  // Columns 64..125; the last group's first two bytes were seen already.
  const uint64_t hi = ~(Same32(a + 64, b + 64) | (Same32(a + 94, b + 94) >> 2) << 32) & ((uint64_t{1} << 62) - 1);
  return hi == 0 ? 126 : 64 + static_cast<size_t>(std::countr_zero(hi));
}
}  // namespace detail
#endif

#if defined(TESSIVAR_LINE_CLASSES_AVX2)
namespace detail {
// The digit, blank and zero bits of 32 bytes.
__attribute__((target("avx2"))) inline void Classify32(const char* p, uint64_t& d, uint64_t& b, uint64_t& z) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i off = _mm256_sub_epi8(x, zero);  // digits become 0..9, all else 10..255
  d = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(off, _mm256_set1_epi8(9)), off)));
  b = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(' '))));
  z = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, zero)));
}
// A 126-byte line: three groups of 32, then the 32 bytes that end the line
// with the two columns already seen shifted out.
__attribute__((target("avx2"))) inline void Classify126(const char* p, ColumnSet& digit, ColumnSet& blank,
                                                        ColumnSet& zero) {
  uint64_t d[4], b[4], z[4];
  Classify32(p, d[0], b[0], z[0]);
  Classify32(p + 32, d[1], b[1], z[1]);
  Classify32(p + 64, d[2], b[2], z[2]);
  Classify32(p + 94, d[3], b[3], z[3]);
  digit = {d[0] | d[1] << 32, d[2] | (d[3] >> 2) << 32};
  blank = {b[0] | b[1] << 32, b[2] | (b[3] >> 2) << 32};
  zero = {z[0] | z[1] << 32, z[2] | (z[3] >> 2) << 32};
}
inline bool HaveAvx512() {
  static const bool have = __builtin_cpu_supports("avx512bw");
  return have;
}
// The same with 64 bytes to a compare: columns 0..63, then 62..125 with the
// two columns already seen shifted out.
__attribute__((target("avx512bw"))) inline void Classify126Avx512(const char* p, ColumnSet& digit, ColumnSet& blank,
                                                                  ColumnSet& zero) {
  const __m512i a = _mm512_loadu_si512(p), b = _mm512_loadu_si512(p + 62);
  const __m512i zeros = _mm512_set1_epi8('0'), blanks = _mm512_set1_epi8(' '), nine = _mm512_set1_epi8(9);
  digit = {_mm512_cmple_epu8_mask(_mm512_sub_epi8(a, zeros), nine),
           _mm512_cmple_epu8_mask(_mm512_sub_epi8(b, zeros), nine) >> 2};
  blank = {_mm512_cmpeq_epi8_mask(a, blanks), _mm512_cmpeq_epi8_mask(b, blanks) >> 2};
  zero = {_mm512_cmpeq_epi8_mask(a, zeros), _mm512_cmpeq_epi8_mask(b, zeros) >> 2};
}
}  // namespace detail
#endif

}  // namespace tessivar::validation
