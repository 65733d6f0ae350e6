// The archive's passes of a call: its members checked, the test pass that
// reads each member once (the wanted one streamed to where it goes, every
// one to the extraction folder), the parameter area checked against the
// members, the list pass over a lent table, and the delivery of the wanted
// member or of the folder.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "medium_call.h"

namespace lumadex::leitura {

namespace {

constexpr int kMaxNomesColetados = 2000;
constexpr int kMaxEntradasParametros = 100;

// The part of a name after its last "/" or "\".
std::string NomeBase(const std::string& nome) {
  const std::size_t corte = nome.find_last_of("/\\");
  return corte == std::string::npos ? nome : nome.substr(corte + 1);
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

}  // namespace

// The archive's steps: opened and checked, the test pass, the parameters,
// the list pass, then the wanted member or the folder delivered.
int32_t Descompactacao::PassosDoArquivo() {
  Estado& e = Biblioteca();
  e.nomesColetados.clear();
  e.membroDesejado = Vazio(nomeNaMidia_) ? std::string() : std::string(nomeNaMidia_);
  e.nomeAchado.clear();
  const bool querMembro = !e.membroDesejado.empty();

  engine::Arquivo zip;
  if (int32_t r = AbrirArquivo(zip)) return r;
  const auto& membros = zip.Membros();
  if (int32_t r = VerificarMembros(membros)) return r;
  if (querMembro) achado_ = AcharMembro(membros);
  if (int32_t r = PrepararMembro(membros)) return r;
  // Extraction to a folder runs alongside the test, into temporary files
  // that reach their names only after every check has passed.
  std::optional<engine::ExtracaoPasta> pasta;
  if (!querMembro && dirExtracao_ != nullptr) {
    if (int32_t r = PrepararPasta(membros, pasta.emplace(dirExtracao_))) return r;
  }
  if (int32_t r = Testar(zip, pasta ? &*pasta : nullptr)) return r;
  if (int32_t r = AbrirAreaParametros()) return r;
  PreencherTabela(membros);

  if (querMembro) return ExtrairParaMemoria(achado_ >= 0 ? &membros[static_cast<std::size_t>(achado_)] : nullptr);
  return pasta ? ResultadoPasta(pasta->Confirmar()) : 0;
}

int32_t Descompactacao::FalharTeste(int codigo) {
  return Falhar(2226, 1,
                Formatar("Erro na verifica\xE7\xE3"
                         "o de %s !\nErro: %d - %s",
                         nome_, codigo, engine::TextoCodigo(codigo).c_str()));
}

int32_t Descompactacao::ResultadoPasta(int codigo) {
  if (codigo <= 1) return 0;
  return Falhar(2227, 1,
                Formatar("Erro no arquivo %s !\nErro: %d - %s", nome_, codigo, engine::TextoCodigo(codigo).c_str()));
}

// The engine takes over the reader of the archive part.
int32_t Descompactacao::AbrirArquivo(engine::Arquivo& zip) {
  FILE* leitor = leitor_;
  leitor_ = nullptr;
  const int codigo = zip.Abrir(leitor, posicao_, tamanhoArquivo_ - posicao_, Biblioteca().senha);
  return codigo > 1 ? FalharTeste(codigo) : 0;
}

// The wanted member matches by its whole stored name or by its base name
// (one member at most: names that collide were refused before); -1 when
// none does.
long Descompactacao::AcharMembro(const std::vector<engine::Membro>& membros) const {
  const std::string& desejado = Biblioteca().membroDesejado;
  long achado = -1;
  for (std::size_t i = 0; i < membros.size(); ++i) {
    if (membros[i].nome == desejado || NomeBase(membros[i].nome) == desejado) achado = static_cast<long>(i);
  }
  return achado;
}

// The wanted member goes straight to the caller's destination while it is
// tested, or to the caller's area when it fits there.
int32_t Descompactacao::PrepararMembro(const std::vector<engine::Membro>& membros) {
  if (achado_ < 0) return 0;
  const uint64_t tamanho = membros[static_cast<std::size_t>(achado_)].tamanho;
  if (destino_ != nullptr) {
    const int codigo = destino_->Comecar(tamanho);
    return codigo > 1 ? FalharExtracao(codigo) : 0;
  }
  // The size protocol counts in 32 bits: a larger member is refused before
  // it is read.
  if (tamanho >= INT32_MAX) return FalharExtracao(engine::kMemoriaNaMemoria);
  capturar_ = areaDestino_ != nullptr && tamDestino_ != nullptr && tamanho > 0 && *tamDestino_ > 0 &&
              static_cast<uint64_t>(*tamDestino_) >= tamanho + 1;
  return 0;
}

// The members must fit in the folder before any is written.
int32_t Descompactacao::PrepararPasta(const std::vector<engine::Membro>& membros, engine::ExtracaoPasta& pasta) {
  uint64_t total = 0;
  for (const auto& m : membros) total = m.tamanho > UINT64_MAX - total ? UINT64_MAX : total + m.tamanho;
  return ResultadoPasta(pasta.Reservar(total));
}

// The test pass: every member read whole and checked, and its name
// collected; each one written to the folder, the wanted one also to where
// it goes.
int32_t Descompactacao::Testar(engine::Arquivo& zip, engine::ExtracaoPasta* pasta) {
  Estado& e = Biblioteca();
  const auto& membros = zip.Membros();
  for (std::size_t i = 0; i < membros.size(); ++i) {
    if (static_cast<int>(e.nomesColetados.size()) < kMaxNomesColetados) e.nomesColetados.push_back(membros[i].nome);
    const bool desejado = static_cast<long>(i) == achado_;
    const bool captura = capturar_ && desejado;
    DestinoMembro* const destino = desejado ? destino_ : nullptr;
    uint64_t escrito = 0;
    if (pasta) pasta->Comecar(membros[i]);
    const int codigo = zip.Ler(i, [&](const unsigned char* dados, std::size_t n) {
      if (pasta) pasta->Escrever(dados, n);
      if (destino != nullptr) destino->Escrever(dados, n);
      if (captura) {
        std::memcpy(areaDestino_ + escrito, dados, n);
        escrito += n;
      }
    });
    if (codigo > 1) return FalharTeste(codigo);
    if (pasta) pasta->Terminar();
    if (captura) capturado_ = true;
  }
  if (achado_ >= 0) e.nomeAchado = membros[static_cast<std::size_t>(achado_)].nome;
  return 0;
}

// From here on the caller's area shows the parameters in plain; they must
// name the archive's files.
int32_t Descompactacao::AbrirAreaParametros() {
  Estado& e = Biblioteca();
  std::string plana;
  if (tamanhoParametros_ > 0) {
    plana.resize(static_cast<std::size_t>(tamanhoParametros_));
    Decripto(reinterpret_cast<unsigned char*>(e.area), reinterpret_cast<unsigned char*>(plana.data()), plana.size());
    std::memcpy(e.area, plana.data(), plana.size());
  }
  return VerificarAreaParametros(plana);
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

// The list pass: a lent table's records get the sizes in the archive.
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

int32_t Descompactacao::ExtrairParaMemoria(const engine::Membro* membro) {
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
  if (capacidade < tamanho + 1 || !capturado_) {
    return Falhar(2234, 1,
                  Formatar("\xC1"
                           "rea insuficiente para o arquivo %s",
                           nomeNaMidia_));
  }
  areaDestino_[tamanho] = '\0';
  return 0;
}

}  // namespace lumadex::leitura
