// The record-line scans that may take the processor's vector instructions.
#include "validation/text_fields.h"

#include "validation/text_fields_simd.h"

namespace tessivar::validation {

size_t FirstDifference(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
#if defined(TESSIVAR_LINE_CLASSES_AVX2)
  if (a.size() == 126 && b.size() == 126 && detail::HaveAvx2()) return detail::FirstDifference126(a.data(), b.data());
#endif
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const uint64_t x = detail::Load8(a.data() + k) ^ detail::Load8(b.data() + k);
    if (x != 0) {
      // On a little-endian processor the first byte in memory is the word's low byte, so the
      // lowest set bit of the XOR marks the first differing byte. For example, a first difference
      // at byte 3 sets a bit between 24 and 31, and 24/8 gives 3.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x);
      return k + static_cast<size_t>(bit / 8);
    }
  }
  // The last few bytes, fewer than eight, are compared one at a time. When all bytes agree, n, the
  // shorter length, is returned.
  for (; k < n; ++k)
    if (a[k] != b[k]) return k;
  return n;
}

LineClasses::LineClasses(std::string_view row) {
  const size_t n = row.size() < 128 ? row.size() : 128;
  // present_ marks the columns the line has. For n = 70, lo is all ones and hi has its low six
  // bits set. The n >= 64 and n >= 128 cases avoid shifting a word by 64.
  present_.lo = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
  present_.hi = n >= 128 ? ~uint64_t{0} : n > 64 ? (uint64_t{1} << (n - 64)) - 1 : 0;
#if defined(TESSIVAR_LINE_CLASSES_AVX2)
  // The vector routines fill digit_, blank_ and zero_ only for 126-byte lines. present_ is already
  // set above.
  if (n == 126 && detail::HaveAvx512()) {
    detail::Classify126Avx512(row.data(), digit_, blank_, zero_);
    return;
  }
  if (n == 126 && detail::HaveAvx2()) {
    detail::Classify126(row.data(), digit_, blank_, zero_);
    return;
  }
#endif
  for (size_t k = 0; k < n; ++k) {
    const char c = row[k];
    const uint64_t bit = uint64_t{1} << (k % 64);
    // Bit k%64 goes into lo for columns below 64 and into hi otherwise. A '0' lands in both digit_
    // and zero_.
    if (c >= '0' && c <= '9') (k < 64 ? digit_.lo : digit_.hi) |= bit;
    if (c == ' ') (k < 64 ? blank_.lo : blank_.hi) |= bit;
    if (c == '0') (k < 64 ? zero_.lo : zero_.hi) |= bit;
  }
}

namespace {

size_t FirstDifferencePlain(const char* a, const char* b) {
  return FirstDifference(std::string_view(a, 126), std::string_view(b, 126));
}
LineClasses ClassesPlain(const char* p) { return LineClasses(std::string_view(p, 126)); }

#if defined(TESSIVAR_LINE_CLASSES_AVX2)
__attribute__((target("avx2"))) size_t FirstDifferenceAvx2(const char* a, const char* b) {
  return detail::FirstDifference126(a, b);
}
__attribute__((target("avx2"))) LineClasses ClassesAvx2(const char* p) {
  ColumnSet d, b, z;
  detail::Classify126(p, d, b, z);
  return LineClasses(d, b, z);
}
__attribute__((target("avx512bw"))) LineClasses ClassesAvx512(const char* p) {
  ColumnSet d, b, z;
  detail::Classify126Avx512(p, d, b, z);
  return LineClasses(d, b, z);
}
#endif

RecordLineScans ChooseRecordLineScans() {
  RecordLineScans s{FirstDifferencePlain, ClassesPlain};
#if defined(TESSIVAR_LINE_CLASSES_AVX2)
  if (detail::HaveAvx2()) s = {FirstDifferenceAvx2, ClassesAvx2};
  // Only the classes scan has an AVX-512 form, so firstDifference keeps the AVX2 choice.
  if (detail::HaveAvx512()) s.classes = ClassesAvx512;
#endif
  return s;
}

}  // namespace

const RecordLineScans& RecordLines() {
  // The function-local static is chosen on the first call and reused afterwards.
  static const RecordLineScans scans = ChooseRecordLineScans();
  return scans;
}

}  // namespace tessivar::validation
