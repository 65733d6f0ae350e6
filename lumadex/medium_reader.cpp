// The main media export: reads a transmission medium front to back, checks
// it step by step, then tests, lists and extracts its archive.
#include "medium_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive_engine.h"
#include "interfaces/lumadex.h"
#include "io/full_io.h"
#include "lumadex_internal.h"
#include "medium_format/medium_format.h"

namespace lumadex {

std::string Formatar(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  va_list copia;
  va_copy(copia, args);
  const int n = std::vsnprintf(nullptr, 0, formato, copia);
  va_end(copia);
  std::string texto;
  if (n > 0) {
    texto.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(texto.data(), texto.size(), formato, args);
    texto.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return texto;
}

void CopiarMensagem(char* msgErro, const std::string& texto) {
  if (msgErro == nullptr) return;
  const std::size_t n = std::min(texto.size(), kLimiteMsgErro - 1);
  std::memcpy(msgErro, texto.data(), n);
  msgErro[n] = '\0';
}

unsigned Endereco(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

std::mutex& TravaMidias() {
  static std::mutex* trava = new std::mutex;  // never destroyed: exports may run until the process ends
  return *trava;
}

void Decripto(const unsigned char* origem, unsigned char* destino, std::size_t tamanho) {
  GravarLog(9, "  Decripto(%x, %x, %d)\n", Endereco(origem), Endereco(destino), static_cast<int>(tamanho));
  medium::Descramble(origem, destino, tamanho);
}

namespace {

using medium::Campo;

constexpr int kMaxNomesColetados = 2000;
constexpr int kMaxRegistros = 100;
constexpr int kMaxEntradasParametros = 100;

// Library-wide state kept between the steps of a call and, for the area and
// the collected names, until the next call.
struct Estado {
  std::string senha;                 // the medium password, trailing blanks cut
  char* area = nullptr;              // the parameter area lent to callers
  std::vector<char*> areasLargadas;  // areas a caller kept after we replaced them
  std::vector<std::string> nomesColetados;
  ArquivosEntrada* tabela = nullptr;  // lent by TestaMidiaHov during its call
  std::string membroDesejado;
  std::string nomeAchado;
};

// Never destroyed: callers may still hold the area at process exit.
Estado& Biblioteca() {
  static Estado* estado = new Estado;
  return *estado;
}

std::string Aparado(const char* origem, std::size_t tamanho) {
  std::string destino(tamanho + 1, '\0');
  EliminarBrancos(origem, static_cast<int>(tamanho), destino.data());
  destino.resize(std::strlen(destino.c_str()));
  return destino;
}

std::string AparadoCampo(const unsigned char* cabecalho, Campo campo) {
  return Aparado(reinterpret_cast<const char*>(cabecalho) + campo.offset, campo.tamanho);
}

// The password field with its trailing blanks cut (a field of blanks only
// stays whole), kept as a C text: a generator that pads the field with NULs
// gives the password before the first of them.
std::string SenhaDoCampo(const unsigned char* cabecalho) {
  std::string senha(reinterpret_cast<const char*>(cabecalho) + medium::kSenha.offset, medium::kSenha.tamanho);
  const std::size_t fim = senha.find_last_not_of(' ');
  if (fim != std::string::npos) senha.resize(fim + 1);
  senha.resize(strnlen(senha.c_str(), senha.size()));
  return senha;
}

bool Vazio(const char* s) { return s == nullptr || s[0] == '\0'; }
bool SoBrancos(const char* s) { return s == nullptr || Aparado(s, std::strlen(s)).empty(); }

// The part of a name after its last "/" or "\".
std::string NomeBase(const std::string& nome) {
  const std::size_t corte = nome.find_last_of("/\\");
  return corte == std::string::npos ? nome : nome.substr(corte + 1);
}

// A table record's name as a text (the field need not hold a NUL).
std::string NomeRegistro(const ArquivosEntrada& reg) {
  return std::string(reg.nome, strnlen(reg.nome, sizeof reg.nome));
}

// The record of a lent table that an archive entry fills: the first whose
// name after its last "\" (else ":") equals the entry's whole stored name.
ArquivosEntrada* RegistroDoMembro(ArquivosEntrada* tabela, const std::string& membro) {
  for (int i = 0; tabela != nullptr && i < kMaxRegistros; ++i) {
    ArquivosEntrada& reg = tabela[i];
    const std::string nomeReg = NomeRegistro(reg);
    if (nomeReg.empty()) break;
    std::size_t corte = nomeReg.find_last_of('\\');
    if (corte == std::string::npos) corte = nomeReg.find_last_of(':');
    if ((corte == std::string::npos ? nomeReg : nomeReg.substr(corte + 1)) == membro) return &reg;
  }
  return nullptr;
}

// The standard tokenizer over a text: runs of separators are skipped, so no
// token is ever empty.
class Tokens {
 public:
  explicit Tokens(std::string texto) : texto_(std::move(texto)) {}
  std::optional<std::string> Proximo(const char* separadores) {
    std::size_t inicio = texto_.find_first_not_of(separadores, pos_);
    if (inicio == std::string::npos) {
      pos_ = texto_.size();
      return std::nullopt;
    }
    std::size_t fim = texto_.find_first_of(separadores, inicio);
    if (fim == std::string::npos) {
      pos_ = texto_.size();
      return texto_.substr(inicio);
    }
    pos_ = fim + 1;
    return texto_.substr(inicio, fim - inicio);
  }

 private:
  std::string texto_;
  std::size_t pos_ = 0;
};

class Descompactacao {
 public:
  Descompactacao(char* nomeArquivo, char* dirExtracao, char* tipoClasse, char* documento, char* chaveSeguranca,
                 char* senhaMidia, int32_t tamEnvelope, char** ptrAreaParametros, int32_t* tamAreaParametros,
                 char* nomeArquivoNaMidia, char* areaDestino, int32_t* tamDestino, char* info, char* versao,
                 char* msgErro, DestinoMembro* destino)
      : nome_(nomeArquivo),
        dirExtracao_(dirExtracao),
        tipoClasse_(tipoClasse),
        documento_(documento),
        chave_(chaveSeguranca),
        senhaMidia_(senhaMidia),
        tamEnvelope_(tamEnvelope),
        ptrArea_(ptrAreaParametros),
        tamArea_(tamAreaParametros),
        nomeNaMidia_(nomeArquivoNaMidia),
        areaDestino_(areaDestino),
        tamDestino_(tamDestino),
        info_(info),
        versao_(versao),
        msgErro_(msgErro),
        destino_(destino) {}

  ~Descompactacao() {
    FecharMidia();
    if (leitor_ != nullptr) std::fclose(leitor_);
  }

  int32_t Executar();

 private:
  int32_t Falhar(int codigo, int nivel, const std::string& mensagem) {
    CopiarMensagem(msgErro_, mensagem);
    GravarLog(nivel, "E#C%04d: %s\n", codigo, mensagem.c_str());
    FecharMidia();
    return 1;
  }
  // A member that cannot be extracted to memory, with the engine's code.
  int32_t FalharExtracao(int codigo) {
    return Falhar(2202, 1,
                  Formatar("Erro na descompacta\xE7\xE3"
                           "o do %s\nErro %d: %s\n",
                           nome_, codigo, engine::TextoCodigo(codigo).c_str()));
  }
  void FecharMidia() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // The steps of a call, in their order.
  int32_t AbrirMidia();
  int32_t LerEnvelope(unsigned char* envelope);
  int32_t LerCabecalho(const unsigned char* envelope, unsigned char* h);
  int32_t ConferirIdentificacao(const unsigned char* h);
  int32_t LerAreaParametros(const unsigned char* h);
  int32_t ConferirComprovante(const unsigned char* h);
  int32_t ConferirArquivoCompactado(const unsigned char* h);
  std::string Incompleto() const;
  int32_t PassosDoArquivo();
  int32_t VerificarMembros(const std::vector<engine::Membro>& membros);
  int32_t VerificarAreaParametros(const std::string& plana);
  void PreencherTabela(const std::vector<engine::Membro>& membros);
  int32_t ExtrairParaMemoria(const engine::Membro* membro, bool capturado);

  char* nome_;
  char* dirExtracao_;
  char* tipoClasse_;
  char* documento_;
  char* chave_;
  char* senhaMidia_;
  int32_t tamEnvelope_;
  char** ptrArea_;
  int32_t* tamArea_;
  char* nomeNaMidia_;
  char* areaDestino_;
  int32_t* tamDestino_;
  char* info_;
  char* versao_;
  char* msgErro_;
  DestinoMembro* destino_;

  int fd_ = -1;
  FILE* leitor_ = nullptr;  // handed to the archive engine
  uint64_t tamanhoArquivo_ = 0;
  uint64_t posicao_ = 0;  // where the next part of the medium starts
  int64_t tamanhoParametros_ = 0;
  bool comEnvelope_ = false;
};

// Each step answers 0 to go on, or the call's result after a failure.
int32_t Descompactacao::Executar() {
  if (int32_t r = AbrirMidia()) return r;
  unsigned char envelope[medium::kTamanhoEnvelope];
  if (int32_t r = LerEnvelope(envelope)) return r;
  unsigned char h[medium::kTamanhoCabecalho];
  if (int32_t r = LerCabecalho(envelope, h)) return r;
  if (int32_t r = ConferirIdentificacao(h)) return r;
  if (int32_t r = LerAreaParametros(h)) return r;
  if (int32_t r = ConferirComprovante(h)) return r;

  if (versao_ != nullptr) {
    const std::string texto = AparadoCampo(h, medium::kVersao1) + "." + AparadoCampo(h, medium::kVersao2) + "." +
                              AparadoCampo(h, medium::kVersao3);
    std::memcpy(versao_, texto.c_str(), texto.size() + 1);
  }
  if (info_ != nullptr) {
    std::memcpy(info_, h + medium::kInfoAdicionais.offset, medium::kInfoAdicionais.tamanho);
    info_[medium::kInfoAdicionais.tamanho] = '\0';
    FecharMidia();
    return 0;
  }

  if (int32_t r = ConferirArquivoCompactado(h)) return r;
  return PassosDoArquivo();
}

int32_t Descompactacao::AbrirMidia() {
  const char* nome = nome_;
  if (Vazio(nome)) return Falhar(2200, 1, "Faltou informar o nome do arquivo HOV!");

  struct stat st {};
  if (::stat(nome, &st) != 0) {
    if (errno == ENOENT)
      return Falhar(2206, 1,
                    Formatar("N\xE3"
                             "o achou %s !",
                             nome));
    return Falhar(2207, 1, Formatar("Deu erro em stat(%s)\n%s", nome, TextoErroSistema(errno)));
  }

  // Non-blocking, so that a FIFO in place of a medium cannot hang the call.
  fd_ = ::open(nome, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    return Falhar(2208, 1, Formatar("Erro ao tentar abrir o arquivo %s.\n%s", nome, TextoErroSistema(errno)));
  }
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int erro = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return Falhar(2208, 1, Formatar("Erro ao tentar abrir o arquivo %s.\n%s", nome, TextoErroSistema(erro)));
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  tamanhoArquivo_ = static_cast<uint64_t>(st.st_size);
  GravarLog(3, "   Abriu arquivo[%d]: %s\n", fd_, nome);
  return 0;
}

int32_t Descompactacao::LerEnvelope(unsigned char* envelope) {
  if (tamEnvelope_ != 0 && tamEnvelope_ != static_cast<int32_t>(medium::kTamanhoEnvelope)) {
    return Falhar(2203, 1,
                  Formatar("Problemas de vers\xE3"
                           "o da DLL %s.\nDiferen\xE7"
                           "as no tamanho do envelope (%d x %d)!",
                           "Lumadex", tamEnvelope_, static_cast<int>(medium::kTamanhoEnvelope)));
  }
  comEnvelope_ = tamEnvelope_ != 0;
  if (!comEnvelope_) return 0;

  const long long n = tessivar::ReadFull(fd_, envelope, medium::kTamanhoEnvelope);
  if (n < 0) {
    return Falhar(2209, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome_, TextoErroSistema(errno)));
  }
  if (n < static_cast<long long>(medium::kTamanhoEnvelope)) {
    return Falhar(2210, 1, Formatar("Envelope incompleto no arquivo %s", nome_));
  }
  const unsigned char* copia = envelope + medium::kEnvelopeCopiaCabecalho;
  Biblioteca().senha = SenhaDoCampo(copia);
  tamanhoParametros_ =
      medium::LerNumeroCampo(copia + medium::kTamanhoParametros.offset, medium::kTamanhoParametros.tamanho);
  return 0;
}

int32_t Descompactacao::LerCabecalho(const unsigned char* envelope, unsigned char* h) {
  const char* nome = nome_;
  const long long n = tessivar::ReadFull(fd_, h, medium::kTamanhoCabecalho);
  if (n < 0) {
    return Falhar(2211, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome, TextoErroSistema(errno)));
  }
  if (n < static_cast<long long>(medium::kTamanhoCabecalho)) {
    return Falhar(2212, 1,
                  Formatar("Cabe\xE7"
                           "alho incompleto no arquivo %s",
                           nome));
  }
  posicao_ = (comEnvelope_ ? medium::kTamanhoEnvelope : 0) + medium::kTamanhoCabecalho;

  // The envelope carries its own plain copy of the header.
  if (comEnvelope_) {
    std::memcpy(h, envelope + medium::kEnvelopeCopiaCabecalho, medium::kTamanhoCabecalho);
    return 0;
  }

  unsigned char plano[medium::kTamanhoCabecalho - medium::kInicioEmbaralhado];
  Decripto(h + medium::kInicioEmbaralhado, plano, sizeof plano);
  std::memcpy(h + medium::kInicioEmbaralhado, plano, sizeof plano);
  const std::string verificacao = medium::TextoVerificacao(h);
  if (std::memcmp(verificacao.data(), h + medium::kVerificacao.offset, medium::kVerificacao.tamanho) != 0) {
    return Falhar(2228, 1,
                  Formatar("Cabe\xE7"
                           "alho com erro de CRC no arquivo %s",
                           nome));
  }

  Estado& e = Biblioteca();
  e.senha = SenhaDoCampo(h);
  if (!Vazio(dirExtracao_) || !Vazio(nomeNaMidia_)) {
    const bool temSenha = !Aparado(e.senha.data(), e.senha.size()).empty();
    if (temSenha) {
      if (SoBrancos(senhaMidia_))
        return Falhar(2239, 1,
                      "Faltou fornecer a senha da m\xED"
                      "dia");
      // The whole password must match, not a leading part of it.
      if (e.senha != senhaMidia_)
        return Falhar(2240, 1,
                      "Senha da m\xED"
                      "dia \xE9"
                      " inv\xE1"
                      "lida");
    } else if (!SoBrancos(senhaMidia_)) {
      return Falhar(2241, 1,
                    "Senha da m\xED"
                    "dia \xE9"
                    " inv\xE1"
                    "lida");
    }
  }
  tamanhoParametros_ =
      medium::LerNumeroCampo(h + medium::kTamanhoParametros.offset, medium::kTamanhoParametros.tamanho);
  return 0;
}

int32_t Descompactacao::ConferirIdentificacao(const unsigned char* h) {
  const char* nome = nome_;
  if (!Vazio(tipoClasse_) && AparadoCampo(h, medium::kClasse) != tipoClasse_) {
    return Falhar(2238, 1,
                  Formatar("Arquivo %s n\xE3"
                           "o \xE9"
                           " da classe %s",
                           nome, tipoClasse_));
  }
  if (!Vazio(documento_) && AparadoCampo(h, medium::kDocumento) != documento_) {
    return Falhar(2229, 1,
                  Formatar("Arquivo %s n\xE3"
                           "o possui o documento %s",
                           nome, documento_));
  }
  if (!Vazio(chave_) && AparadoCampo(h, medium::kChaveSeguranca) != chave_) {
    return Falhar(2230, 1,
                  Formatar("Arquivo %s com chave de seguran\xE7"
                           "a incorreta",
                           nome));
  }
  return 0;
}

std::string Descompactacao::Incompleto() const {
  return Formatar(
      "Cabe\xE7"
      "alho incompleto no arquivo %s",
      nome_);
}

int32_t Descompactacao::LerAreaParametros(const unsigned char* h) {
  Estado& e = Biblioteca();
  const char* nome = nome_;
  // Its size is checked against the file before anything is allocated.
  const int64_t p = tamanhoParametros_;
  const bool areaCabe = p >= 0 && static_cast<uint64_t>(p) <= tamanhoArquivo_ - posicao_;
  if (ptrArea_ != nullptr) {
    if (tamArea_ == nullptr) {
      return Falhar(2205, 1,
                    "Faltou informar ponteiro para tamanho da \xE1"
                    "rea de par\xE2"
                    "metros!");
    }
    if (!areaCabe) return Falhar(2214, 1, Incompleto());
    *tamArea_ = static_cast<int32_t>(p);
    // A caller that let go of the old area no longer shows its address; that
    // block is left to it.
    if (*ptrArea_ != e.area && e.area != nullptr)
      e.areasLargadas.push_back(e.area);
    else
      std::free(e.area);
  } else {
    if (!areaCabe) return Falhar(2214, 1, Incompleto());
    std::free(e.area);
  }
  e.area = static_cast<char*>(std::malloc(static_cast<std::size_t>(p) + 1));
  if (e.area == nullptr) {
    return Falhar(2213, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome, TextoErroSistema(ENOMEM)));
  }
  e.area[p] = '\0';
  if (ptrArea_ != nullptr) *ptrArea_ = e.area;

  const long long n = tessivar::ReadFull(fd_, e.area, static_cast<std::size_t>(p));
  if (n < 0) {
    return Falhar(2213, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome, TextoErroSistema(errno)));
  }
  if (n < p) return Falhar(2214, 1, Incompleto());
  posicao_ += static_cast<uint64_t>(p);

