// The exports that wrap the main media export: the additional information,
// one member to a file, and the library's version.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "interfaces/lumadex.h"
#include "io/full_io.h"
#include "lumadex_internal.h"
#include "medium_reader.h"

namespace lumadex {
namespace {

constexpr int32_t kAreaInicial = 100000;

bool ClasseValida(const char* classe) {
  return classe != nullptr && (std::strcmp(classe, "CL_ESPECIAL") == 0 || std::strcmp(classe, "CL_PADRAO") == 0);
}

bool SoBrancos(const char* s) {
  if (s == nullptr) return true;
  const std::size_t n = std::strlen(s);
  std::string aparado(n + 1, '\0');
  EliminarBrancos(s, static_cast<int>(n), aparado.data());
  return aparado[0] == '\0';
}

int32_t FalharExport(char* msgErro, int codigo, const std::string& mensagem, int32_t resultado) {
  CopiarMensagem(msgErro, mensagem);
  GravarLog(0, "E#C%04d: %s\n", codigo, mensagem.c_str());
  return resultado;
}

// Writes the bytes to `destino` through a temporary file beside it and a
// rename, so the file is never seen half-written and a link standing at the
// name is replaced, not written through. errno on failure; 0 on success.
struct Gravacao {
  int erroCriar = 0;
  int erroGravar = 0;
  std::size_t gravados = 0;
};

Gravacao GravarArquivo(const char* destino, const char* dados, std::size_t tamanho) {
  Gravacao g;
  std::string caminho(destino);
  const std::size_t barra = caminho.find_last_of('/');
  const std::string pasta = barra == std::string::npos ? "." : (barra == 0 ? "/" : caminho.substr(0, barra));

  static std::atomic<unsigned> contador{0};
  std::string temporario;
  int fd = -1;
  for (int tentativa = 0; tentativa < 100 && fd < 0; ++tentativa) {
    temporario = pasta + "/.lumadex-" + std::to_string(::getpid()) + "-" + std::to_string(contador.fetch_add(1)) +
                 "-" + std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(&g) >> 4));
    fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    g.erroCriar = errno;
    return g;
  }
  if (tessivar::WriteFull(fd, dados, tamanho)) {
    g.gravados = tamanho;
  } else {
    g.erroGravar = errno;
  }
  if (::close(fd) != 0 && g.erroGravar == 0) g.erroGravar = errno;
  if (g.erroGravar == 0 && g.gravados == tamanho && ::rename(temporario.c_str(), destino) != 0) {
    g.erroCriar = errno;
  }
  if (g.erroCriar != 0 || g.erroGravar != 0 || g.gravados != tamanho) ::unlink(temporario.c_str());
  return g;
}

}  // namespace
}  // namespace lumadex

using namespace lumadex;

extern "C" LUMADEX_API int32_t Lumadex_ObterInfoAdicionais(char* NomeArquivo, char* TipoClasse, char* Documento,
                                                           char* Info, char* Versao, char* MsgErro) {
  GravarLog(3, "Lumadex_ObterInfoAdicionais(%s, %s, %s, %x, %x, %x)\n", Texto(NomeArquivo), Texto(TipoClasse),
            Texto(Documento), Endereco(Info), Endereco(Versao), Endereco(MsgErro));
  if (!ClasseValida(TipoClasse)) {
    return FalharExport(MsgErro, 2402,
                        Formatar("Argumento TipoClasse \xE9" " inv\xE1" "lido! (%s)\n", Texto(TipoClasse)), -1);
  }
  return DescompactaMidiaHovEx(NomeArquivo, nullptr, TipoClasse, Documento, nullptr, nullptr, 0, nullptr, nullptr,
                               nullptr, nullptr, nullptr, Info, Versao, NivelLogAtual(), MsgErro);
}

