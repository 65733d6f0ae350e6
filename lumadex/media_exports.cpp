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
#include "archive_engine.h"
#include "medium_reader.h"

namespace lumadex {
namespace {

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

// The file a member goes to: streamed into a temporary file beside it and
// moved to its name only when the whole member has been read and checked,
// so the file is never seen half-written and a link standing at the name is
// replaced, not written through.
class ArquivoDestino final : public DestinoMembro {
 public:
  explicit ArquivoDestino(const char* destino) : destino_(destino) {}
  ~ArquivoDestino() override {
    if (fd_ >= 0) ::close(fd_);
    if (!temporario_.empty()) ::unlink(temporario_.c_str());
  }
  ArquivoDestino(const ArquivoDestino&) = delete;
  ArquivoDestino& operator=(const ArquivoDestino&) = delete;

  int Comecar(uint64_t tamanho) override {
    tamanho_ = tamanho;
    GravarLog(3, "  Criando arquivo %s\n", destino_.c_str());
    const std::size_t barra = destino_.find_last_of('/');
    const std::string pasta = barra == std::string::npos ? "." : (barra == 0 ? "/" : destino_.substr(0, barra));
    const int pastaFd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pastaFd < 0) {
      erroCriar_ = errno;
      return engine::kOk;
    }
    // A member that cannot fit is refused before anything is written, as an
    // extraction to a folder is.
    if (engine::VerificarEspaco(pastaFd, tamanho) != 0) {
      ::close(pastaFd);
      return engine::kDiscoCheio;
    }
    std::string nome;
    fd_ = engine::CriarTemporario(pastaFd, nome);
    if (fd_ >= 0) {
      temporario_ = pasta + "/" + nome;
    } else {
      erroCriar_ = errno;
    }
    ::close(pastaFd);
    return engine::kOk;
  }

  void Escrever(const unsigned char* dados, std::size_t tamanho) override {
    if (fd_ < 0 || erroGravar_ != 0) return;
    if (!tessivar::WriteFull(fd_, dados, tamanho)) {
      erroGravar_ = errno;
      return;
    }
    gravados_ += tamanho;
  }

  // After the main export has checked the whole member: the file reaches its
  // name. 0, or the code and message of the failure.
  int32_t Concluir(char* msgErro) {
    if (erroCriar_ == 0 && erroGravar_ == 0 && fd_ >= 0) {
      const int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0) erroGravar_ = errno;
    }
    if (erroCriar_ == 0 && erroGravar_ == 0 && gravados_ == tamanho_) {
      if (::rename(temporario_.c_str(), destino_.c_str()) == 0) {
        temporario_.clear();
      } else {
        erroCriar_ = errno;
      }
    }
    const char* nome = destino_.c_str();
    if (erroCriar_ != 0) {
      return FalharExport(msgErro, 2407,
                          Formatar("N\xE3"
                                   "o conseguiu criar o arquivo %s!\n%s",
                                   nome, TextoErroSistema(erroCriar_)),
                          -1);
    }
    if (erroGravar_ != 0) {
      return FalharExport(msgErro, 2408,
                          Formatar("Erro de grava\xE7\xE3"
                                   "o no arquivo %s!\n%s",
                                   nome, TextoErroSistema(erroGravar_)),
                          -1);
    }
    if (gravados_ != tamanho_) {
      return FalharExport(
          msgErro, 2409,
          Formatar("Grava\xE7\xE3"
                   "o incompleta no arquivo %s!\n"
                   "Gravou %llu bytes de um total de %llu bytes",
                   nome, static_cast<unsigned long long>(gravados_), static_cast<unsigned long long>(tamanho_)),
          -1);
    }
    GravarLog(3, "  Gravou %llu bytes em %s\n", static_cast<unsigned long long>(gravados_), nome);
    return 0;
  }

 private:
  std::string destino_;
  std::string temporario_;
  int fd_ = -1;
  uint64_t tamanho_ = 0;
  uint64_t gravados_ = 0;
  int erroCriar_ = 0;
  int erroGravar_ = 0;
};

}  // namespace
}  // namespace lumadex

using namespace lumadex;

extern "C" LUMADEX_API int32_t Lumadex_ObterInfoAdicionais(char* NomeArquivo, char* TipoClasse, char* Documento,
                                                           char* Info, char* Versao, char* MsgErro) {
  std::lock_guard<std::mutex> trava(TravaMidias());
  GravarLog(3, "Lumadex_ObterInfoAdicionais(%s, %s, %s, %x, %x, %x)\n", Texto(NomeArquivo), Texto(TipoClasse),
            Texto(Documento), Endereco(Info), Endereco(Versao), Endereco(MsgErro));
  if (!ClasseValida(TipoClasse)) {
    return FalharExport(MsgErro, 2402,
                        Formatar("Argumento TipoClasse \xE9"
                                 " inv\xE1"
                                 "lido! (%s)\n",
                                 Texto(TipoClasse)),
                        -1);
  }
  return Descompacta(NomeArquivo, nullptr, TipoClasse, Documento, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                     nullptr, nullptr, Info, Versao, NivelLogAtual(), MsgErro);
}

extern "C" LUMADEX_API int32_t Lumadex_ObterArquivo(char* NomeArquivo, char* TipoClasse, char* Documento,
                                                    char* ChaveSeguranca, char* SenhaMidia, char* NomeArquivoNaMidia,
                                                    char* NomeArquivoDestino, char* MsgErro) {
  std::lock_guard<std::mutex> trava(TravaMidias());
  GravarLog(3, "Lumadex_ObterArquivo(%s, %s, %s, %x, %x, %s, %s, %x)\n", Texto(NomeArquivo), Texto(TipoClasse),
            Texto(Documento), Endereco(ChaveSeguranca), Endereco(SenhaMidia), Texto(NomeArquivoNaMidia),
            Texto(NomeArquivoDestino), Endereco(MsgErro));
  if (!ClasseValida(TipoClasse)) {
    return FalharExport(MsgErro, 2403,
                        Formatar("Argumento TipoClasse \xE9"
                                 " inv\xE1"
                                 "lido! (%s)\n",
                                 Texto(TipoClasse)),
                        -1);
  }
  if (SoBrancos(NomeArquivoNaMidia)) {
    return FalharExport(MsgErro, 2404,
                        "Argumento NomeArquivoNaMidia est\xE1"
                        " vazio!\n",
                        -1);
  }
  if (SoBrancos(NomeArquivoDestino)) {
    return FalharExport(MsgErro, 2405,
                        "Argumento NomeArquivoDestino est\xE1"
                        " vazio!\n",
                        -1);
  }
  // The member is streamed to its file, byte for byte, while the main export
  // tests the archive: memory stays bounded whatever the member's size.
  ArquivoDestino destino(NomeArquivoDestino);
  if (Descompacta(NomeArquivo, nullptr, TipoClasse, Documento, ChaveSeguranca, SenhaMidia, 0, nullptr, nullptr,
                  NomeArquivoNaMidia, nullptr, nullptr, nullptr, nullptr, NivelLogAtual(), MsgErro, &destino) != 0) {
    return -1;
  }
  return destino.Concluir(MsgErro);
}

extern "C" LUMADEX_API int32_t Lumadex_Versao(char* Versao, char* MsgErro) {
  std::lock_guard<std::mutex> trava(TravaMidias());  // SepararCampo keeps a library-wide position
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
