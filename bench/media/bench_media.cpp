// Listing a folder of 1,000 media (their rows, as the media tab shows them)
// against 1,000 calls of the media query alone on the same files, in the
// same run. The media are made once by the media generator.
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
tessivar::bench::MeanSeconds gSeconds;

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

void BM_QueryAlone(benchmark::State& state) {
  gSeconds.Timed(state, "query", [&] {
    for (const std::string& path : gPaths) {
      std::string error;
      benchmark::DoNotOptimize(tessivar::ObterDadosMidia(path, error));
      if (!error.empty()) state.SkipWithError(error.c_str());
    }
  });
}

void BM_ListFolder(benchmark::State& state) {
  gSeconds.Timed(state, "list", [&] {
    auto rows = tessivar::mainwindow::ListarMidias(gFolder + "/midias");
    if (!rows || rows->size() != gPaths.size()) state.SkipWithError("not every medium listed");
    benchmark::DoNotOptimize(rows);
  });
}

// Interleaved, so neither gains from a warmer cache.
BENCHMARK(BM_QueryAlone)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_QueryAlone)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const tessivar::bench::TempFolder work("bench_media_");
  if (work.path().empty()) return 1;
  gFolder = work.path();
  int status = 1;
  if (MakeMedia()) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gSeconds.PrintRatio("list", "query", "1.5");
    status = 0;
  } else {
    std::fprintf(stderr, "could not prepare the media\n");
  }
  return status;
}
