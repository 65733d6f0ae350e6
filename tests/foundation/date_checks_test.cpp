#include "foundation/date_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/services.h"
#include "test_support.h"

namespace tessivar {
namespace {

TEST(DateChecks, CheckDate) {
  // Any text gives an answer; none ends the program.
  testing::FakeEnvironment env;
  struct Case {
    std::string value, format;
    bool valid;
  };
  const Case cases[] = {
      {"20040229", "YYYYMMDD", true},   {"20000229", "YYYYMMDD", true},
      {"20030229", "YYYYMMDD", false},  {"19000229", "YYYYMMDD", false},
      {"19000101", "YYYYMMDD", true},   {"18991231", "YYYYMMDD", false},  // before 1900
      {"99991231", "YYYYMMDD", true},   {"00000000", "YYYYMMDD", false},
      {"        ", "YYYYMMDD", false},  {"20040001", "YYYYMMDD", false},
      {"20041301", "YYYYMMDD", false},  {"20040100", "YYYYMMDD", false},
      {"20040132", "YYYYMMDD", false},  {"20040431", "YYYYMMDD", false},
      {"20040229", "yyyymmdd", true},   {"20040229", "yYyYmMdD", true},
      {"2004022999", "YYYYMMDD", true},  // characters past the format are not read
      {"2004", "YYYYMMDD", false},       // too short
      {"200402", "YYYYMMDD", false},    {"01052004", "DDMMYYYY", true},
      {"31042004", "DDMMYYYY", false},  {"01132004", "DDMMYYYY", false},
      {"200405xx", "YYYYMMYY", true},  // year and month alone
      {"20040599", "YYYYMMYY", true},   {"20040001", "YYYYMMYY", false},
      {"20041301", "YYYYMMYY", false},  {"18991201", "YYYYMMYY", false},
      {" 1990101", "YYYYMMDD", false},  // a blank or sign before three digits
      {"-1990101", "YYYYMMDD", false},  {"+2040101", "YYYYMMDD", false},
      {"2004 101", "YYYYMMDD", false},  {"200401 1", "YYYYMMDD", false},
      {"2004-1-1", "YYYYMMDD", false},  {"9E990101", "YYYYMMDD", false},  // an exponent: no overflow, just no date
      {"1E050101", "YYYYMMDD", false},  {"040229", "YYMMDD", false},      // a two-digit year never passes
      {"20040229", "YYYYDD", false},    {"20040229", "MMDD", false},
      {"20040229", "", false},          {"", "YYYYMMDD", false},
      {"20041", "yyyymm", true},  // a month cut short by the value's end still counts
      {"2004", "yyyymm", false},  // an absent month does not
      {"2004-1", "yyyymm", false},      {"2902", "ddmmyyyy", false},  // year past the value's end
      {"29022004", "ddMMyyyy", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDate(c.value, c.format), c.valid) << '"' << c.value << "\" " << c.format;
  EXPECT_TRUE(env.prompts.shown.empty());
}

TEST(DateChecks, MatchDate) {
  struct Case {
    std::string value;
    SerialDate date;
  };
  const Case cases[] = {
      {"20040229", 38046},
      {"19000101", 2},
      {"19000301", 61},
      {"18991231", 1},  // no lower bound on the year
      {"18991230", kZeroDate},
      {"99991231", 2958465},
      {"20030229", kZeroDate},
      {"19000229", kZeroDate},
      {"00000000", kZeroDate},
      {"        ", kZeroDate},
      {"20041301", kZeroDate},
      {"20040100", kZeroDate},
      {"20040132", kZeroDate},
      {"200402", DateSerial(2004, 2, 2)},       // month read twice
      {"2004020115", DateSerial(2004, 2, 15)},  // day from the last two
      {"2004 2 1", kZeroDate},
      {"00990101", kZeroDate},  // below the date type's years
      {"", kZeroDate},
      {"2", kZeroDate},
      {"2004021", DateSerial(2004, 2, 21)},  // the day overlaps the month
      {"20040", kZeroDate},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchDate(c.value, "YYYYMMDD"), c.date) << '"' << c.value << '"';
}

TEST(DateChecks, CalendarHelpers) {
  for (SerialDate d : {-657434, -1, 0, 1, 60, 61, 38046, 2958465}) {
    int y = 0, m = 0, day = 0;
    SplitDate(d, y, m, day);
    EXPECT_EQ(DateSerial(y, m, day), d) << d;
  }
  int y = 0, m = 0, d = 0;
  SplitDate(kZeroDate, y, m, d);
  EXPECT_EQ((y * 10000 + m * 100 + d), 18991230);

  EXPECT_EQ(DateSerial(2004, 13, 1), DateSerial(2005, 1, 1));
  EXPECT_EQ(DateSerial(2004, 3, 0), DateSerial(2004, 2, 29));
  EXPECT_EQ(DateSerial(2004, 0, 1), DateSerial(2003, 12, 1));

  EXPECT_EQ(LastDayOfMonthOf(DateSerial(2004, 2, 10)), 29);
  EXPECT_EQ(LastDayOfMonthOf(DateSerial(1900, 2, 1)), 28);
  EXPECT_EQ(LastDayOfMonthOf(DateSerial(2000, 2, 1)), 29);
  EXPECT_EQ(LastDayOfMonthOf(DateSerial(9999, 12, 31)), 31);
  EXPECT_EQ(LastDayOfMonthOf(DateSerial(2004, 4, 30)), 30);

  EXPECT_TRUE(IsValidCalendarDate(2000, 2, 29));
  EXPECT_FALSE(IsValidCalendarDate(2100, 2, 29));
  EXPECT_FALSE(IsValidCalendarDate(2004, 6, 31));
  EXPECT_FALSE(IsValidCalendarDate(0, 1, 1));
  EXPECT_FALSE(IsValidCalendarDate(10000, 1, 1));
}

TEST(DateTexts, ShowTheShortDateAndTheTimeOfDay) {
  EXPECT_EQ(ShortDateText(DateSerial(2026, 12, 3)), "03/12/2026");
  EXPECT_EQ(ShortDateText(DateSerial(205, 1, 9)), "09/01/0205");
  EXPECT_EQ(ShortDateText(kZeroDate), "");  // names no date

  // The digits are not checked as a time: "996099" shows as "99:60:99".
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"093015", "9:30:15"},  {"000000", "0:00:00"},  {"235959", "23:59:59"},
      {"996099", "99:60:99"}, {" 9301 ", "9301"},     {"\t12:30\t", "12:30"},
      {"09301", "09301"},     {"0930150", "0930150"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace tessivar

namespace tessivar {
namespace {

std::string Text(const char* format, int a, int b, int c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

// Every month of a common year, a leap year, and the two century years that
// differ (1900 is common, 2000 leap): its last day is a date and the day after
// it is none, through each public check; and the days run on without a gap
// from one month into the next.
TEST(DateChecks, EveryMonthEndsOnItsLastDay) {
  struct Year {
    int year;
    int february;
    SerialDate january1;  // the value of 1 January
  };
  const int kDays[13] = {0, 31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (Year y : {Year{2025, 28, 45658}, Year{2024, 29, 45292}, Year{1900, 28, 2}, Year{2000, 29, 36526}}) {
    SerialDate first = y.january1;
    for (int m = 1; m <= 12; ++m) {
      const int last = m == 2 ? y.february : kDays[m];
      SCOPED_TRACE(Text("%04d-%02d, last day %d", y.year, m, last));
      const std::string lastYmd = Text("%04d%02d%02d", y.year, m, last);
      const std::string nextYmd = Text("%04d%02d%02d", y.year, m, last + 1);
      // Eight digits, through the record checks' own reading and the general one.
      EXPECT_TRUE(CheckDateYmd(lastYmd));
      EXPECT_FALSE(CheckDateYmd(nextYmd));
      EXPECT_TRUE(CheckDate(lastYmd, "YYYYMMDD"));
      EXPECT_FALSE(CheckDate(nextYmd, "YYYYMMDD"));
      EXPECT_TRUE(CheckDate(lastYmd, "yyyymmdd"));
      EXPECT_FALSE(CheckDate(nextYmd, "yyyymmdd"));
      EXPECT_TRUE(CheckDate(Text("%02d%02d%04d", last, m, y.year), "DDMMYYYY"));
      EXPECT_FALSE(CheckDate(Text("%02d%02d%04d", last + 1, m, y.year), "DDMMYYYY"));
      EXPECT_TRUE(CheckDate(Text("%04d%02d%02d", y.year, m, 1), "YYYYMMYY"));
      EXPECT_TRUE(IsValidCalendarDate(y.year, m, last));
      EXPECT_FALSE(IsValidCalendarDate(y.year, m, last + 1));
      // Reading: the first and the last day of the month, eight characters or
      // ten (day from the last two).
      const std::string firstYmd = Text("%04d%02d%02d", y.year, m, 1);
      EXPECT_EQ(MatchDateYmd(firstYmd), first);
      EXPECT_EQ(MatchDate(firstYmd, "YYYYMMDD"), first);
      const SerialDate lastValue = first + last - 1;
      EXPECT_EQ(MatchDateYmd(lastYmd), lastValue);
      EXPECT_EQ(MatchDate(lastYmd, "YYYYMMDD"), lastValue);
      EXPECT_EQ(MatchDate(Text("%04d%02d--%02d", y.year, m, last), "YYYYMMDD"), lastValue);
      EXPECT_EQ(MatchDateYmd(nextYmd), kZeroDate);
      EXPECT_EQ(MatchDate(nextYmd, "YYYYMMDD"), kZeroDate);
      EXPECT_EQ(MatchDate(Text("%04d%02d--%02d", y.year, m, last + 1), "YYYYMMDD"), kZeroDate);
      EXPECT_EQ(DateSerial(y.year, m, last), lastValue);
      EXPECT_EQ(DateSerial(y.year, m, last + 1), lastValue + 1);  // rolls into the next month
      int yy = 0, mm = 0, dd = 0;
      SplitDate(lastValue, yy, mm, dd);
      EXPECT_EQ(Text("%04d%02d%02d", yy, mm, dd), lastYmd);
      SplitDate(lastValue + 1, yy, mm, dd);
      EXPECT_EQ(Text("%04d%02d%02d", yy, mm, dd), Text("%04d%02d%02d", m == 12 ? y.year + 1 : y.year, m % 12 + 1, 1));
      EXPECT_EQ(LastDayOfMonthOf(first), last);
      EXPECT_EQ(LastDayOfMonthOf(lastValue), last);
      first += last;
    }
    // The next year begins where the twelve months end.
    EXPECT_EQ(MatchDateYmd(Text("%04d%02d%02d", y.year + 1, 1, 1)), first) << y.year;
  }
  // Months outside 1 to 12 never name a date.
  for (const char* v : {"20240001", "20241301"}) EXPECT_FALSE(CheckDate(v, "YYYYMMYY")) << v;
  // The bytes just past "9" are no digits, in any place of the eight.
  for (const char* v : {"2024013:", "20240:01", "2024?101", ";0240101", "20240/01", "2024012\x7f"}) {
    EXPECT_FALSE(CheckDateYmd(v)) << v;
    EXPECT_FALSE(CheckDate(v, "yyyymmdd")) << v;
    EXPECT_EQ(MatchDateYmd(v), kZeroDate) << v;
  }
}

// The clock's readings as numbers: their differences are the time between
// them, across days, months and a leap day; a reading of an impossible date
// counts from the first day.
TEST(DateChecks, ClockReadingsAsNumbers) {
  struct Case {
    LocalDateTime from, to;
    int64_t seconds, milliseconds;
  };
  const Case cases[] = {
      {{2026, 12, 12, 10, 30, 45, 0}, {2026, 12, 12, 10, 31, 46, 500}, 61, 61500},
      {{2026, 12, 31, 23, 59, 59, 900}, {2027, 1, 1, 0, 0, 0, 100}, 1, 200},
      {{2028, 2, 28, 12, 0, 0, 0}, {2028, 3, 1, 12, 0, 0, 0}, 2 * 86400, 2 * 86400000},
      {{2026, 1, 31, 8, 0, 0, 0}, {2026, 2, 1, 8, 0, 0, 0}, 86400, 86400000},
      {{}, {1899, 12, 31, 0, 0, 0, 0}, 86400, 86400000},
      {{}, {2026, 2, 30, 0, 0, 1, 2}, 1, 1002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.to.year) + "-" + std::to_string(c.to.month) + "-" + std::to_string(c.to.day));
    EXPECT_EQ(SecondsOnClock(c.to) - SecondsOnClock(c.from), c.seconds);
    EXPECT_EQ(MillisecondsOnClock(c.to) - MillisecondsOnClock(c.from), c.milliseconds);
  }
}

}  // namespace
}  // namespace tessivar
