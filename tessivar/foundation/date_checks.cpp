#include "date_checks.h"

#include <limits>
#include <string>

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

// One part of a built date text: ASCII digits only, leading zeros allowed.
bool ParsePart(std::string_view part, int& value) {
  if (part.empty() || part.size() > 9) return false;
  value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The date test and the date reading in one: a text of year-month-day or
// year-month (the first of the month) whose parts are digits and name an
// existing day. Any other text names no date.
bool ReadDateText(std::string_view text, SerialDate& date) {
  const size_t first = text.find('-');
  if (first == std::string_view::npos) return false;  // a year alone, or the empty text
  const size_t second = text.find('-', first + 1);
  int year = 0, month = 0, day = 1;
  if (!ParsePart(text.substr(0, first), year)) return false;
  if (second == std::string_view::npos) {
    if (!ParsePart(text.substr(first + 1), month)) return false;
  } else {
    if (!ParsePart(text.substr(first + 1, second - first - 1), month)) return false;
    if (!ParsePart(text.substr(second + 1), day)) return false;  // a third "-" fails here too
  }
  if (!IsValidCalendarDate(year, month, day)) return false;
  date = DateSerial(year, month, day);
  return true;
}

// Characters of `value` from 0-based `pos`, at most `count`; fewer or none
// when the value ends before.
std::string_view Mid(std::string_view value, size_t pos, size_t count) {
  if (pos >= value.size()) return {};
  return value.substr(pos, count);
}

}  // namespace

bool IsValidCalendarDate(int year, int month, int day) {
  if (year < kMinYear || year > kMaxYear) return false;
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= DaysInMonth(year, month);
}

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
  // Year from characters 1-4, month from 5-6, day from the last two.
  std::string built;
  built += Mid(sValue, 0, 4);
  built += '-';
  built += Mid(sValue, 4, 2);
  built += '-';
  built += sValue.size() >= 2 ? sValue.substr(sValue.size() - 2) : sValue;
  SerialDate date = kZeroDate;
  if (!ReadDateText(built, date)) return kZeroDate;
  return date;
}

bool CheckDate(std::string_view sValue, std::string_view sFormat) {
  std::string format(sFormat);
  for (char& c : format)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  size_t yearPos = format.find("yyyy");
  size_t yearLen = 4;
  if (yearPos == std::string::npos) {
    yearPos = format.find("yy");
    yearLen = 2;
  }
  if (yearPos == std::string::npos) return false;  // the empty text is no date

  std::string built(Mid(sValue, yearPos, yearLen));
  const size_t monthPos = format.find("mm");
  if (monthPos == std::string::npos) return false;  // a year alone is no date
  built += '-';
  built += Mid(sValue, monthPos, 2);
  const size_t dayPos = format.find("dd");
  if (dayPos != std::string::npos) {
    built += '-';
    built += Mid(sValue, dayPos, 2);
  }

  // The year must be four digits of at least 1900. Only digits count as a
  // number here, so no text (an exponent such as "9E99" included) can
  // overflow the year.
  int year = 0;
  if (built.size() < 4 || !ParsePart(std::string_view(built).substr(0, 4), year) || year < 1900) return false;

  SerialDate date = kZeroDate;
  return ReadDateText(built, date);
}

}  // namespace tessivar
