#include "recent_path_scrambling.h"

#include <cstdint>

namespace tessivar {
namespace {

// The decimal digits of the key's character codes, joined ("a" = 97 gives
// "97", code 0 gives "0").
std::string KeyDigits(const std::string& key) {
  std::string digits;
  digits.reserve(key.size() * 3);
  for (unsigned char c : key) digits += std::to_string(static_cast<unsigned>(c));
  return digits;
}

// Walks the key digits from the first one on every call. An empty key
// leaves the key value at 0 for the whole call.
class KeyStream {
 public:
  explicit KeyStream(const std::string& key) : digits_(KeyDigits(key)) {}
  uint8_t Next() {
    if (!digits_.empty()) {
      value_ = static_cast<uint8_t>(digits_[pos_]);
      if (++pos_ == digits_.size()) pos_ = 0;
    }
    return value_;
  }

 private:
  std::string digits_;
  size_t pos_ = 0;
  uint8_t value_ = 0;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncodeText(const std::string& sText, const std::string& sKey) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  KeyStream key(sKey);
  std::string out;
  out.reserve(sText.size() * 2);
  for (unsigned char c : sText) {
    unsigned v = c ^ key.Next();
    out.push_back(kDigits[v >> 4]);
    out.push_back(kDigits[v & 0x0F]);
  }
  return out;
}

std::string DecodeText(const std::string& sText, const std::string& sKey) {
  KeyStream key(sKey);
  std::string out;
  out.reserve(sText.size() / 2 + 1);
  for (size_t i = 0; i < sText.size(); i += 2) {
    uint8_t k = key.Next();
    unsigned number = 0;
    int hi = HexValue(sText[i]);
    if (hi >= 0) {
      number = static_cast<unsigned>(hi);
      if (i + 1 < sText.size()) {
        int lo = HexValue(sText[i + 1]);
        if (lo >= 0) number = number * 16 + static_cast<unsigned>(lo);
      }
    }
    out.push_back(static_cast<char>(static_cast<uint8_t>(number ^ k)));
  }
  return out;
}

}  // namespace tessivar
