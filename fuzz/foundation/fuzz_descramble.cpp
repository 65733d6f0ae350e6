// Arbitrary text and key under the descrambler. Input: one byte giving the
// key's length, the key, then the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/recent_path_scrambling.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t keyLength = data[0] % 16;
  if (keyLength > size - 1) keyLength = size - 1;
  const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
  const std::string text(reinterpret_cast<const char*>(data + 1 + keyLength), size - 1 - keyLength);

  const std::string plain = tessivar::DecodeText(text, key);
  if (plain.size() != (text.size() + 1) / 2) abort();

  // Scrambling always reads back.
  if (tessivar::DecodeText(tessivar::EncodeText(text, key), key) != text) abort();

  // Where the text is a scrambled one (hexadecimal pairs), scrambling its
  // plain text gives it back in upper case.
  bool pairs = text.size() % 2 == 0 && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
  if (pairs) {
    std::string upper = text;
    for (char& c : upper)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (tessivar::EncodeText(plain, key) != upper) abort();
  }
  return 0;
}