  const std::string digesto = medium::Md5Hex(e.area, static_cast<std::size_t>(p));
  if (std::memcmp(digesto.data(), h + medium::kDigestoParametros.offset, 32) != 0) {
    return Falhar(2215, 1,
                  Formatar("Assinatura do cabe\xE7"
                           "alho no arquivo %s est\xE1"
                           " incorreta!",
                           nome));
  }
  return 0;
}

// The receipt: read, descrambled, its digest checked, then dropped.
int32_t Descompactacao::ConferirComprovante(const unsigned char* h) {
  const char* nome = nome_;
  const int64_t r = medium::LerNumeroCampo(h + medium::kTamanhoComprovante.offset, medium::kTamanhoComprovante.tamanho);
  if (r == 0) return 0;
  if (r < 0 || static_cast<uint64_t>(r) > tamanhoArquivo_ - posicao_) return Falhar(2217, 1, Incompleto());
  std::vector<unsigned char> comprovante(static_cast<std::size_t>(r));
  const long long n = tessivar::ReadFull(fd_, comprovante.data(), comprovante.size());
  if (n < 0) {
    return Falhar(2216, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome, TextoErroSistema(errno)));
  }
  if (n < r) return Falhar(2217, 1, Incompleto());
  std::vector<unsigned char> plano(comprovante.size());
  Decripto(comprovante.data(), plano.data(), plano.size());
  const std::string digesto = medium::Md5Hex(plano.data(), plano.size());
  if (std::memcmp(digesto.data(), h + medium::kDigestoComprovante.offset, 32) != 0) {
    return Falhar(2218, 1,
                  Formatar("Assinatura do comprovante no arquivo %s est\xE1"
                           " incorreta!",
                           nome));
  }
  posicao_ += static_cast<uint64_t>(r);
  return 0;
}

