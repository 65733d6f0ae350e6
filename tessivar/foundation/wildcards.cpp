/*
 * Matches a file name against a pattern where "*" is any run and "?" one character, walking both
 * once and backtracking only to the latest star. WildcardMatch then tries again for a bare name
 * when a trailing ".*" is allowed to match it.
 */
#include "wildcards.h"

#include "ascii_text.h"

namespace tessivar {
namespace {

// Steps past the byte at i; in UTF-8 mode it also skips continuation bytes (10xxxxxx), so for "é"
// (C3 A9) it moves from C3 past A9.
size_t NextChar(std::string_view s, size_t i, bool utf8) {
  ++i;
  if (utf8)
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Greedy, going back only to the last "*": a run between two stars that
// matches at its earliest place leaves the most room for the rest.
bool Match(std::string_view pattern, std::string_view name, const WildcardRules& r) {
  constexpr size_t kNone = std::string_view::npos;
  // starP is the pattern index of the latest "*", kNone while there is none; starN is where that
  // star's run ends in the name.
  size_t p = 0, n = 0, starP = kNone, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = NextChar(name, n, r.utf8);
    } else if (p < pattern.size() &&
               (r.ignoreAsciiCase ? AsciiLower(pattern[p]) == AsciiLower(name[n]) : pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (starP != kNone) {
      // No literal fits: the last star takes one more character and the text after it is tried
      // again from there.
      p = starP + 1;
      n = starN = NextChar(name, starN, r.utf8);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name, const WildcardRules& rules) {
  if (Match(pattern, name, rules)) return true;
  // Applies only to a name with no dot: "*.*" fails on "README", then its stem "*" matches it.
  return rules.dotStarTakesBareNames && pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos && Match(pattern.substr(0, pattern.size() - 2), name, rules);
}

}  // namespace tessivar
