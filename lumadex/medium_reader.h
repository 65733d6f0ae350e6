#pragma once
// Pieces of the media reader that its exports share.
#include <cstdarg>
#include <cstddef>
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

}  // namespace lumadex
