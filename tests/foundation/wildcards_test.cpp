#include "foundation/wildcards.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivar {
namespace {

constexpr WildcardRules kExact{};
constexpr WildcardRules kMedia{.ignoreAsciiCase = true, .utf8 = true};
constexpr WildcardRules kSearch{.dotStarTakesBareNames = true};

TEST(Wildcards, MatchAsTheRulesSay) {
  struct Case {
    const char* pattern;
    std::string name;
    WildcardRules rules;
    bool matches;
  } cases[] = {
      {"*.txt", "a.txt", kExact, true},
      {"*.txt", "a.TXT", kExact, false},
      {"*.txt", "a.TXT", kMedia, true},
      {"*.txt", "a.txt.bak", kExact, false},
      {"a?c", "abc", kExact, true},
      {"a?c", "ac", kExact, false},
      {"", "", kExact, true},
      {"", "a", kExact, false},
      {"*", "", kExact, true},
      {"**", "x", kExact, true},
      {"a*b*c", "aXbYbZc", kExact, true},  // going back past an early "b"
      {"a*b*c", "aXbYbZ", kExact, false},
      {"[ab]\\*", "[ab]\\x", kExact, true},  // brackets and backslashes are plain
      {"*a", "*ba", kExact, true},           // a star in the name is an ordinary character
      {"*", "*x", kExact, true},
      // "?" takes one character: two bytes in UTF-8, one byte otherwise.
      {"a?b",
       "a\xC3\xA7"
       "b",
       kMedia, true},
      {"a?b",
       "a\xC3\xA7"
       "b",
       kExact, false},
      {"a??b",
       "a\xC3\xA7"
       "b",
       kExact, true},
      {"*\xC3\xA7", "\xC3\xA7\xC3\xA7", kMedia, true},
      // Case is folded for ASCII letters only.
      {"\xC3\x87*", "\xC3\xA7x", kMedia, false},
      // A trailing ".*" takes names without any extension only when asked.
      {"*.*", "README", kSearch, true},
      {"*.*", "README", kExact, false},
      {"READ*.*", "README", kSearch, true},
      {"*.*", "a.b", kSearch, true},
      {"*.t*", "README", kSearch, false},
      {"??_??????????????_??????????????*.ZIP", "RS_12345678000195_1312202612000012345.zip", kMedia, true},
      {"??_??????????????_??????????????*.ZIP", "RS_12345678000195_131220261200.zip", kMedia, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(WildcardMatch(c.pattern, c.name, c.rules), c.matches);
  }
}

}  // namespace
}  // namespace tessivar
