#include "date_checks.h"

#include <cstdio>
#include <limits>

#include "ascii_text.h"

namespace tessivar {
namespace {

// The range of years the program's date type holds.
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;

// Days from 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// The zero date, 30 December 1899, counted from 1970-01-01.
constexpr int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);
static_assert(kEpochOffset == -25569);

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// IsValidCalendarDate, inlined into the date tests that run on every line.
[[gnu::always_inline]] inline bool ValidDay(int year, int month, int day) {
  if (year < kMinYear || year > kMaxYear) return false;
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= DaysInMonth(year, month);
}

// One piece of a date text: one to four ASCII digits, leading zeros
// allowed. Anything else (an empty piece, a blank, a sign, a "-") names no
// date.
bool ParsePiece(std::string_view piece, int& value) {
  if (piece.empty() || piece.size() > 4) return false;
  value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Characters of `value` from 0-based `pos`, at most `count`; fewer or none
// when the value ends before.
std::string_view Mid(std::string_view value, size_t pos, size_t count) {
  if (pos >= value.size()) return {};
  return value.substr(pos, count);
}

// Position of `marker` (lower case) in `format`, letters compared without
// case; npos when absent.
size_t FindMarker(std::string_view format, std::string_view marker) {
  if (format.size() < marker.size()) return std::string_view::npos;
  for (size_t k = 0; k + marker.size() <= format.size(); ++k) {
    size_t j = 0;
    while (j < marker.size() && AsciiLower(format[k + j]) == marker[j]) ++j;
    if (j == marker.size()) return k;
  }
  return std::string_view::npos;
}

}  // namespace

bool IsValidCalendarDate(int year, int month, int day) { return ValidDay(year, month, day); }

SerialDate DateSerial(int year, int month, int day) {
  // Months and days outside their range roll over into the next or previous
  // month and year, so the result is defined for any arguments.
  int64_t m0 = static_cast<int64_t>(month) - 1;
  int64_t y = static_cast<int64_t>(year) + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
  m0 -= (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12) * 12;
  int64_t serial = DaysFromCivil(y, m0 + 1, 1) - kEpochOffset + (static_cast<int64_t>(day) - 1);
  if (serial > std::numeric_limits<SerialDate>::max()) return std::numeric_limits<SerialDate>::max();
  if (serial < std::numeric_limits<SerialDate>::min()) return std::numeric_limits<SerialDate>::min();
  return static_cast<SerialDate>(serial);
}

void SplitDate(SerialDate date, int& year, int& month, int& day) {
  int64_t y = 0;
  CivilFromDays(static_cast<int64_t>(date) + kEpochOffset, y, month, day);
  year = static_cast<int>(y);
}

int LastDayOfMonthOf(SerialDate date) {
  int y = 0, m = 0, d = 0;
  SplitDate(date, y, m, d);
  return DaysInMonth(y, m);
}

SerialDate MatchDate(std::string_view sValue, std::string_view /*sFormat*/) {
  // Year from characters 1-4, month from 5-6, day from the last two; each
  // piece must be digits only, so a short or blank value names no date.
  if (sValue.size() == 8) return MatchDateYmd(sValue);
  int year = 0, month = 0, day = 0;
  std::string_view dayPiece = sValue.size() >= 2 ? sValue.substr(sValue.size() - 2) : sValue;
  if (!ParsePiece(Mid(sValue, 0, 4), year) || !ParsePiece(Mid(sValue, 4, 2), month) || !ParsePiece(dayPiece, day))
    return kZeroDate;
  if (!ValidDay(year, month, day)) return kZeroDate;
  // A valid day needs none of DateSerial's roll-over and clamping.
  return date_detail::SerialOfDay(static_cast<uint32_t>(year), static_cast<uint32_t>(month),
                                  static_cast<uint32_t>(day));
}

bool CheckDate(std::string_view sValue, std::string_view sFormat) {
  if (sValue.size() == 8 && sFormat == "YYYYMMDD") return CheckDateYmd(sValue);
  int year = 0, month = 0, day = 1;

  // Only a four-character year can reach 1900: a format with "yy" alone, or
  // with no year or month at all, never names a valid date here.
  const size_t yearPos = FindMarker(sFormat, "yyyy");
  if (yearPos == std::string_view::npos) return false;
  const size_t monthPos = FindMarker(sFormat, "mm");
  if (monthPos == std::string_view::npos) return false;
  const std::string_view yearPiece = Mid(sValue, yearPos, 4);
  if (yearPiece.size() != 4 || !ParsePiece(yearPiece, year) || year < 1900) return false;
  // A piece cut short by the end of the value still counts when it is digits.
  if (!ParsePiece(Mid(sValue, monthPos, 2), month)) return false;
  const size_t dayPos = FindMarker(sFormat, "dd");
  if (dayPos != std::string_view::npos && !ParsePiece(Mid(sValue, dayPos, 2), day)) return false;
  return ValidDay(year, month, day);
}

std::string ShortDateText(SerialDate date) {
  if (date == kZeroDate) return "";
  int year = 0, month = 0, day = 0;
  SplitDate(date, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
  return text;
}

std::string TimeText(std::string_view hhmmss) {
  bool digits = hhmmss.size() == 6;
  for (char c : hhmmss) digits = digits && c >= '0' && c <= '9';
  if (!digits) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!hhmmss.empty() && blank(hhmmss.front())) hhmmss.remove_prefix(1);
    while (!hhmmss.empty() && blank(hhmmss.back())) hhmmss.remove_suffix(1);
    return std::string(hhmmss);
  }
  const int hour = (hhmmss[0] - '0') * 10 + (hhmmss[1] - '0');
  return std::to_string(hour) + ":" + std::string(hhmmss.substr(2, 2)) + ":" + std::string(hhmmss.substr(4, 2));
}

}  // namespace tessivar
