#pragma once
// Small text helpers over record bytes, shared by the field checks and the
// record rules. Nothing here allocates.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/ascii_text.h"

namespace tessivar::validation {

// Characters `start` (1-based) to start+len-1 of `row`, cut at its end.
inline std::string_view Mid(std::string_view row, size_t start, size_t len) {
  if (start == 0 || start > row.size()) return {};
  return row.substr(start - 1, len);
}

// The byte tests below look at eight bytes at a time: they run on every
// field of every line.
namespace detail {
inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline uint64_t Load8(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}
}  // namespace detail

// The fourteen bytes at a and b are the same (a CNPJ/CPF or IE field):
// two overlapping words each.
inline bool Same14(const char* a, const char* b) {
  return ((detail::Load8(a) ^ detail::Load8(b)) | (detail::Load8(a + 6) ^ detail::Load8(b + 6))) == 0;
}

inline bool AllBlank(std::string_view v) {
  size_t k = 0;
  for (; k + 8 <= v.size(); k += 8)
    if (detail::Load8(v.data() + k) != detail::kOnes * ' ') return false;
  for (; k < v.size(); ++k)
    if (v[k] != ' ') return false;
  return true;
}

// Numeric means ASCII digits only (no sign, separator or exponent).
inline bool IsDigits(std::string_view v) {
  if (v.empty()) return false;
  size_t k = 0;
  constexpr uint64_t kHigh = detail::kOnes * 0xF0, kThirty = detail::kOnes * 0x30, kSix = detail::kOnes * 0x06;
  for (; k + 8 <= v.size(); k += 8) {
    uint64_t x = detail::Load8(v.data() + k);
    // Every byte 0x30..0x39: high nibble 3, and adding 6 keeps it 3.
    if ((x & kHigh) != kThirty || ((x + kSix) & kHigh) != kThirty) return false;
  }
  for (; k < v.size(); ++k)
    if (v[k] < '0' || v[k] > '9') return false;
  return true;
}

// A set of columns of a record line: bit k stands for column k+1. Records
// are 126 columns wide, so two words hold every field.
struct ColumnSet {
  uint64_t lo = 0, hi = 0;

  // Columns start..start+len-1 (1-based); columns past 128 are left out.
  static constexpr ColumnSet Range(size_t start, size_t len) {
    ColumnSet c;
    for (size_t k = start; k < start + len && k <= 128; ++k) {
      if (k == 0) continue;
      if (k <= 64)
        c.lo |= uint64_t{1} << (k - 1);
      else
        c.hi |= uint64_t{1} << (k - 65);
    }
    return c;
  }
  constexpr ColumnSet operator&(ColumnSet o) const { return {lo & o.lo, hi & o.hi}; }
  constexpr ColumnSet operator|(ColumnSet o) const { return {lo | o.lo, hi | o.hi}; }
  constexpr ColumnSet operator~() const { return {~lo, ~hi}; }
  constexpr bool None() const { return (lo | hi) == 0; }
  constexpr bool operator==(const ColumnSet&) const = default;
  constexpr bool Contains(ColumnSet o) const { return ((o.lo & ~lo) | (o.hi & ~hi)) == 0; }
};

// The bytes of a line's first 128 columns sorted into the classes that the
// field checks ask about, so that a field's test is a few word operations
// instead of a walk over its bytes. Each test gives exactly the answer of
// the text helpers above on Mid(row, start, len) of the field's columns.
class LineClasses {
 public:
  explicit LineClasses(std::string_view row);
  // The classes of a line of 126 columns, sorted elsewhere.
  LineClasses(ColumnSet digit, ColumnSet blank, ColumnSet zero)
      : present_{~uint64_t{0}, (uint64_t{1} << 62) - 1}, digit_(digit), blank_(blank), zero_(zero) {}