extern "C" LUMADEX_API int32_t Lumadex_ObterArquivo(char* NomeArquivo, char* TipoClasse, char* Documento,
                                                    char* ChaveSeguranca, char* SenhaMidia, char* NomeArquivoNaMidia,
                                                    char* NomeArquivoDestino, char* MsgErro) {
  GravarLog(3, "Lumadex_ObterArquivo(%s, %s, %s, %x, %x, %s, %s, %x)\n", Texto(NomeArquivo), Texto(TipoClasse),
            Texto(Documento), Endereco(ChaveSeguranca), Endereco(SenhaMidia), Texto(NomeArquivoNaMidia),
            Texto(NomeArquivoDestino), Endereco(MsgErro));
  if (!ClasseValida(TipoClasse)) {
    return FalharExport(MsgErro, 2403,
                        Formatar("Argumento TipoClasse \xE9" " inv\xE1" "lido! (%s)\n", Texto(TipoClasse)), -1);
  }
  if (SoBrancos(NomeArquivoNaMidia)) {
    return FalharExport(MsgErro, 2404, "Argumento NomeArquivoNaMidia est\xE1" " vazio!\n", -1);
  }
  if (SoBrancos(NomeArquivoDestino)) {
    return FalharExport(MsgErro, 2405, "Argumento NomeArquivoDestino est\xE1" " vazio!\n", -1);
  }

  int32_t capacidade = kAreaInicial;
  std::unique_ptr<char[]> area(new (std::nothrow) char[static_cast<std::size_t>(capacidade)]);
  if (!area) {
    return FalharExport(MsgErro, 2406,
                        Formatar("N\xE3" "o conseguiu alocar %d bytes de mem\xF3" "ria!\n", capacidade), -1);
  }
  int32_t r = DescompactaMidiaHovEx(NomeArquivo, nullptr, TipoClasse, Documento, ChaveSeguranca, SenhaMidia, 0,
                                    nullptr, nullptr, NomeArquivoNaMidia, area.get(), &capacidade, nullptr, nullptr,
                                    NivelLogAtual(), MsgErro);
  if (r != 0) {
    // The first call tells the size it needs; one more try with that size.
    if (capacidade <= 0) return -1;
    area.reset(new (std::nothrow) char[static_cast<std::size_t>(capacidade)]);
    if (!area) {
      return FalharExport(MsgErro, 2406,
                          Formatar("N\xE3" "o conseguiu alocar %d bytes de mem\xF3" "ria!\n", capacidade), -1);
    }
    r = DescompactaMidiaHovEx(NomeArquivo, nullptr, TipoClasse, Documento, ChaveSeguranca, SenhaMidia, 0, nullptr,
                              nullptr, NomeArquivoNaMidia, area.get(), &capacidade, nullptr, nullptr,
                              NivelLogAtual(), MsgErro);
    if (r != 0) return -1;
  }

  GravarLog(3, "  Criando arquivo %s\n", NomeArquivoDestino);
  // The member is written byte for byte.
  const std::size_t tamanho = static_cast<std::size_t>(capacidade - 1);
  const Gravacao g = GravarArquivo(NomeArquivoDestino, area.get(), tamanho);
  if (g.erroCriar != 0) {
    return FalharExport(MsgErro, 2407,
                        Formatar("N\xE3" "o conseguiu criar o arquivo %s!\n%s", NomeArquivoDestino,
                                 TextoErroSistema(g.erroCriar)),
                        -1);
  }
  if (g.erroGravar != 0) {
    return FalharExport(MsgErro, 2408,
                        Formatar("Erro de grava\xE7\xE3" "o no arquivo %s!\n%s", NomeArquivoDestino,
                                 TextoErroSistema(g.erroGravar)),
                        -1);
  }
  if (g.gravados != tamanho) {
    return FalharExport(MsgErro, 2409,
                        Formatar("Grava\xE7\xE3" "o incompleta no arquivo %s!\nGravou %d bytes de um total de %d bytes",
                                 NomeArquivoDestino, static_cast<int>(g.gravados), static_cast<int>(tamanho)),
                        -1);
  }
  GravarLog(3, "  Gravou %d bytes em %s\n", static_cast<int>(g.gravados), NomeArquivoDestino);
  return 0;
}

extern "C" LUMADEX_API int32_t Lumadex_Versao(char* Versao, char* MsgErro) {
  DefinirFonteLog("Lumadex");
  GravarLog(7, "Lumadex_Versao(0x%08x)\n", Endereco(Versao));
  // The library's own product version, read as any module's is.
  char texto[kTamanhoVersao];
  if (ObterVersaoArquivo("Lumadex", texto, MsgErro, sizeof texto) != 0) {
    GravarLog(3, "%s\n", MsgErro != nullptr ? MsgErro : "");
    return 1;
  }
  // Fields split at "." and ","; empty fields count.
  int numeros[3] = {0, 0, 0};
  char* campo = SepararCampo(texto, ".,");
  for (int i = 0; i < 3 && campo != nullptr; ++i, campo = SepararCampo(nullptr, ".,")) numeros[i] = std::atoi(campo);
  const std::string versao = Formatar("%d.%d.%d", numeros[0], numeros[1], numeros[2]);
  if (Versao != nullptr) std::memcpy(Versao, versao.c_str(), versao.size() + 1);
  GravarLog(7, "Fim Lumadex_Versao %s\n", versao.c_str());
  return 0;
}
