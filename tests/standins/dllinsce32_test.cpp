// The state-registration check, loaded from the program folder as the
// program loads it, against the per-state vectors and the call's edge cases.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CheckFunction = short (*)(char*, char*);

CheckFunction LoadCheck() {
  static CheckFunction check = [] {
    void* library = dlopen(TESSIVAR_PROGRAM_FOLDER "/libDllInscE32.so", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return CheckFunction{};
    return reinterpret_cast<CheckFunction>(dlsym(library, "ConsisteInscricaoEstadual"));
  }();
  return check;
}

// Calls the check on heap copies of exactly the texts' size, so a read or
// write past either text shows under the sanitizers, and checks that the
// texts come back as they went in (the program reads them back).
short Check(const std::string& ie, const std::string& uf) {
  CheckFunction check = LoadCheck();
  EXPECT_NE(check, nullptr) << dlerror();
  if (check == nullptr) return -1;
  std::vector<char> ieBuffer(ie.begin(), ie.end());
  ieBuffer.push_back('\0');
  std::vector<char> ufBuffer(uf.begin(), uf.end());
  ufBuffer.push_back('\0');
  const short result = check(ieBuffer.data(), ufBuffer.data());
  EXPECT_STREQ(ieBuffer.data(), ie.c_str());
  EXPECT_STREQ(ufBuffer.data(), uf.c_str());
  return result;
}

struct Vector {
  std::string uf;
  std::string ie;
  bool valid;
  std::string note;
};

std::vector<Vector> ReadVectors() {
  std::ifstream in(IE_VECTORS_FILE);
  EXPECT_TRUE(in) << IE_VECTORS_FILE;
  std::vector<Vector> rows;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream fields(line);
    Vector row;
    std::string valid;
    std::getline(fields, row.uf, '\t');
    std::getline(fields, row.ie, '\t');
    std::getline(fields, valid, '\t');
    std::getline(fields, row.note);
    EXPECT_TRUE(valid == "0" || valid == "1") << line;
    row.valid = valid == "1";
    rows.push_back(row);
  }
  return rows;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every vector, as given, as the program's 14-character field (left-aligned,
// blank-filled), with blanks on both sides, and with a lower-case state.
TEST(DllInscE32Test, EveryVectorGivesItsExpectedAnswerInEveryFormTheProgramPasses) {
  const std::vector<Vector> rows = ReadVectors();
  ASSERT_GT(rows.size(), 200u);
  std::set<std::string> states;
  int valid = 0;
  for (const Vector& row : rows) {
    SCOPED_TRACE(row.uf + " " + row.ie + " (" + row.note + ")");
    states.insert(row.uf);
    valid += row.valid;
    const short expected = row.valid ? 0 : 1;
    EXPECT_EQ(Check(row.ie, row.uf), expected);
    if (row.ie.size() < 14) {
      EXPECT_EQ(Check(row.ie + std::string(14 - row.ie.size(), ' '), row.uf), expected);
    }
    EXPECT_EQ(Check("  " + row.ie + "   ", row.uf), expected);
    EXPECT_EQ(Check(row.ie, Lower(row.uf)), expected);
  }
  EXPECT_EQ(states.size(), 27u);
  EXPECT_GT(valid, 0);
  EXPECT_LT(valid, static_cast<int>(rows.size()));
}

// The edges of each state's rule that the shared vectors leave open: every
// family digit of BA in both lengths (each number's digits differ under the
// other modulus), the ends of GO's prefixes and of its remainder-1 range,
// the ends of AP's three ranges, and the PA prefixes either side of 75.
TEST(DllInscE32Test, EveryFamilyAndRangeEndOfTheStatesRules) {
  const Vector rows[] = {
      {"BA", "01234550", true, "family 0, 8 digits"},
      {"BA", "11234513", true, "family 1, 8 digits"},
      {"BA", "21234576", true, "family 2, 8 digits"},
      {"BA", "31234539", true, "family 3, 8 digits"},
      {"BA", "41234592", true, "family 4, 8 digits"},
      {"BA", "51234555", true, "family 5, 8 digits"},
      {"BA", "61234557", true, "family 6, 8 digits"},
      {"BA", "71234500", true, "family 7, 8 digits"},
      {"BA", "81234534", true, "family 8, 8 digits"},
      {"BA", "91234518", true, "family 9, 8 digits"},
      {"BA", "102345672", true, "family 0, 9 digits"},
      {"BA", "112345635", true, "family 1, 9 digits"},
      {"BA", "122345698", true, "family 2, 9 digits"},
      {"BA", "132345651", true, "family 3, 9 digits"},
      {"BA", "142345614", true, "family 4, 9 digits"},
      {"BA", "152345677", true, "family 5, 9 digits"},
      {"BA", "162345651", true, "family 6, 9 digits"},
      {"BA", "172345605", true, "family 7, 9 digits"},
      {"BA", "182345656", true, "family 8, 9 digits"},
      {"BA", "192345612", true, "family 9, 9 digits"},
      {"BA", "71234571", false, "family 7 with modulo-10 digits"},
      {"BA", "182345669", false, "family 8 with modulo-11 digits"},
      {"GO", "191234567", false, "prefix 19"},
      {"GO", "291234569", true, "prefix 29"},
      {"GO", "301234566", false, "prefix 30"},
      {"GO", "101031051", true, "remainder 1 at the range's first base"},
      {"GO", "101031050", false, "remainder 1 at the range's first base, digit 0"},
      {"GO", "101199971", true, "remainder 1 at the range's last base"},
      {"GO", "101199970", false, "remainder 1 at the range's last base, digit 0"},
      {"GO", "101030860", true, "remainder 1 below the range"},
      {"GO", "101200030", true, "remainder 1 above the range"},
      {"AP", "030000009", true, "base 3000000, no range"},
      {"AP", "030000012", true, "base 3000001, first range"},
      {"AP", "030170007", true, "base 3017000, first range"},
      {"AP", "030170011", true, "base 3017001, second range"},
      {"AP", "030190225", true, "base 3019022, second range"},
      {"AP", "030190231", true, "base 3019023, no range"},
      {"PA", "741234564", false, "prefix 74"},
      {"PA", "761234560", false, "prefix 76"},
  };
  for (const Vector& row : rows) {
    SCOPED_TRACE(row.uf + " " + row.ie + " (" + row.note + ")");
    EXPECT_EQ(Check(row.ie, row.uf), row.valid ? 0 : 1);
  }
}

TEST(DllInscE32Test, AValidNumberIsRefusedForAnotherOrAnUnknownState) {
  // 240000048 is valid for AL; RR shares the prefix but not the rule.
  ASSERT_EQ(Check("240000048", "AL"), 0);
  ASSERT_EQ(Check("240000048", "aL"), 0);
  for (const char* uf : {"RR", "SP", "XX", "", "A", "ALL", " AL", "AL ", "A1", "\xC1L"}) {
    SCOPED_TRACE(uf);
    EXPECT_EQ(Check("240000048", uf), 1);
  }
}

TEST(DllInscE32Test, OnlyTheStatesOwnCharactersAreAccepted) {
  struct Case {
    const char* ie;
    const char* uf;
  };
  const Case cases[] = {
      {"", "AL"},                // empty
      {"              ", "AL"},  // the field all blank
      {"24.000.004-8", "AL"},    // punctuation
      {"2400 00048", "AL"},      // blank inside
      {"\t240000048", "AL"},     // only blanks are trimmed
      {"+240000048", "AL"},      // sign
      {"24000004\xB8", "AL"},    // a byte above ASCII
      {"ISENTO", "AL"},          // the exempt word is not a number
      {"p011004243002", "SP"},   // the rural letter is upper-case
      {"P011004243002", "AL"},   // and belongs to SP alone
      {"P", "SP"},
      {"110042490114P", "SP"},
  };
  ASSERT_EQ(Check("P011004243002", "SP"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ie) + " / " + c.uf);
    EXPECT_EQ(Check(c.ie, c.uf), 1);
  }
}

TEST(DllInscE32Test, OverLongTextsAreRefusedAndTrailingBlanksTrimmedToTheEnd) {
  EXPECT_EQ(Check("181001000000490", "PE"), 1);  // one digit past the longest form
  EXPECT_EQ(Check(std::string(100000, '0'), "AM"), 1);
  EXPECT_EQ(Check(std::string(100000, '9') + "999999990", "AM"), 1);
  EXPECT_EQ(Check("999999990" + std::string(100000, ' '), "AM"), 0);
  EXPECT_EQ(Check(std::string(100000, ' ') + "999999990", "AM"), 0);
}

TEST(DllInscE32Test, MissingTextsAreInvalid) {
  CheckFunction check = LoadCheck();
  ASSERT_NE(check, nullptr);
  char ie[] = "240000048";
  char uf[] = "AL";
  EXPECT_EQ(check(nullptr, uf), 1);
  EXPECT_EQ(check(ie, nullptr), 1);
  EXPECT_EQ(check(nullptr, nullptr), 1);
}

}  // namespace