// The archive part: its own reader for the engine, and its digest.
int32_t Descompactacao::ConferirArquivoCompactado(const unsigned char* h) {
  const char* nome = nome_;
  {
    const int copia = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    leitor_ = copia >= 0 ? ::fdopen(copia, "rb") : nullptr;
    if (leitor_ == nullptr) {
      const int erro = errno;
      if (copia >= 0) ::close(copia);
      return Falhar(2219, 1, Formatar("Erro na abertura do arquivo %s\n%s", nome, TextoErroSistema(erro)));
    }
  }
  std::string digesto;
  {
    medium::Md5 md5;
    constexpr std::size_t kBloco = 1 << 20;
    std::unique_ptr<unsigned char[]> bloco(new unsigned char[kBloco]);
    uint64_t pos = posicao_;
    for (;;) {
      const ssize_t n = ::pread(fd_, bloco.get(), kBloco, static_cast<off_t>(pos));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int erro = errno;
        std::fclose(leitor_);
        leitor_ = nullptr;
        return Falhar(2220, 1, Formatar("Erro na leitura do arquivo %s\n%s", nome, TextoErroSistema(erro)));
      }
      if (n == 0) break;
      md5.Add(bloco.get(), static_cast<std::size_t>(n));
      pos += static_cast<uint64_t>(n);
    }
    digesto = md5.FinishHex();
    GravarLog(3, "   Fechando arquivo[%d]\n", fd_);
  }
  // The medium's descriptor is done with; the engine keeps its own reader.
  FecharMidia();
  if (std::memcmp(digesto.data(), h + medium::kDigestoArquivo.offset, 32) != 0) {
    std::fclose(leitor_);
    leitor_ = nullptr;
    return Falhar(2221, 1, Formatar("Erro na assinatura do arquivo %s", nome));
  }
  return 0;
}

