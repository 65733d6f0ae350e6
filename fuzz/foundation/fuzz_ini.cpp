// Arbitrary file bytes under the INI reader, then a write and a read back.
// Input: one byte choosing the names, then the file's bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/ini_files.h"

namespace {

std::string gFolder;

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz-ini-XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  gFolder = tmpl;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kSections[] = {"PATH", "CRITICAS", "path", "", "UF CONTRIB", "A"};
  static const char* const kKeys[] = {"FilePath", "Num", "num", "", "Value", "k"};
  const std::string section = kSections[data[0] % 6];
  const std::string key = kKeys[(data[0] / 6) % 6];
  const std::string path = gFolder + "/Config.ini";
  const std::string original(reinterpret_cast<const char*>(data + 1), size - 1);
  WriteFile(path, data + 1, size - 1);

  tessivar::IniFiles ini;
  std::string value = ini.GetKeyVal(path, section, key);
  if (value.size() > tessivar::IniFiles::kMaxValueLength) abort();
  bool hasSection = false;
  try {
    hasSection = ini.SectionExists(path, section);
  } catch (...) {
    abort();  // a small regular file is always readable
  }
  bool hasKey = ini.KeyExists(path, section, key);
  if (hasKey && !hasSection) abort();

  // Write a value and read it back; the write touches one line, so the file
  // can only grow by what was written.
  const std::string written = "novo valor " + std::to_string(size);
  if (tessivar::IniFileInOtherEncoding(path)) {
    // A file in another encoding is left as it is.
    if (ini.AddToIni(path, section, key, written) || ReadFile(path) != original) abort();
    unlink(path.c_str());
    return 0;
  }
  if (!ini.AddToIni(path, section, key, written)) abort();
  if (ini.GetKeyVal(path, section, key) != written) abort();
  std::string after = ReadFile(path);
  // At most: a line end closing the last line, the header and the key line.
  if (after.size() > original.size() + section.size() + key.size() + written.size() + 3 * 2 + 3) abort();
  ini.DeleteKey(path, section, key);
  unlink(path.c_str());
  return 0;
}
