// Extracting a 100 MiB member through the media reader against
// `unzip -P ... -p` of the same archive, and the information call on a
// medium with a 100 MiB archive against a tiny one, all run interleaved
// round by round.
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

// 100 << 20 is 104,857,600 bytes, exactly 819,200 lines of 128 bytes, so the data file ends on a
// whole line.
constexpr size_t kDataSize = size_t{100} << 20;
const char* const kPassword = "q2v8T)r#B4";
std::string gFolder, gLarge, gSmall, gBareZip, gOut;

// Gives the C interface the char* it asks for; the pointer is valid only while `s` lives and is
// unchanged.
char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }

// QEM-shaped lines whose digits vary, so the archive compresses as real files do.
bool WriteDataFile(const std::string& path, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // A fixed seed makes every run write the same bytes. The update wraps modulo 2^32 because `x` is
  // uint32_t, and bits 16 and up pick each digit.
  uint32_t x = 12345;
  std::string line(128, ' ');
  for (size_t written = 0; written < size; written += line.size()) {
    line[0] = '6';
    line[1] = '5';
    for (size_t i = 2; i < 126; ++i) {
      x = x * 1103515245u + 12345u;
      // Every column index divisible by 3 gets a space, so each line is "65", then digits and
      // spaces up to column 125, then CR LF.
      line[i] = (i % 3 == 0) ? ' ' : static_cast<char>('0' + (x >> 16) % 10);
    }
    line[126] = '\r';
    line[127] = '\n';
    // Only a size that is not a multiple of 128 cuts the last line short. Both sizes used here
    // (100 MiB and 1280, which is ten lines) write whole lines.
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
  // The data argument is a list of "path,TXT,1;" entries. A return of 1 is treated as failure, and
  // `err` then holds the message.
  const int r = ForvaskEx(C(data + ",TXT,1;"), C(medium), C(receipt), C("CL_PADRAO"), C("QEM"), C("ECF/QEM"),
                          C(kPassword), C("11"), C("1"), C("0"), C("0"), C("SP"), C("0"), C("k471wmd62pa9"), err, 1000);
  if (r == 1) std::fprintf(stderr, "ForvaskEx: %s\n", err);
  return r != 1;
}

// The archive part of a medium, copied to a file of its own for unzip.
bool CopyArchivePart(const std::string& medium, const std::string& zip) {
  FILE* in = std::fopen(medium.c_str(), "rb");
  if (in == nullptr) return false;
  unsigned char h[medium::kTamanhoCabecalho];
  if (std::fread(h, 1, sizeof h, in) != sizeof h) return false;
  // The header is unscrambled before its plain fields can be read.
  medium::DesembaralharCabecalho(h);
  const auto c = medium::LerCabecalhoPlano(h);
  // The archive starts after the header, the parameters and the receipt, and it runs to the end of
  // the medium.
  std::fseek(in, static_cast<long>(sizeof h + c.tamanhoParametros + c.tamanhoComprovante), SEEK_SET);
  FILE* out = std::fopen(zip.c_str(), "wb");
  std::unique_ptr<char[]> buf(new char[1 << 20]);
  for (size_t n; (n = std::fread(buf.get(), 1, 1 << 20, in)) > 0;) std::fwrite(buf.get(), 1, n, out);
  std::fclose(in);
  return std::fclose(out) == 0;
}

}  // namespace

// bench_lumadex [--rounds N]: every path and its floor run interleaved,
// round by round.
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
  // The order matters: each medium needs its data file, and the bare zip is cut from the large
  // medium. The && chain stops at the first step that fails.
  const bool ready = WriteDataFile(data, kDataSize) && WriteDataFile(small, 1280) && MakeMedium(data, gLarge) &&
                     MakeMedium(small, gSmall) && CopyArchivePart(gLarge, gBareZip);
  if (!ready) {
    std::fprintf(stderr, "could not prepare the media\n");
    return 1;
  }
  const int rounds = tessivar::bench::RoundsFromArgs(argc, argv);
  // `-p` sends the member to stdout, which goes to /dev/null, so the floor is reading and
  // decompressing with nothing written.
  const std::string unzip = "unzip -qq -P '" + std::string(kPassword) + "' -p '" + gBareZip + "' > /dev/null";
  std::unique_ptr<char[]> area(new char[kDataSize + 1]);
  std::string failure;
  // With `to` set, the member "dados.txt" goes into memory, and `size` gives the room on entry.
  // Otherwise everything goes to `folder`. A failure only keeps the message, and it is reported
  // after all rounds.
  auto extract = [&](const char* folder, char* to, int32_t* size) {
    char msg[300];
    if (DescompactaMidiaHovEx(C(gLarge), folder ? C(folder) : nullptr, C("CL_PADRAO"), C("QEM"), nullptr, C(kPassword),
                              0, nullptr, nullptr, to ? C("dados.txt") : nullptr, to, size, nullptr, nullptr, 0,
                              msg) != 0)
      failure = msg;
  };
  // The information call is quick: each round makes 200 of them.
  auto info = [&](const std::string& medium) {
    for (int k = 0; k < 200; ++k) {
      char text[513], version[10], msg[300];
      if (Lumadex_ObterInfoAdicionais(C(medium), C("CL_PADRAO"), C("QEM"), text, version, msg) != 0) failure = msg;
    }
  };
  // The order of these bodies fixes the indexes used below: 0 unzip, 1 memory, 2 folder, 3 tiny
  // info, 4 large info.
  const auto t = tessivar::bench::Interleave(
      rounds, {[&] {
                 if (std::system(unzip.c_str()) != 0) failure = "unzip failed";
               },
               [&] {
                 int32_t size = static_cast<int32_t>(kDataSize + 1);
                 extract(nullptr, area.get(), &size);
                 benchmark::DoNotOptimize(area[0]);
               },
               [&] { extract(gOut.c_str(), nullptr, nullptr); }, [&] { info(gSmall); }, [&] { info(gLarge); }});
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  using tessivar::bench::PrintAgainstFloor;
  PrintAgainstFloor("extract to memory", t[1], "unzip", t[0], 1.2);
  PrintAgainstFloor("extract to folder", t[2], "unzip", t[0], 1.2);
  PrintAgainstFloor("info, 100 MiB medium", t[4], "info, tiny", t[3], 1.1);
  return 0;
}