int32_t Descompactacao::PassosDoArquivo() {
  Estado& e = Biblioteca();
  const char* nome = nome_;
  e.nomesColetados.clear();
  e.membroDesejado = Vazio(nomeNaMidia_) ? std::string() : std::string(nomeNaMidia_);
  e.nomeAchado.clear();
  const bool querMembro = !e.membroDesejado.empty();

  engine::Arquivo zip;
  FILE* leitor = leitor_;
  leitor_ = nullptr;
  int codigo = zip.Abrir(leitor, posicao_, tamanhoArquivo_ - posicao_, e.senha);
  auto falhaTeste = [&](int c) {
    return Falhar(2226, 1,
                  Formatar("Erro na verifica\xE7\xE3"
                           "o de %s !\nErro: %d - %s",
                           nome, c, engine::TextoCodigo(c).c_str()));
  };
  if (codigo > 1) return falhaTeste(codigo);
  const auto& membros = zip.Membros();
  if (const int32_t r = VerificarMembros(membros); r != 0) return r;

  // The wanted member matches by its whole stored name or by its base name
  // (one member at most: names that collide were refused above).
  long achado = -1;
  if (querMembro) {
    for (std::size_t i = 0; i < membros.size(); ++i) {
      if (membros[i].nome == e.membroDesejado || NomeBase(membros[i].nome) == e.membroDesejado) {
        achado = static_cast<long>(i);
      }
    }
  }
  // The size protocol counts in 32 bits: a larger member is refused before
  // it is read.
  if (achado >= 0 && destino_ == nullptr && membros[static_cast<std::size_t>(achado)].tamanho >= INT32_MAX) {
    return FalharExtracao(engine::kMemoriaNaMemoria);
  }
  // The member goes straight to the caller's area while it is tested, when
  // it fits there, or to the caller's destination.
  if (achado >= 0 && destino_ != nullptr) {
    codigo = destino_->Comecar(membros[static_cast<std::size_t>(achado)].tamanho);
    if (codigo > 1) return FalharExtracao(codigo);
  }
  bool capturar = false;
  if (achado >= 0 && destino_ == nullptr && areaDestino_ != nullptr && tamDestino_ != nullptr) {
    const uint64_t tamanho = membros[static_cast<std::size_t>(achado)].tamanho;
    capturar =
        tamanho > 0 && tamanho<INT32_MAX&& * tamDestino_> 0 && static_cast<uint64_t>(*tamDestino_) >= tamanho + 1;
  }
  // Extraction to a folder runs alongside the test, into temporary files
  // that reach their names only after every check has passed.
  std::optional<engine::ExtracaoPasta> pasta;
  if (!querMembro && dirExtracao_ != nullptr) {
    pasta.emplace(dirExtracao_);
    uint64_t total = 0;
    for (const auto& m : membros) total = m.tamanho > UINT64_MAX - total ? UINT64_MAX : total + m.tamanho;
    codigo = pasta->Reservar(total);
    if (codigo > 1) {
      return Falhar(2227, 1,
                    Formatar("Erro no arquivo %s !\nErro: %d - %s", nome, codigo, engine::TextoCodigo(codigo).c_str()));
    }
  }

  // Test pass.
  bool capturado = false;
  for (std::size_t i = 0; i < membros.size(); ++i) {
    if (static_cast<int>(e.nomesColetados.size()) < kMaxNomesColetados) e.nomesColetados.push_back(membros[i].nome);
    const bool captura = capturar && static_cast<long>(i) == achado;
    DestinoMembro* const destino = static_cast<long>(i) == achado ? destino_ : nullptr;
    uint64_t escrito = 0;
    if (pasta) pasta->Comecar(membros[i]);
    codigo = zip.Ler(i, [&](const unsigned char* dados, std::size_t n) {
      if (pasta) pasta->Escrever(dados, n);
      if (destino != nullptr) destino->Escrever(dados, n);
      if (captura) {
        std::memcpy(areaDestino_ + escrito, dados, n);
        escrito += n;
      }
    });
    if (codigo > 1) return falhaTeste(codigo);
    if (pasta) pasta->Terminar();
    if (captura) capturado = true;
  }
  if (achado >= 0) e.nomeAchado = membros[static_cast<std::size_t>(achado)].nome;

  // From here on the caller's area shows the parameters in plain.
  std::string plana;
  if (tamanhoParametros_ > 0) {
    plana.resize(static_cast<std::size_t>(tamanhoParametros_));
    Decripto(reinterpret_cast<unsigned char*>(e.area), reinterpret_cast<unsigned char*>(plana.data()), plana.size());
    std::memcpy(e.area, plana.data(), plana.size());
  }
  if (VerificarAreaParametros(plana) != 0) return 1;

  // List pass.
  PreencherTabela(membros);

  if (querMembro)
    return ExtrairParaMemoria(achado >= 0 ? &membros[static_cast<std::size_t>(achado)] : nullptr, capturado);
  if (pasta) {
    codigo = pasta->Confirmar();
    if (codigo > 1) {
      return Falhar(2227, 1,
                    Formatar("Erro no arquivo %s !\nErro: %d - %s", nome, codigo, engine::TextoCodigo(codigo).c_str()));
    }
  }
  return 0;
}

