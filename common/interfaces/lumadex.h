#pragma once
// Lumadex: reads, checks and extracts transmission media. The exported C
// interface: every text is a NUL-terminated single-byte (Windows-1252) text;
// buffers belong to the caller. Results are 32-bit.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(LUMADEX_BUILDING)
#define LUMADEX_API __attribute__((visibility("default")))
#else
#define LUMADEX_API
#endif

// One expected archive member, as callers of TestaMidiaHov pass it (352 bytes).
struct ArquivosEntrada {
  char nome[336];
  int32_t tamanhoEsperado;  // size before compression, set by the caller
  int32_t tamanhoNoZip;     // uncompressed size of the matching entry, set by the library
  int32_t reservado;
  int32_t encontrado;  // 1 when an entry of that name has the expected size
};

LUMADEX_API int32_t DescompactaMidiaHovEx(char* NomeArquivo, char* DirExtracao, char* TipoClasse, char* Documento,
                                          char* ChaveSeguranca, char* SenhaMidia, int32_t TamEnvelope,
                                          char** PtrAreaParametros, int32_t* TamAreaParametros,
                                          char* NomeArquivoNaMidia, char* AreaDestino, int32_t* TamDestino, char* Info,
                                          char* Versao, int32_t NivelLog, char* MsgErro);
LUMADEX_API int32_t TestaMidiaHov(char* NomeArquivo, char* TipoClasse, char* Documento,
                                  struct ArquivosEntrada* Arquivos, int32_t NivelLog, char* MsgErro);
LUMADEX_API int32_t Lumadex_Versao(char* Versao, char* MsgErro);
LUMADEX_API int32_t Lumadex_ObterInfoAdicionais(char* NomeArquivo, char* TipoClasse, char* Documento, char* Info,
                                                char* Versao, char* MsgErro);
LUMADEX_API int32_t Lumadex_ObterArquivo(char* NomeArquivo, char* TipoClasse, char* Documento, char* ChaveSeguranca,
                                         char* SenhaMidia, char* NomeArquivoNaMidia, char* NomeArquivoDestino,
                                         char* MsgErro);

LUMADEX_API int32_t _LigarLog(char* nome, int32_t nivel);
LUMADEX_API int32_t _EventoLog(int32_t nivel, char* texto);

LUMADEX_API int32_t _CrcCabecalho(char* texto, char* dados, int32_t tamanho, char* crc);
LUMADEX_API int32_t _ObterVersao(char* nome, char* versao, char* MsgErro, int16_t tam, int16_t* tamVersao);
LUMADEX_API int32_t _VerificarVersaoDLL(char* dll, char* minima, char* versao, char* MsgErro);
LUMADEX_API int32_t _AcharCaminhoPrograma(char* diretorio, char* MsgErro, int16_t tam, int16_t* tamDiretorio);
LUMADEX_API int32_t _AbrirArquivoBinario(char* nome, char* MsgErro);
LUMADEX_API int32_t _LerRegistroArquivo(char* registro, char* MsgErro, int16_t tam, int16_t* tamRegistro);
LUMADEX_API int32_t _FecharArquivoBinario(void);
LUMADEX_API int32_t _MoverArquivo(char* origem, char* destino, char* MsgErro);
LUMADEX_API int32_t _CopiarArquivo(char* origem, char* destino, int32_t falharSeExistir, char* MsgErro);
LUMADEX_API int32_t _InformacoesAdicionais(char* usuario, char* computador, char* sistema, char* serie, char* MsgErro);

#ifdef __cplusplus
}
#endif
