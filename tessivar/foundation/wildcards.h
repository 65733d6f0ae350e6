#pragma once
// File-name patterns: "*" matches any run of characters, "?" any one
// character; nothing else is special, so names with brackets or backslashes
// match literally.
#include <string_view>

namespace tessivar {

struct WildcardRules {
  // A-Z match a-z, as names match on the platform the media come from.
  bool ignoreAsciiCase = false;
  // "?" and "*" step over whole UTF-8 characters instead of bytes.
  bool utf8 = false;
  // A trailing ".*" also matches a name without an extension, as the
  // pattern "*.*" matches every file for the program's users.
  bool dotStarTakesBareNames = false;
};

bool WildcardMatch(std::string_view pattern, std::string_view name, const WildcardRules& rules = {});

}  // namespace tessivar
