/*
 * Asks an external library for additional media information and turns its error text into UTF-8.
 * ObterDadosMidia binds the function on first use and passes it zeroed fixed-size buffers; a
 * Failure from binding or the call becomes the error text.
 */
#include "media_query.h"

#include <cstdint>
#include <cstring>

#include "ascii_text.h"
#include "codepage/windows1252.h"
#include "error_report.h"
#include "failure.h"
#include "library_binding.h"

namespace tessivar {
namespace {

using ObterInfoAdicionais = int32_t(char*, char*, char*, char*, char*, char*);

constexpr std::size_t kInformacao = 512;
constexpr std::size_t kVersao = 10;
constexpr std::size_t kErro = 300;
constexpr std::size_t kInicioResultado = 191;  // character 192, 0-based

}  // namespace

// Converts everything from Windows-1252 except the quoted paths, which are copied byte for byte.
// At each position the longest matching path wins, and empty paths never match.
std::string LibraryMessageToUtf8(std::string_view bytes, const std::vector<std::string>& quotedPaths) {
  std::string saida;
  std::size_t de = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The longest path quoted here, if any.
    std::size_t achado = 0;
    for (const std::string& caminho : quotedPaths) {
      if (caminho.size() > achado && bytes.substr(i, caminho.size()) == caminho) achado = caminho.size();
    }
    if (achado == 0) {
      ++i;
      continue;
    }
    saida += FromWindows1252(bytes.substr(de, i - de));
    saida.append(bytes.substr(i, achado));
    i += achado;
    de = i;
  }
  saida += FromWindows1252(bytes.substr(de));
  return saida;
}

std::string ObterDadosMidia(const std::string& caminho, std::string& textoErro) {
  static LibraryFunction<ObterInfoAdicionais> obterInfo("libLumadex.so", "Lumadex_ObterInfoAdicionais");
  std::string dados;
  Caught(
      [&] {
        // Copied because the library takes writable char pointers, as do the two arrays below.
        std::string nome = caminho;
        char classe[] = "CL_PADRAO";
        char documento[] = "QEM";
        char informacao[kInformacao + 1] = {};
        char versao[kVersao + 1] = {};
        char erro[kErro + 1] = {};
        int32_t resultado = obterInfo(nome.data(), classe, documento, informacao, versao, erro);
        // Forces a terminator in case the library filled all 300 bytes.
        erro[kErro] = '\0';
        textoErro = LibraryMessageToUtf8(TrimSpaces(std::string_view(erro, ::strnlen(erro, kErro))), {caminho});
        // Only on success: takes the 321 bytes from character 192 to the end of the 512-byte area,
        // any NULs in them included.
        if (resultado == 0) dados.assign(informacao + kInicioResultado, kInformacao - kInicioResultado);
      },
      [&](const Failure& falha) { textoErro = falha.Description(); });
  return dados;
}

}  // namespace tessivar
