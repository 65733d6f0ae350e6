// Extracting a 100 MiB member through the media reader against
// `unzip -P ... -p` of the same archive, and the information call on a
// medium with a 100 MiB archive against a tiny one, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.h"
#include "interfaces/forvask.h"
#include "interfaces/lumadex.h"
#include "medium_format/medium_format.h"

namespace {

constexpr size_t kDataSize = size_t{100} << 20;
const char* const kPassword = "q2v8T)r#B4";
std::string gFolder, gLarge, gSmall, gBareZip, gOut;
tessivar::bench::MeanSeconds gSeconds;

char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }

// QEM-shaped lines whose digits vary, so the archive compresses as real files do.
bool WriteDataFile(const std::string& path, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  uint32_t x = 12345;
  std::string line(128, ' ');
  for (size_t written = 0; written < size; written += line.size()) {
    line[0] = '6';
    line[1] = '5';
    for (size_t i = 2; i < 126; ++i) {
      x = x * 1103515245u + 12345u;
      line[i] = (i % 3 == 0) ? ' ' : static_cast<char>('0' + (x >> 16) % 10);
    }
    line[126] = '\r';
    line[127] = '\n';
    const size_t n = std::min(line.size(), size - written);
    if (std::fwrite(line.data(), 1, n, f) != n) return false;
  }
  return std::fclose(f) == 0;
}

bool MakeMedium(const std::string& data, const std::string& medium) {
  const std::string receipt = gFolder + "/recibo.cte";
  FILE* f = std::fopen(receipt.c_str(), "wb");
  std::fputs("  CNPJ: 12.345.678/0001-95\r\n", f);
  std::fclose(f);
  char err[1000];
  const int r = ForvaskEx(C(data + ",TXT,1;"), C(medium), C(receipt), C("CL_PADRAO"), C("QEM"), C("ECF/QEM"),
                          C(kPassword), C("11"), C("1"), C("0"), C("0"), C("SP"), C("0"), C("k471wmd62pa9"), err,
                          1000);
  if (r == 1) std::fprintf(stderr, "ForvaskEx: %s\n", err);
  return r != 1;
}

// The archive part of a medium, copied to a file of its own for unzip.
bool CopyArchivePart(const std::string& medium, const std::string& zip) {
  FILE* in = std::fopen(medium.c_str(), "rb");
  if (in == nullptr) return false;
  unsigned char h[medium::kTamanhoCabecalho];
  if (std::fread(h, 1, sizeof h, in) != sizeof h) return false;
  medium::DesembaralharCabecalho(h);
  const auto c = medium::LerCabecalhoPlano(h);
  std::fseek(in, static_cast<long>(sizeof h + c.tamanhoParametros + c.tamanhoComprovante), SEEK_SET);
  FILE* out = std::fopen(zip.c_str(), "wb");
  std::unique_ptr<char[]> buf(new char[1 << 20]);
  for (size_t n; (n = std::fread(buf.get(), 1, 1 << 20, in)) > 0;) std::fwrite(buf.get(), 1, n, out);
  std::fclose(in);
  return std::fclose(out) == 0;
}

void BM_UnzipFloor(benchmark::State& state) {
  const std::string cmd = "unzip -qq -P '" + std::string(kPassword) + "' -p '" + gBareZip + "' > /dev/null";
  gSeconds.Timed(state, "unzip", [&] {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
  });
}

void BM_ExtractToMemory(benchmark::State& state) {
  std::unique_ptr<char[]> area(new char[kDataSize + 1]);
  gSeconds.Timed(state, "memory", [&] {
    int32_t size = static_cast<int32_t>(kDataSize + 1);
    char msg[300];
    if (DescompactaMidiaHovEx(C(gLarge), nullptr, C("CL_PADRAO"), C("QEM"), nullptr, C(kPassword), 0, nullptr,
                              nullptr, C("dados.txt"), area.get(), &size, nullptr, nullptr, 0, msg) != 0) {
      state.SkipWithError(msg);
    }
    benchmark::DoNotOptimize(area[0]);
  });
}

void BM_ExtractToFolder(benchmark::State& state) {
  gSeconds.Timed(state, "folder", [&] {
    char msg[300];
    if (DescompactaMidiaHovEx(C(gLarge), C(gOut), C("CL_PADRAO"), C("QEM"), nullptr, C(kPassword), 0, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, msg) != 0) {
      state.SkipWithError(msg);
    }
  });
}

void Info(benchmark::State& state, const std::string& medium, const char* name) {
  gSeconds.Timed(state, name, [&] {
    char info[513], version[10], msg[300];
    if (Lumadex_ObterInfoAdicionais(C(medium), C("CL_PADRAO"), C("QEM"), info, version, msg) != 0) {
      state.SkipWithError(msg);
    }
  });
}
void BM_InfoTinyMedium(benchmark::State& state) { Info(state, gSmall, "info-tiny"); }
void BM_InfoLargeMedium(benchmark::State& state) { Info(state, gLarge, "info-large"); }

BENCHMARK(BM_UnzipFloor)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExtractToMemory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExtractToFolder)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_InfoTinyMedium)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_InfoLargeMedium)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const tessivar::bench::TempFolder work("bench_lumadex_");
  if (work.path().empty()) return 1;
  gFolder = work.path();
  gLarge = gFolder + "/large.ZIP";
  gSmall = gFolder + "/small.ZIP";
  gBareZip = gFolder + "/bare.zip";
  gOut = gFolder + "/out";
  ::mkdir(gOut.c_str(), 0755);
  ::mkdir((gFolder + "/small").c_str(), 0755);
  const std::string data = gFolder + "/dados.txt";
  const std::string small = gFolder + "/small/dados.txt";
  const bool ready = WriteDataFile(data, kDataSize) && WriteDataFile(small, 1280) && MakeMedium(data, gLarge) &&
                     MakeMedium(small, gSmall) && CopyArchivePart(gLarge, gBareZip);
  int status = 1;
  if (ready) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gSeconds.PrintRatio("memory", "unzip", "1.2");
    gSeconds.PrintRatio("folder", "unzip", "1.2");
    gSeconds.PrintRatio("info-large", "info-tiny", "about 1");
    status = 0;
  } else {
    std::fprintf(stderr, "could not prepare the media\n");
  }
  return status;
}
