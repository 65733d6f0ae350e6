#pragma once
// Routines shared inside Lumadex: the log engine and the small utilities
// that the media exports use.
#include <cstddef>
#include <cstdint>

namespace lumadex {

// ---- log engine -------------------------------------------------------------
// Writes one formatted line when `nivel` is not above the current level.
void GravarLog(int nivel, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void DefinirNivelLog(int nivel);  // the media exports set it from their NivelLog
int NivelLogAtual();
void DefinirFonteLog(const char* fonte);  // "Lumadex" from Lumadex_Versao

// ---- utilities ----------------------------------------------------------------
// The library's Portuguese text for a C library error number ("Erro 002: ...").
const char* TextoErroSistema(int errnum);
// CRC-32 register over a buffer (reflected 0xEDB88320, no final XOR).
uint32_t CrcRegistro(const unsigned char* dados, long tamanho, uint32_t registro);
// Copies the `tamanho` bytes of origem without leading blanks/NULs and
// trailing blanks into destino (tamanho + 1 bytes), NUL-ended; returns destino.
char* EliminarBrancos(const char* origem, int tamanho, char* destino);
// The library's own product version text ("2.0.0").
const char* VersaoProduto();

}  // namespace lumadex
