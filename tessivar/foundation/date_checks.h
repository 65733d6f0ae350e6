#pragma once
// Dates of record fields: digits without separators, year first.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tessivar {

// A date value: whole days from 30 December 1899 (the zero date).
using SerialDate = int32_t;
inline constexpr SerialDate kZeroDate = 0;

// The date written in sValue (year 1-4, month 5-6, day from the last two
// characters), or the zero date when the text names no date. sFormat only
// appears in a failure report.
SerialDate MatchDate(std::string_view sValue, std::string_view sFormat);

// True when sValue holds, at the places that sFormat marks ("yyyy"/"yy",
// "mm", "dd", any letter case), a valid date with a year of at least 1900.
// Never ends the program: any text gives True or False.
bool CheckDate(std::string_view sValue, std::string_view sFormat);

// MatchDate and CheckDate of a value in the record fields' form, "YYYYMMDD".
// Record checks read a date on nearly every line, so eight digits, the usual
// case, are read eight bytes at a time and judged by tables, inline.
SerialDate MatchDateYmd(std::string_view sValue);
bool CheckDateYmd(std::string_view sValue);

// Calendar helpers shared by the record rules.
// True for an existing day of the Gregorian calendar in the years 100 to
// 9999, the range of the program's dates.
bool IsValidCalendarDate(int year, int month, int day);
// The date value of a day; months and days outside their range roll over
// into the neighbouring months and years (day 0 is the previous month's last).
SerialDate DateSerial(int year, int month, int day);
void SplitDate(SerialDate date, int& year, int& month, int& day);
// The last day (28..31) of the month of `date`.
int LastDayOfMonthOf(SerialDate date);

// The short date of a date value, "dd/mm/yyyy"; the zero date, which names
// no date, shows nothing.
std::string ShortDateText(SerialDate date);
// Six digits "hhmmss" through "##:##:##" (093015 shows as 9:30:15); another
// text as it is, without the blanks and tabs around it.
std::string TimeText(std::string_view hhmmss);

namespace date_detail {

// Bit d is set when day d exists in month m of a common year; months 0 and
// 13 to 15 have none.
inline constexpr uint32_t kDaysOfMonth[16] = {0,          0xFFFFFFFE, 0x1FFFFFFE, 0xFFFFFFFE, 0x7FFFFFFE, 0xFFFFFFFE,
                                              0x7FFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, 0x7FFFFFFE, 0xFFFFFFFE, 0x7FFFFFFE,
                                              0xFFFFFFFE, 0,          0,          0};
// Days of a common year before the first of month m (1..12).
inline constexpr int32_t kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

inline bool IsLeap(uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Year, month and day of eight ASCII digits; false when a byte is no digit.
inline bool SplitEightDigits(const char* p, uint32_t& year, uint32_t& month, uint32_t& day) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kThirty = 0x3030303030303030ull, kSix = 0x0606060606060606ull;
    // Every byte 0x30..0x39: high nibble 3, and adding 6 keeps it 3.
    if ((x & kHigh) != kThirty || ((x + kSix) & kHigh) != kThirty) return false;
    x -= kThirty;
    // Pairs of digits into the even bytes: 10 * first + second.
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    year = static_cast<uint32_t>((x & 0xFF) * 100 + ((x >> 16) & 0xFF));
    month = static_cast<uint32_t>((x >> 32) & 0xFF);
    day = static_cast<uint32_t>((x >> 48) & 0xFF);
    return true;
  }
  for (int k = 0; k < 8; ++k)
    if (p[k] < '0' || p[k] > '9') return false;
  year = static_cast<uint32_t>((p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'));
  month = static_cast<uint32_t>((p[4] - '0') * 10 + (p[5] - '0'));
  day = static_cast<uint32_t>((p[6] - '0') * 10 + (p[7] - '0'));
  return true;
}

// A day of the years 100..9999 that exists; months and days of two digits.
inline bool ExistingDay(uint32_t year, uint32_t month, uint32_t day) {
  if (year < 100 || month > 15 || day > 31) return false;
  if ((kDaysOfMonth[month] >> day & 1) != 0) return true;
  return month == 2 && day == 29 && IsLeap(year);
}

// The date value of an existing day: days from 30 December 1899.
inline SerialDate SerialOfDay(uint32_t year, uint32_t month, uint32_t day) {
  const uint32_t y = year - 1;  // whole years before this one
  const uint32_t days = 365 * y + y / 4 - y / 100 + y / 400 + static_cast<uint32_t>(kDaysBefore[month]) +
                        (month > 2 && IsLeap(year) ? 1 : 0) + day;
  // 693594 days from 1 January of year 1 to the zero date.
  return static_cast<SerialDate>(static_cast<int32_t>(days) - 693594);
}

}  // namespace date_detail

inline SerialDate MatchDateYmd(std::string_view sValue) {
  uint32_t y, m, d;
  if (sValue.size() != 8) return MatchDate(sValue, "YYYYMMDD");
  if (!date_detail::SplitEightDigits(sValue.data(), y, m, d) || !date_detail::ExistingDay(y, m, d)) return kZeroDate;
  return date_detail::SerialOfDay(y, m, d);
}

inline bool CheckDateYmd(std::string_view sValue) {
  uint32_t y, m, d;
  if (sValue.size() != 8) return CheckDate(sValue, "YYYYMMDD");
  return date_detail::SplitEightDigits(sValue.data(), y, m, d) && y >= 1900 && date_detail::ExistingDay(y, m, d);
}

}  // namespace tessivar