// What every entry point refuses before it checks or extracts a member: a
// link (its target text is no file of the medium), two members that one name
// reaches (a check would pass on one while extraction delivered the other),
// and, for a lent table, a member larger than its record expects (it is not
// read at all).
int32_t Descompactacao::VerificarMembros(const std::vector<engine::Membro>& membros) {
  std::unordered_set<std::string> nomes;
  for (const auto& membro : membros) {
    if (membro.ligacao) {
      return Falhar(2243, 1,
                    Formatar("Arquivo %s possui o link simb\xF3"
                             "lico %s, que n\xE3"
                             "o \xE9"
                             " aceito!",
                             nome_, membro.nome.c_str()));
    }
    if (membro.pasta) continue;
    const std::size_t corte = membro.nome.find_last_of("/\\:");
    const std::string base = corte == std::string::npos ? membro.nome : membro.nome.substr(corte + 1);
    if (!base.empty() && !nomes.insert(base).second) {
      return Falhar(2242, 1, Formatar("Arquivo %s possui mais de um arquivo de nome %s!", nome_, base.c_str()));
    }
  }
  for (const auto& membro : membros) {
    ArquivosEntrada* reg = RegistroDoMembro(Biblioteca().tabela, membro.nome);
    if (reg == nullptr) continue;
    if (reg->tamanhoEsperado < 0 || membro.tamanho > static_cast<uint64_t>(reg->tamanhoEsperado)) {
      if (membro.tamanho <= INT32_MAX) reg->tamanhoNoZip = static_cast<int32_t>(membro.tamanho);
      return Falhar(2236, 0,
                    Formatar("Arquivo %s com tamanho original %d e no ZIP tem %llu bytes!", NomeRegistro(*reg).c_str(),
                             reg->tamanhoEsperado, static_cast<unsigned long long>(membro.tamanho)));
    }
  }
  return 0;
}

