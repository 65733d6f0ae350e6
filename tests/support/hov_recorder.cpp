// Stands in for the transmission program: writes the arguments it was
// started with, each ended by a NUL, to the file that TESSIVAR_HOV_RECORD
// names. The file appears whole (written aside, then renamed).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("TESSIVAR_HOV_RECORD");
  if (record == nullptr) return 2;
  const std::string aside = std::string(record) + ".part";
  FILE* f = std::fopen(aside.c_str(), "wb");
  if (f == nullptr) return 1;
  for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
  if (std::fclose(f) != 0) return 1;
  return std::rename(aside.c_str(), record) == 0 ? 0 : 1;
}
