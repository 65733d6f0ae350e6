#include "foundation/recent_path_scrambling.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivar {
namespace {

std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST(RecentPathScrambling, RoundTripsEveryByteUnderAnyKey) {
  const std::string all = AllBytes();
  for (const std::string& key : {std::string("WfK3"), std::string(), std::string("a"), std::string("\0\xff", 2)}) {
    for (const std::string& text : {all, all.substr(0, 7), std::string("/home/usuário/QEM 2024.txt"), std::string()}) {
      std::string scrambled = EncodeText(text, key);
      ASSERT_EQ(scrambled.size(), 2 * text.size());
      EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos) << scrambled;
      EXPECT_EQ(DecodeText(scrambled, key), text);
    }
  }
}

TEST(RecentPathScrambling, MatchesListsWrittenBefore) {
  // "WfK3" gives the key digits 8,7,1,0,2,7,5,5,1 (codes 87, 102, 75, 51).
  EXPECT_EQ(EncodeText("C:\\", "WfK3"), "7B0D6D");
  EXPECT_EQ(EncodeText("C:\\", ""), "433A5C");  // an empty key leaves the codes as they are
  // A one-character key alternates the codes of its two digits: "a" = 97.
  EXPECT_EQ(EncodeText("aaa", "a"), "585658");
  // The key restarts at every call.
  EXPECT_EQ(EncodeText("C", "WfK3"), EncodeText("C", "WfK3"));
}

TEST(RecentPathScrambling, DecodesLooseInput) {
  struct Case {
    const char* text;
    const char* key;
    std::string plain;
  };
  const Case cases[] = {
      {"7b0d6d", "WfK3", "C:\\"},        // lower-case digits
      {"7B0", "WfK3", "C7"},             // odd length: the last digit alone (0 ^ '7')
      {"ZZ", "WfK3", "8"},               // no digit: the key value itself
      {"ZZ", "", std::string(1, '\0')},  // ... or code 0 under an empty key
      {"A ", "", "\n"},                  // reading stops at the blank
      {" A", "", std::string(1, '\0')},  // a pair that begins with a blank reads as 0
      {"4G", "", "\x04"},                // reading stops at the first non-digit
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.text, c.key), c.plain) << c.text;
}

}  // namespace
}  // namespace tessivar
