#pragma once
// Small text helpers over record bytes, shared by the field checks and the
// record rules. Nothing here allocates.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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
inline bool HasZeroByte(uint64_t x) { return ((x - kOnes) & ~x & (kOnes * 0x80)) != 0; }
}  // namespace detail

inline bool AllBlank(std::string_view v) {
  size_t k = 0;
  for (; k + 8 <= v.size(); k += 8)
    if (detail::Load8(v.data() + k) != detail::kOnes * ' ') return false;
  for (; k < v.size(); ++k)
    if (v[k] != ' ') return false;
  return true;
}

inline bool HasBlank(std::string_view v) {
  size_t k = 0;
  for (; k + 8 <= v.size(); k += 8)
    if (detail::HasZeroByte(detail::Load8(v.data() + k) ^ (detail::kOnes * ' '))) return true;
  for (; k < v.size(); ++k)
    if (v[k] == ' ') return true;
  return false;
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

inline std::string_view Trim(std::string_view v) {
  size_t b = 0, e = v.size();
  while (b < e && v[b] == ' ') ++b;
  while (e > b && v[e - 1] == ' ') --e;
  return v.substr(b, e - b);
}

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
    if (__builtin_mul_overflow(n, uint64_t{10}, &n) ||
        __builtin_add_overflow(n, static_cast<uint64_t>(c - '0'), &n))
      n = UINT64_MAX;
  }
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

// A date of eight digits AAAAMMDD with a year of at least 1900 that names
// a day of the calendar.
inline bool IsValidYmd(std::string_view v) {
  if (v.size() != 8 || !IsDigits(v)) return false;
  int y = (v[0] - '0') * 1000 + (v[1] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0');
  int m = (v[4] - '0') * 10 + (v[5] - '0');
  int d = (v[6] - '0') * 10 + (v[7] - '0');
  if (y < 1900 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

// The number AAAAMMDD of a date, for comparing whole days.
inline int32_t YmdNumber(std::string_view v) { return static_cast<int32_t>(ValueOf(v.substr(0, 8))); }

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

// "#,##0" with the Brazilian thousands separator.
inline std::string FormatThousands(int64_t n) {
  bool neg = n < 0;
  uint64_t u = neg ? uint64_t(0) - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits = std::to_string(u);
  std::string out;
  int lead = static_cast<int>(digits.size() % 3);
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k != 0 && (static_cast<int>(k) - lead) % 3 == 0) out.push_back('.');
    out.push_back(digits[k]);
  }
  return neg ? "-" + out : out;
}

}  // namespace tessivar::validation
