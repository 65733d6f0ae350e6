#pragma once
// Dates of record fields: digits without separators, year first.
#include <cstdint>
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

}  // namespace tessivar
