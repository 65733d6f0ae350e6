#include "media_query.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "codepage/windows1252.h"
#include "failure.h"
#include "library_binding.h"

namespace tessivar {
namespace {

using ObterInfoAdicionais = int32_t(char*, char*, char*, char*, char*, char*);

constexpr std::size_t kInformacao = 512;
constexpr std::size_t kVersao = 10;
constexpr std::size_t kErro = 300;
constexpr std::size_t kInicioResultado = 191;  // character 192, 0-based

std::string SemBrancos(const std::string& texto) {
  std::size_t inicio = texto.find_first_not_of(' ');
  if (inicio == std::string::npos) return {};
  std::size_t fim = texto.find_last_not_of(' ');
  return texto.substr(inicio, fim - inicio + 1);
}

// The library's texts are Windows-1252, but a path it quotes is passed through
// as the file system's own bytes: those stay as they are.
std::string MensagemEmUtf8(const std::string& bytes, const std::string& caminho) {
  if (caminho.empty()) return FromWindows1252(bytes);
  std::string saida;
  std::size_t de = 0;
  for (std::size_t achado; (achado = bytes.find(caminho, de)) != std::string::npos; de = achado + caminho.size()) {
    saida += FromWindows1252(std::string_view(bytes).substr(de, achado - de));
    saida += caminho;
  }
  saida += FromWindows1252(std::string_view(bytes).substr(de));
  return saida;
}

}  // namespace

std::string ObterDadosMidia(const std::string& caminho, std::string& textoErro) {
  static LibraryFunction<ObterInfoAdicionais> obterInfo("libLumadex.so", "Lumadex_ObterInfoAdicionais");
  try {
    std::string nome = caminho;
    char classe[] = "CL_PADRAO";
    char documento[] = "QEM";
    char informacao[kInformacao + 1] = {};
    char versao[kVersao + 1] = {};
    char erro[kErro + 1] = {};
    int32_t resultado = obterInfo(nome.data(), classe, documento, informacao, versao, erro);
    erro[kErro] = '\0';
    textoErro = MensagemEmUtf8(SemBrancos(std::string(erro, ::strnlen(erro, kErro))), caminho);
    if (resultado != 0) return {};
    return std::string(informacao + kInicioResultado, kInformacao - kInicioResultado);
  } catch (const Failure& falha) {
    textoErro = falha.Description();
  } catch (const std::bad_alloc&) {
    textoErro = StandardDescription(err::kOutOfMemory);
  }
  return {};
}

}  // namespace tessivar