int32_t Descompactacao::VerificarAreaParametros(const std::string& plana) {
  Estado& e = Biblioteca();
  const std::size_t cr = plana.find('\r');
  if (cr == std::string::npos)
    return Falhar(2231, 0,
                  "\xC1"
                  "rea de par\xE2"
                  "metros incorreta!");
  // Read as a C text: a NUL before the CR ends it too.
  std::string texto = plana.substr(0, cr);
  texto.resize(std::strlen(texto.c_str()));

  Tokens tokens(texto);
  int lidas = 0;
  int achadas = 0;
  std::optional<std::string> caminho = tokens.Proximo(",");
  while (caminho && lidas < kMaxEntradasParametros) {
    const std::optional<std::string> extensao = tokens.Proximo(",");
    tokens.Proximo(";");
    std::string base = caminho->substr(0, 999);
    const std::size_t doisPontos = base.find_last_of(':');
    if (doisPontos != std::string::npos) base.erase(0, doisPontos + 1);
    for (char& c : base) {
      if (c == '/') c = '\\';
    }
    const std::size_t barra = base.find_last_of('\\');
    if (barra != std::string::npos) base.erase(0, barra + 1);
    for (const std::string& coletado : e.nomesColetados) {
      if (coletado.find(base) != std::string::npos) {
        ++achadas;
        break;
      }
    }
    if (!extensao)
      return Falhar(2232, 0,
                    Formatar("Faltou a extens\xE3"
                             "o para o arquivo %s!",
                             base.c_str()));
    ++lidas;
    caminho = tokens.Proximo(",");
  }
  if (lidas != achadas) {
    return Falhar(2233, 0,
                  Formatar("Inconsist\xEA"
                           "ncia nos arquivos dos par\xE2"
                           "metros com os arquivos do ZIP %s (%d x %d)!",
                           nome_, lidas, static_cast<int>(e.nomesColetados.size())));
  }
  return 0;
}

