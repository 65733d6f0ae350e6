// Writes a small valid data file for the end-to-end tests and prints its
// path as the recent-file list stores it: e2e_fixture PATH.
#include <cstdio>

#include "foundation/recent_path_scrambling.h"
#include "qem_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: e2e_fixture PATH\n");
    return 2;
  }
  std::string bytes = tessivar::testing::QemFile::Valid().Bytes();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s\n", tessivar::EncodeText(argv[1], "WfK3").c_str());
  return 0;
}
