#pragma once
// Routines shared inside Lumadex: the log engine and the small utilities
// that the media exports use.
#include <cstddef>
#include <cstdint>
#include <string>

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

// ---- shared by the utility exports and the media exports ---------------------
// Bytes assumed for a version text buffer.
inline constexpr std::size_t kTamanhoVersao = 100;
// Next field of a text split at any of `separadores` (NULL: go on with the
// previous text); empty fields are kept. Library-wide position: one caller at a time.
char* SepararCampo(char* texto, const char* separadores);
// The version a module (a library file name or path, or the host program's
// full name) exports through VersaoModulo(); 0, or -1 with the message.
int ObterVersaoArquivo(const char* nome, char* versao, char* MsgErro, std::size_t tamVersao = kTamanhoVersao);
// 1 when version a is above b, -1 when below, 0 when equal (three numbers).
int VerificarVersao(const char* a, const char* b);
// Serial number of the volume that holds the host program; 0 or -1 with the message.
int ObterNumeroSerie(uint32_t* serie, char* MsgErro);

}  // namespace lumadex