void Descompactacao::PreencherTabela(const std::vector<engine::Membro>& membros) {
  for (const auto& membro : membros) {
    // Members larger than their record were refused before the test pass, so
    // the size fits the record.
    ArquivosEntrada* reg = RegistroDoMembro(Biblioteca().tabela, membro.nome);
    if (reg == nullptr) continue;
    reg->tamanhoNoZip = static_cast<int32_t>(membro.tamanho);
    if (static_cast<int64_t>(reg->tamanhoEsperado) == static_cast<int64_t>(membro.tamanho)) reg->encontrado = 1;
  }
}

int32_t Descompactacao::ExtrairParaMemoria(const engine::Membro* membro, bool capturado) {
  if (membro == nullptr) return FalharExtracao(engine::kNaoAchouArquivos);
  if (destino_ != nullptr) {
    if (membro->tamanho == 0)
      return Falhar(2204, 1,
                    Formatar("N\xE3"
                             "o conseguiu descompactar %s",
                             nomeNaMidia_));
    return 0;
  }
  // Sizes beyond the 32 bits of the size protocol were refused before the test pass.
  const auto tamanho = static_cast<int32_t>(membro->tamanho);

  if (areaDestino_ == nullptr) {
    if (tamDestino_ != nullptr) *tamDestino_ = tamanho;
    return 0;
  }
  if (tamanho == 0)
    return Falhar(2204, 1,
                  Formatar("N\xE3"
                           "o conseguiu descompactar %s",
                           nomeNaMidia_));
  if (tamDestino_ == nullptr) {
    return Falhar(2235, 1,
                  Formatar("N\xE3"
                           "o foi definido tamanho da \xE1"
                           "rea para o arquivo %s",
                           nomeNaMidia_));
  }
  const int32_t capacidade = *tamDestino_;
  *tamDestino_ = tamanho + 1;
  if (capacidade < tamanho + 1 || !capturado) {
    return Falhar(2234, 1,
                  Formatar("\xC1"
                           "rea insuficiente para o arquivo %s",
                           nomeNaMidia_));
  }
  areaDestino_[tamanho] = '\0';
  return 0;
}

}  // namespace

