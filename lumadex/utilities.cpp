// Small routines that the exports of the library share.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lumadex_internal.h"

namespace lumadex {
namespace {

// Shared helpers for the library: a CRC-32 table built at compile time, blank trimming into a
// caller's buffer, a field splitter and a comparison of three-part versions. The CRC leaves both
// the seed and any final inversion to the caller. SepararCampo is started by passing a text and
// continued by passing null; it writes NULs into that text, and its position is one shared
// pointer, so two texts cannot be split at once.
struct TabelaCrc {
  uint32_t valores[256];
  constexpr TabelaCrc() : valores{} {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i;
      for (int b = 0; b < 8; ++b) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      valores[i] = r;
    }
  }
};

constexpr TabelaCrc kTabelaCrc;

char* gPosicaoCampo = nullptr;  // where SepararCampo goes on

const char* OuVazio(const char* texto) { return texto != nullptr ? texto : ""; }

}  // namespace

uint32_t CrcRegistro(const unsigned char* dados, long tamanho, uint32_t registro) {
  if (dados == nullptr) return registro;
  for (long i = 0; i < tamanho; ++i) {
    // Each byte is folded into the low byte of the register, and the register then shifts right by
    // eight.
    registro = kTabelaCrc.valores[(registro ^ dados[i]) & 0xFF] ^ (registro >> 8);
  }
  return registro;
}

char* EliminarBrancos(const char* origem, int tamanho, char* destino) {
  GravarLog(9, "EliminarBrancos(%x, %d, %x)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(origem)), tamanho,
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(destino)));
  if (destino == nullptr) return destino;
  destino[0] = '\0';
  if (origem == nullptr || tamanho <= 0) return destino;
  int inicio = 0;
  while (inicio < tamanho && (origem[inicio] == ' ' || origem[inicio] == '\0')) ++inicio;
  // A NUL counts as not blank, so blanks that stand before NULs stay.
  int fim = tamanho;
  while (fim > inicio && origem[fim - 1] == ' ') --fim;
  // Example: "  ab  " with tamanho 6 gives inicio 2, fim 4 and n 2, so destino holds "ab"; destino
  // needs room for up to tamanho+1 bytes.
  int n = fim - inicio;
  if (n > 0) std::memcpy(destino, origem + inicio, static_cast<std::size_t>(n));
  destino[n] = '\0';
  return destino;
}

char* SepararCampo(char* texto, const char* separadores) {
  if (texto != nullptr) gPosicaoCampo = texto;
  char* campo = gPosicaoCampo;
  if (campo == nullptr) return nullptr;
  char* fim = std::strpbrk(campo, OuVazio(separadores));
  if (fim != nullptr) {
    *fim = '\0';
    // Two separators in a row give an empty field, unlike strtok.
    gPosicaoCampo = fim + 1;
  } else {
    gPosicaoCampo = nullptr;
  }
  return campo;
}

int VerificarVersao(const char* a, const char* b) {
  GravarLog(6, "  VerificarVersao(%s, %s)\n", OuVazio(a), OuVazio(b));
  auto numeros = [](const char* texto, long saida[3]) {
    std::string copia = OuVazio(texto);
    char* resto = nullptr;
    int i = 0;
    // Only three parts are read, and missing parts stay 0, so "1.2" equals "1.2.0".
    for (char* campo = ::strtok_r(copia.data(), ".,", &resto); campo != nullptr && i < 3;
         campo = ::strtok_r(nullptr, ".,", &resto)) {
      long n = std::strtol(campo, nullptr, 10);
      saida[i++] = std::clamp(n, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX));
    }
  };
  long va[3] = {0, 0, 0};
  long vb[3] = {0, 0, 0};
  numeros(a, va);
  numeros(b, vb);
  // The first part counts most: "2.10" against "2.9" compares 10 with 9 and returns 1.
  for (int i = 0; i < 3; ++i) {
    if (va[i] > vb[i]) return 1;
    if (va[i] < vb[i]) return -1;
  }
  return 0;
}

const char* VersaoProduto() { return "2.0.0"; }

}  // namespace lumadex
