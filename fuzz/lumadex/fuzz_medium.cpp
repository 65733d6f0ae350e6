// The media reader over arbitrary bytes. The first byte picks the form of
// the rest: odd, the rest is the medium as it stands; even, the rest is
// [P: 2 bytes][R: 2 bytes][parameter area][receipt][archive], and a header
// with correct sizes, digests and check value is sealed around it, so that
// the archive steps see arbitrary archives and parameter areas.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "interfaces/lumadex.h"
#include "medium_format/medium_format.h"

namespace {

// Set once by LLVMFuzzerInitialize: the temporary folder, the medium file that each input
// rewrites, and the folder the full extraction writes into.
std::string gFolder, gMedium, gOut;

// Lets const strings and literals be passed to the library's parameters, which are declared char*.
char* C(const char* s) { return const_cast<char*>(s); }

// Clears the extracted files so that each input starts from an empty output folder; entries that
// unlink cannot remove, such as folders, stay.
void EmptyFolder(const std::string& folder) {
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        ::unlink((folder + "/" + e->d_name).c_str());
      }
    }
    ::closedir(d);
  }
}

std::string Sealed(const uint8_t* data, size_t size) {
  if (size < 4) return std::string(reinterpret_cast<const char*>(data), size);
  // Each size is read little-endian from two bytes, reduced below 4096, then clamped to what
  // remains. With 10 bytes left, p = 300 and r = 50 become p = 10 and r = 0, so the archive is
  // empty.
  size_t p = (data[0] | (data[1] << 8)) % 4096;
  size_t r = (data[2] | (data[3] << 8)) % 4096;
  data += 4;
  size -= 4;
  p = p > size ? size : p;
  r = r > size - p ? size - p : r;
  std::string area(reinterpret_cast<const char*>(data), p);
  const std::string receipt(reinterpret_cast<const char*>(data + p), r);
  const std::string archive(reinterpret_cast<const char*>(data + p + r), size - p - r);
  auto* a = reinterpret_cast<unsigned char*>(area.data());
  // The area is scrambled in place before its digest is taken, so its digest covers the stored
  // bytes. The receipt is scrambled into a copy, so its digest covers the plain bytes.
  medium::Scramble(a, a, area.size());
  std::string storedReceipt = receipt;
  auto* s = reinterpret_cast<unsigned char*>(storedReceipt.data());
  medium::Scramble(s, s, storedReceipt.size());

  medium::Cabecalho h;
  h.classe = "CL_PADRAO";
  h.documento = "QEM";
  h.versao1 = "1";
  // 512 blanks fill the additional-information field. The password matches the "pw" passed to both
  // extraction calls.
  h.infoAdicionais = std::string(512, ' ');
  h.senha = "pw";
  h.digestoArquivo = medium::Md5Hex(archive.data(), archive.size());
  h.tamanhoParametros = static_cast<int64_t>(area.size());
  h.digestoParametros = medium::Md5Hex(area.data(), area.size());
  h.tamanhoComprovante = static_cast<int64_t>(receipt.size());
  h.digestoComprovante = medium::Md5Hex(receipt.data(), receipt.size());
  // Medium layout: the scrambled header, then the area and receipt as stored, then the archive.
  return medium::EmbaralharCabecalho(medium::MontarCabecalhoPlano(h)) + area + storedReceipt + archive;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz_medium_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) std::abort();
  gFolder = tmpl;
  gMedium = gFolder + "/medium.ZIP";
  gOut = gFolder + "/out";
  ::mkdir(gOut.c_str(), 0755);
  ::setenv("DIRLOG", gFolder.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // An odd first byte writes the bytes as they are, so the header checks see them. An even one
  // seals them, so that later steps are reached.
  const std::string bytes =
      (data[0] & 1) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : Sealed(data + 1, size - 1);
  FILE* f = std::fopen(gMedium.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  // info has room for the 512-character field plus its terminator.
  char info[513], version[16], msg[300];
  Lumadex_ObterInfoAdicionais(C(gMedium.c_str()), C("CL_PADRAO"), C("QEM"), info, version, msg);

  ArquivosEntrada table[2] = {};
  std::strcpy(table[0].nome, "dados.txt");
  table[0].tamanhoEsperado = 10;
  TestaMidiaHov(C(gMedium.c_str()), C("CL_PADRAO"), C("QEM"), table, 0, msg);

  char* area = nullptr;
  int32_t areaSize = 0;
  // Every return value is ignored. Only a crash or an abort marks an input.
  DescompactaMidiaHovEx(C(gMedium.c_str()), C(gOut.c_str()), C("CL_PADRAO"), C("QEM"), nullptr, C("pw"), 0, &area,
                        &areaSize, nullptr, nullptr, nullptr, nullptr, nullptr, 0, msg);
  EmptyFolder(gOut);

  char member[256];
  int32_t memberSize = sizeof member;
  // A second call passes no output folder and names the member dados.txt, with a 256-byte buffer
  // whose size goes in through memberSize.
  DescompactaMidiaHovEx(C(gMedium.c_str()), nullptr, nullptr, nullptr, nullptr, C("pw"), 0, nullptr, nullptr,
                        C("dados.txt"), member, &memberSize, nullptr, nullptr, 0, msg);
  return 0;
}
