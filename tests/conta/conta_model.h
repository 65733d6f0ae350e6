#pragma once
// The line model of conta written plainly, for tests and the differential
// fuzz target: CR LF becomes LF, then a line reader with a buffer of `size`
// characters cuts the text into chunks.
#include <string>
#include <vector>

namespace tessivar::testing {

inline std::vector<std::string> ModelChunks(const std::string& raw, long size) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) text += raw[i];
  std::vector<std::string> chunks;
  std::string cur;
  for (char c : text) {
    cur += c;
    if (c == '\n' || static_cast<long>(cur.size()) == size - 1) {
      chunks.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) chunks.push_back(cur);
  return chunks;
}

}  // namespace tessivar::testing
