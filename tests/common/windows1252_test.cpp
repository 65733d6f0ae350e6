#include "codepage/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivar {
namespace {

// Every byte of an "ANSI" file reads as one character and is written back
// as the same byte: a data file, a log or an export round-trips whole.
TEST(Windows1252, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(ToWindows1252(FromWindows1252(byte)), byte) << "byte " << b;
  }
}

TEST(Windows1252, CharactersAndTheirBytes) {
  struct Case {
    const char* utf8;
    std::string bytes;
  } cases[] = {
      {"A", "A"},
      {"\xC2\xA0", "\xA0"},                // the first Latin-1 character
      {"\xC3\xA7\xC3\xA3o", "\xE7\xE3o"},  // "ção"
      {"\xC3\xBF", "\xFF"},                // the last Latin-1 character
      {"\xE2\x82\xAC", "\x80"},            // the euro sign
      {"\xC5\xB8", "\x9F"},                // the last of the 0x80..0x9F row
      {"\xE2\x80\x9C", "\x93"},            // a curly quote
      {"\xC2\x81", "\x81"},                // a byte the code page leaves unused
      {"\xC4\x80", "?"},                   // a letter the code page lacks
      {"\xF0\x9F\x98\x80", "?"},           // four bytes of UTF-8, lacking too
      {"\xC3", "?"},                       // cut short
      {"\xC3(", "?("},                     // not followed by a continuation byte
      {"\xFF", "?"},                       // not UTF-8 at all
  };
  for (const Case& c : cases) EXPECT_EQ(ToWindows1252(c.utf8), c.bytes) << c.utf8;
  EXPECT_EQ(FromWindows1252("\x80\xFF\xE7"), "\xE2\x82\xAC\xC3\xBF\xC3\xA7");
}

}  // namespace
}  // namespace tessivar
