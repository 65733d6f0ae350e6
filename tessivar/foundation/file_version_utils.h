#pragma once
// File tests, the counter increment and the version texts.
#include <cstdint>
#include <string>

namespace tessivar {

// True when a normal file matches sPath (its last part may hold "*" and
// "?"); otherwise false with lErrNumber 53, or the search's error number.
bool FileExists(const std::string& sPath, int32_t& lErrNumber);
inline bool FileExists(const std::string& sPath) {
  int32_t ignored = 0;
  return FileExists(sPath, ignored);
}

// True when the file can be opened for reading; it is closed again at once.
bool CanOpenTextFile(const std::string& sPath);

// vTotal += iValue; a sum outside the counter's range raises overflow (6)
// and leaves the counter unchanged.
void AddToTotal(int32_t& vTotal, int16_t iValue);
void AddToTotal(int16_t& vTotal, int16_t iValue);

std::string VersionText();  // "Versão 1.0.0"
std::string BuildText();    // "Build 1.0.0"
// The media generator's own version text, a failure's description, or "".
std::string MediaGeneratorVersion();

}  // namespace tessivar
