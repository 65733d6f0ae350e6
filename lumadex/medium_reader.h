#pragma once
// Pieces of the media reader that its exports share.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "lumadex_internal.h"

namespace lumadex {

// Every message buffer a caller lends is written with at most this many
// bytes, NUL included (callers give at least 300).
inline constexpr std::size_t kLimiteMsgErro = 300;

// printf into a std::string.
std::string Formatar(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// Copies `texto` into the caller's message buffer with at most
// kLimiteMsgErro bytes, NUL included; NULL is skipped.
void CopiarMensagem(char* msgErro, const std::string& texto);

// Text for a "%s" argument that may be NULL.
inline const char* Texto(const char* s) { return s != nullptr ? s : "(null)"; }

// Pointer value as the traces show it ("%x").
unsigned Endereco(const void* p);

// The scrambling routine of the medium, with its trace.
void Decripto(const unsigned char* origem, unsigned char* destino, std::size_t tamanho);

// The media exports keep library-wide state (the password, the parameter
// area, the collected names, the lent table): each export holds this lock for
// its whole call, so calls from several threads take turns.
std::mutex& TravaMidias();

// Where a wanted member goes instead of the caller's memory: its bytes are
// streamed while the archive is tested, so memory stays bounded.
class DestinoMembro {
 public:
  virtual ~DestinoMembro() = default;
  // Before the member's first byte, with the size it declares: 0, or the
  // engine's code of a refusal (a member that cannot fit is refused before
  // the archive is read).
  virtual int Comecar(uint64_t tamanho) = 0;
  virtual void Escrever(const unsigned char* dados, std::size_t tamanho) = 0;
};

// The main export, for exports that already hold TravaMidias(). With a
// destination the wanted member is streamed there and the size protocol of
// AreaDestino does not apply.
int32_t Descompacta(char* NomeArquivo, char* DirExtracao, char* TipoClasse, char* Documento, char* ChaveSeguranca,
                    char* SenhaMidia, int32_t TamEnvelope, char** PtrAreaParametros, int32_t* TamAreaParametros,
                    char* NomeArquivoNaMidia, char* AreaDestino, int32_t* TamDestino, char* Info, char* Versao,
                    int32_t NivelLog, char* MsgErro, DestinoMembro* destino = nullptr);

}  // namespace lumadex