int32_t Descompacta(char* NomeArquivo, char* DirExtracao, char* TipoClasse, char* Documento, char* ChaveSeguranca,
                    char* SenhaMidia, int32_t TamEnvelope, char** PtrAreaParametros, int32_t* TamAreaParametros,
                    char* NomeArquivoNaMidia, char* AreaDestino, int32_t* TamDestino, char* Info, char* Versao,
                    int32_t NivelLog, char* MsgErro, DestinoMembro* destino) {
  DefinirNivelLog(NivelLog);
  GravarLog(3, "DescompactaMidiaHovEx(%s, %s, %s, %s, %x, %x, %d, %x, %x, %x, %x, %x, %x, %x, %d, %x)\n",
            Texto(NomeArquivo), Texto(DirExtracao), Texto(TipoClasse), Texto(Documento), Endereco(ChaveSeguranca),
            Endereco(SenhaMidia), TamEnvelope, Endereco(PtrAreaParametros), Endereco(TamAreaParametros),
            Endereco(NomeArquivoNaMidia), Endereco(AreaDestino), Endereco(TamDestino), Endereco(Info), Endereco(Versao),
            NivelLog, Endereco(MsgErro));
  if (MsgErro != nullptr) MsgErro[0] = '\0';
  int32_t resultado = 1;
  try {
    Descompactacao chamada(NomeArquivo, DirExtracao, TipoClasse, Documento, ChaveSeguranca, SenhaMidia, TamEnvelope,
                           PtrAreaParametros, TamAreaParametros, NomeArquivoNaMidia, AreaDestino, TamDestino, Info,
                           Versao, MsgErro, destino);
    resultado = chamada.Executar();
  } catch (...) {
    const std::string mensagem = Formatar(
        "Deu erro de aloca\xE7\xE3"
        "o de mem\xF3"
        "ria\n%s",
        TextoErroSistema(ENOMEM));
    CopiarMensagem(MsgErro, mensagem);
    GravarLog(1, "E#C2222: %s\n", mensagem.c_str());
    resultado = 1;
  }
  GravarLog(3, "  FreeUpMemory()\n");
  return resultado;
}

}  // namespace lumadex

using namespace lumadex;

extern "C" LUMADEX_API int32_t DescompactaMidiaHovEx(char* NomeArquivo, char* DirExtracao, char* TipoClasse,
                                                     char* Documento, char* ChaveSeguranca, char* SenhaMidia,
                                                     int32_t TamEnvelope, char** PtrAreaParametros,
                                                     int32_t* TamAreaParametros, char* NomeArquivoNaMidia,
                                                     char* AreaDestino, int32_t* TamDestino, char* Info, char* Versao,
                                                     int32_t NivelLog, char* MsgErro) {
  std::lock_guard<std::mutex> trava(TravaMidias());
  return Descompacta(NomeArquivo, DirExtracao, TipoClasse, Documento, ChaveSeguranca, SenhaMidia, TamEnvelope,
                     PtrAreaParametros, TamAreaParametros, NomeArquivoNaMidia, AreaDestino, TamDestino, Info, Versao,
                     NivelLog, MsgErro);
}

extern "C" LUMADEX_API int32_t TestaMidiaHov(char* NomeArquivo, char* TipoClasse, char* Documento,
                                             ArquivosEntrada* Arquivos, int32_t NivelLog, char* MsgErro) {
  std::lock_guard<std::mutex> trava(TravaMidias());
  DefinirNivelLog(NivelLog);
  GravarLog(3, "TestaMidiaHov(%s, %s, %x, %d, %x)\n", Texto(NomeArquivo), Texto(Documento), Endereco(Arquivos),
            NivelLog, Endereco(MsgErro));
  Estado& e = Biblioteca();
  e.tabela = Arquivos;
  const int32_t resultado = Descompacta(NomeArquivo, nullptr, TipoClasse, Documento, nullptr, nullptr, 0, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, NivelLog, MsgErro);
  e.tabela = nullptr;
  if (resultado != 0) return resultado;

  // Every failure says why: the message is that of the first record that
  // failed, or tells that none was given.
  std::string mensagem;
  int conferidos = 0;
  for (int i = 0; Arquivos != nullptr && i < kMaxRegistros; ++i) {
    const ArquivosEntrada& reg = Arquivos[i];
    const std::string nome = NomeRegistro(reg);
    if (nome.empty()) break;
    if (reg.encontrado != 0) {
      ++conferidos;
    } else {
      const std::string linha = Formatar("Arquivo %s com tamanho original %d e no ZIP tem %d bytes!", nome.c_str(),
                                         reg.tamanhoEsperado, reg.tamanhoNoZip);
      GravarLog(0, "E#C2236: %s\n", linha.c_str());
      if (mensagem.empty()) mensagem = linha;
    }
  }
  if (mensagem.empty() && conferidos == 0) {
    mensagem = Formatar("Nenhum arquivo foi informado para conferir em %s!", NomeArquivo);
    GravarLog(0, "E#C2244: %s\n", mensagem.c_str());
  }
  CopiarMensagem(MsgErro, mensagem);
  return mensagem.empty() ? 0 : 1;
}
