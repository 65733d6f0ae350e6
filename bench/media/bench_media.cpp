// Listing a folder of 1,000 media (their rows, as the media tab shows them)
// against 1,000 calls of the media query alone on the same files, in the
// same run. The media are made once by the media generator.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/media_query.h"
#include "interfaces/forvask.h"
#include "mainwindow/media_tab.h"

namespace {

constexpr int kMedia = 1000;
std::string gFolder;
std::vector<std::string> gPaths;
std::map<std::string, double> gSeconds;  // mean seconds per iteration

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

template <typename F>
void Timed(benchmark::State& state, const char* name, F&& body) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  gSeconds[name] = total / static_cast<double>(state.iterations());
}

void BM_QueryAlone(benchmark::State& state) {
  Timed(state, "query", [&] {
    for (const std::string& path : gPaths) {
      std::string error;
      benchmark::DoNotOptimize(tessivar::ObterDadosMidia(path, error));
      if (!error.empty()) state.SkipWithError(error.c_str());
    }
  });
}

void BM_ListFolder(benchmark::State& state) {
  Timed(state, "list", [&] {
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
  char tmpl[] = "/tmp/bench_media_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  gFolder = tmpl;
  int status = 1;
  if (MakeMedia()) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gSeconds.count("list") && gSeconds.count("query") && gSeconds["query"] > 0) {
      std::printf("%-34s %.2fx (goal <= 1.5)\n", "list / query", gSeconds["list"] / gSeconds["query"]);
    }
    status = 0;
  } else {
    std::fprintf(stderr, "could not prepare the media\n");
  }
  std::filesystem::remove_all(gFolder);
  return status;
}
