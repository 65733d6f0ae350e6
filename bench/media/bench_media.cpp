// Listing a folder of 1,000 media (their rows, as the media tab shows them)
// against 1,000 calls of the media query alone on the same files, in the
// same run, interleaved round by round. The media are made once by the media
// generator.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "foundation/media_query.h"
#include "interfaces/forvask.h"
#include "mainwindow/media_tab.h"

namespace {

constexpr int kMedia = 1000;
std::string gFolder;
std::vector<std::string> gPaths;

char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }

bool MakeMedia() {
  const std::string data = gFolder + "/dados.txt";
  const std::string receipt = gFolder + "/recibo.cte";
  FILE* f = std::fopen(data.c_str(), "wb");
  if (f == nullptr) return false;
  for (int i = 0; i < 100; ++i) std::fprintf(f, "%0126d\r\n", i);
  std::fclose(f);
  f = std::fopen(receipt.c_str(), "wb");
  if (f == nullptr) return false;
  std::fputs("  CNPJ: 12.345.678/0001-95\r\n", f);
  std::fclose(f);
  const std::string media = gFolder + "/midias";
  std::filesystem::create_directory(media);
  for (int i = 0; i < kMedia; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "RS_12345678000195_05032004140709%05d.ZIP", i + 1);
    const std::string path = media + "/" + name;
    char err[1001] = {};
    if (ForvaskEx(C(data + ",TXT,1;"), C(path), C(receipt), C("CL_PADRAO"), C("QEM"), C("ECF/QEM"), C("q2v8T)r#B4"),
                  C("11"), C("1"), C("0"), C("0"), C("RS"), C("0"), C("k471wmd62pa9"), err, 1000) == 1) {
      std::fprintf(stderr, "ForvaskEx: %s\n", err);
      return false;
    }
    gPaths.push_back(path);
  }
  return true;
}

}  // namespace

// bench_media [--rounds N]: the listing and the queries alone in turn, round
// by round, so neither gains from a warmer cache.
int main(int argc, char** argv) {
  const tessivar::bench::TempFolder work("bench_media_");
  if (work.path().empty()) return 1;
  gFolder = work.path();
  if (!MakeMedia()) {
    std::fprintf(stderr, "could not prepare the media\n");
    return 1;
  }
  std::string failure;
  const auto t = tessivar::bench::Interleave(tessivar::bench::RoundsFromArgs(argc, argv),
                                             {[&] {
                                                for (const std::string& path : gPaths) {
                                                  std::string error;
                                                  benchmark::DoNotOptimize(tessivar::ObterDadosMidia(path, error));
                                                  if (!error.empty()) failure = error;
                                                }
                                              },
                                              [&] {
                                                auto rows = tessivar::mainwindow::ListarMidias(gFolder + "/midias");
                                                if (!rows || rows->size() != gPaths.size())
                                                  failure = "not every medium listed";
                                                benchmark::DoNotOptimize(rows);
                                              }});
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  tessivar::bench::PrintAgainstFloor("list the folder", t[1], "queries alone", t[0], 1.5);
  return 0;
}