  // Not empty and ASCII digits only (so no blank either).
  bool Digits(ColumnSet field) const {
    field = field & present_;
    return !field.None() && digit_.Contains(field);
  }
  bool AllBlank(ColumnSet field) const { return blank_.Contains(field & present_); }
  // For whole lines: every column of `columns` is a digit, a blank, not a
  // blank, a "0".
  bool AllDigitColumns(ColumnSet columns) const { return digit_.Contains(columns); }
  bool AllBlankColumns(ColumnSet columns) const { return blank_.Contains(columns); }
  bool NoBlankColumn(ColumnSet columns) const { return (blank_ & columns).None(); }
  bool AllZeroColumns(ColumnSet columns) const { return zero_.Contains(columns); }
  // For a field of digits only: its value is 0, that is every digit is "0".
  bool ZeroDigits(ColumnSet field) const { return zero_.Contains(field & present_); }

 private:
  ColumnSet present_, digit_, blank_, zero_;
};

// The scans of whole record lines of 126 bytes, in the widest vector
// instructions the processor has: chosen once, so that the pass over a file
// calls them without asking again line after line.
struct RecordLineScans {
  size_t (*firstDifference)(const char* a, const char* b);  // FirstDifference
  LineClasses (*classes)(const char* p);                    // LineClasses
};
const RecordLineScans& RecordLines();

// The value of a text: the number its leading digits spell, blanks skipped;
// 0 when it begins with anything else. Saturates instead of overflowing, so
// a huge value never compares equal to a field of 18 digits or fewer and a
// non-zero value never reads as 0.
inline uint64_t ValueOf(std::string_view v) {
  uint64_t n = 0;
  if (v.size() <= 19) {  // 19 digits always fit
    for (char c : v) {
      if (c == ' ') continue;
      if (c < '0' || c > '9') break;
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
  }
  for (char c : v) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    if (__builtin_mul_overflow(n, uint64_t{10}, &n) || __builtin_add_overflow(n, static_cast<uint64_t>(c - '0'), &n))
      n = UINT64_MAX;
  }
  return n;
}

// The number spelt by a text of ASCII digits only (at most 19 of them).
// Amounts have up to 18 digits, so whole groups of eight are converted at
// once instead of one digit after the other; a text of eight or more
// digits reads its leading odd group as eight bytes too, with the bytes of
// the next group shifted out.
namespace detail {
// The value of eight digit bytes, the first the most significant.
inline uint64_t EightDigits(uint64_t x) {
  x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;         // pairs
  x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;       // fours
  return (x * 10000 + (x >> 32)) & 0x00000000FFFFFFFFull;  // eight
}
}  // namespace detail

inline uint64_t DigitsValue(std::string_view digits) {
  size_t k = 0;
  uint64_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    if (digits.size() >= 8) {
      if (const size_t head = digits.size() % 8; head != 0) {
        // The head's digits become the last of eight, after zeros.
        const uint64_t x = (detail::Load8(digits.data()) - detail::kOnes * '0') << (8 * (8 - head));
        n = detail::EightDigits(x);
        k = head;
      }
      for (; k < digits.size(); k += 8)
        n = n * 100000000 + detail::EightDigits(detail::Load8(digits.data() + k) - detail::kOnes * '0');
      return n;
    }
  }
  // Fewer than eight digits, or a big-endian processor: one at a time.
  for (; k < digits.size(); ++k) n = n * 10 + static_cast<uint64_t>(digits[k] - '0');
  return n;
}

// The same for `count` (1 to 8) digits at `p`, when the eight bytes that end
// with them may be read (a field inside a record line, not at its start).
inline uint64_t DigitsValueAfter8(const char* p, size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    // The bytes before the field read as zeros.
    const unsigned lead = static_cast<unsigned>(8 * (8 - count));
    const uint64_t low = lead == 0 ? 0 : ~uint64_t{0} >> (64 - lead);
    const uint64_t x = (detail::Load8(p + count - 8) & ~low) | (detail::kOnes * '0' & low);
    return detail::EightDigits(x - detail::kOnes * '0');
  }
  return DigitsValue(std::string_view(p, count));
}

// The same for a field of N digits (N from 9 to 19) inside a record line,
// not at its start: its leading odd group is read with the bytes before it,
// and the groups of eight follow without a loop.
template <size_t N>
inline uint64_t FieldDigitsValue(const char* p) {
  static_assert(N > 8 && N <= 19);
  constexpr size_t kHead = N % 8;
  uint64_t n = kHead != 0 ? DigitsValueAfter8(p, kHead) : 0;
  for (size_t k = kHead; k < N; k += 8)
    n = n * 100000000 + detail::EightDigits(detail::Load8(p + k) - detail::kOnes * '0');
  return n;
}

