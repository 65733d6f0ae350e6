// Arbitrary file bytes through every export of the line counter library,
// each answer compared with a plain model of the line rules: CR LF reads as
// LF, then a reader with a buffer of N characters cuts chunks of at most
// N - 1 characters that end after a LF, when full, or at the end of the file.
// Input: one byte choosing N, one choosing the wanted line, then the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conta_model.h"
#include "interfaces/conta.h"

namespace {

using tessivar::testing::ModelChunks;

std::string gFolder, gFile;

// One line function's answer for `numero`, with a buffer of `size`
// characters that starts as a pattern the function must leave alone unless
// it found the line.
template <typename Fetch>
void CheckLine(const std::vector<std::string>& model, long size, long numero, Fetch fetch) {
  std::vector<char> buf(static_cast<size_t>(size), '#');
  const long got = fetch(buf.data(), numero);
  const long count = static_cast<long>(model.size());
  if (numero >= 1 && numero <= count) {
    if (got != numero) abort();
    const std::string& want = model[static_cast<size_t>(numero - 1)];
    if (std::memcmp(buf.data(), want.data(), want.size()) != 0 || buf[want.size()] != '\0') abort();
  } else {
    if (got != count) abort();
    for (char c : buf)
      if (c != '#') abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz-conta-XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  gFolder = tmpl;
  gFile = gFolder + "/f.txt";
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const long kSizes[] = {2, 3, 64, 65, 66, 200, 1024, 4096};
  const long n = data[0] < 128 ? 2 + data[0] % 100 : kSizes[data[0] % 8];
  const std::string raw(reinterpret_cast<const char*>(data + 2), size - 2);
  FILE* f = std::fopen(gFile.c_str(), "wb");
  if (!f) abort();
  if (!raw.empty() && std::fwrite(raw.data(), 1, raw.size(), f) != raw.size()) abort();
  std::fclose(f);
  const char* path = gFile.c_str();

  const std::vector<std::string> model = ModelChunks(raw, n);
  const std::vector<std::string> model1024 = ModelChunks(raw, 1024);
  if (contalinha(path) != static_cast<long>(model1024.size())) abort();
  int quantidade = -7;
  xcontalinha(path, &quantidade);
  if (quantidade != static_cast<int>(ModelChunks(raw, 200).size())) abort();

  // The wanted line: one that exists, the last, one past the end, or none.
  const long count = static_cast<long>(model.size());
  const long wanted[] = {count ? 1 + data[1] % count : 1, count, count + 1, data[1] % 3 == 0 ? 0 : -1};
  for (long numero : wanted) {
    CheckLine(model, n, numero, [&](char* buf, long k) { return retornalinhatam(path, buf, n, k); });
    CheckLine(model1024, 1024, numero, [&](char* buf, long k) { return retornalinha(path, buf, k); });
  }
  unlink(path);
  return 0;
}