// True when the value of the text is 0 (no multiplication needed).
inline bool IsZeroValue(std::string_view v) {
  size_t k = 0;
  // Blanks (0x20) and zeros (0x30) are the only bytes that OR 0x10 to 0x30.
  for (; k + 8 <= v.size(); k += 8)
    if ((detail::Load8(v.data() + k) | (detail::kOnes * 0x10)) != detail::kOnes * 0x30) break;
  for (; k < v.size(); ++k) {
    char c = v[k];
    if (c == ' ' || c == '0') continue;
    return !(c >= '1' && c <= '9');
  }
  return true;
}

// Text comparison by byte codes; a shorter text sorts before a longer one
// it begins.
inline int CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;  // memcmp compares unsigned bytes
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The index of the first byte where a and b differ; the shorter length when
// one begins the other. Eight bytes at a time: every detail line is
// compared with the one before it, and lines of one group share their first
// thirty bytes or so.
size_t FirstDifference(std::string_view a, std::string_view b);

// CompareText(Mid(a, start, len), Mid(b, start, len)) given diff, the
// FirstDifference of a and b: several fields of one pair of lines are
// compared, and the one scan answers them all.
inline int CompareMid(std::string_view a, std::string_view b, size_t diff, size_t start, size_t len) {
  const size_t lo = start == 0 ? 0 : start - 1;
  if (start == 0 || diff < lo) return CompareText(Mid(a, start, len), Mid(b, start, len));
  // Both fields agree up to diff; each ends where its line or the field ends.
  auto fieldEnd = [&](size_t size) { return size < lo ? lo : (size - lo > len ? lo + len : size); };
  const size_t endA = fieldEnd(a.size()), endB = fieldEnd(b.size());
  if (diff < (endA < endB ? endA : endB))
    return static_cast<unsigned char>(a[diff]) < static_cast<unsigned char>(b[diff]) ? -1 : 1;
  return endA == endB ? 0 : (endA < endB ? -1 : 1);
}

// The same for two record lines of 126 bytes, when the field's whole words
// end within them (FieldFitsWords126): a field the lines agree on up to its
// first column is answered by diff alone, any other by a word compare.
inline bool FieldFitsWords126(size_t start, size_t len) {
  return start != 0 && start - 1 + ((len + 7) & ~size_t{7}) <= 126;
}
inline int CompareMid126(const char* a, const char* b, size_t diff, size_t start, size_t len) {
  const size_t lo = start - 1;
  size_t at = diff;
  if (at < lo) {
    at = lo + len;
    // A difference past the field's end, in its last word, lands at or
    // after lo + len and so reads as none.
    for (size_t k = 0; k < len; k += 8) {
      const uint64_t x = detail::Load8(a + lo + k) ^ detail::Load8(b + lo + k);
      if (x != 0) {
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x);
        at = lo + k + static_cast<size_t>(bit / 8);
        break;
      }
    }
  }
  if (at >= lo + len) return 0;
  return static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]) ? -1 : 1;
}

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Rounds to the nearest whole number, a half to the even neighbour.
inline int64_t RoundHalfEven(double x) {
  double f = static_cast<double>(static_cast<int64_t>(x));
  if (x < 0 && f != x) f -= 1;  // floor for negatives
  double frac = x - f;
  int64_t r = static_cast<int64_t>(f);
  if (frac > 0.5 || (frac == 0.5 && (r % 2) != 0)) ++r;
  return r;
}

// "#,##0" with the Brazilian thousands separator, added to the end of out.
inline void AppendThousands(std::string& out, int64_t n) {
  const bool neg = n < 0;
  uint64_t u = neg ? uint64_t(0) - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  char digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (neg) out.push_back('-');
  for (size_t k = count; k-- > 0;) {
    out.push_back(digits[k]);
    if (k != 0 && k % 3 == 0) out.push_back('.');
  }
}

inline std::string FormatThousands(int64_t n) {
  std::string out;
  AppendThousands(out, n);
  return out;
}

}  // namespace tessivar::validation
