#pragma once
// One call of the main media export, written as its steps, and the
// library-wide state that its calls share. The call reads the parts of the
// medium in front of its archive (medium_parts.cpp), then runs the
// archive's passes (medium_archive_passes.cpp); medium_reader.cpp puts the
// steps in their order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_engine.h"
#include "interfaces/lumadex.h"
#include "lumadex_internal.h"
#include "medium_format/medium_format.h"
#include "medium_reader.h"

namespace lumadex::leitura {

inline constexpr int kMaxRegistros = 100;  // records of a lent table, at most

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
Estado& Biblioteca();

inline bool Vazio(const char* s) { return s == nullptr || s[0] == '\0'; }

// A table record's name as a text (the field need not hold a NUL).
inline std::string NomeRegistro(const ArquivosEntrada& reg) {
  return std::string(reg.nome, strnlen(reg.nome, sizeof reg.nome));
}

// The `tamanho` bytes at `origem` without leading blanks and NULs and
// without trailing blanks.
std::string Aparado(const char* origem, std::size_t tamanho);
// A header field, so trimmed.
std::string AparadoCampo(const unsigned char* cabecalho, medium::Campo campo);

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
  // The steps of a call, in their order; each answers 0 to go on, or the
  // call's result after a failure.
  // The parts in front of the archive (medium_parts.cpp).
  int32_t AbrirMidia();
  int32_t LerEnvelope(unsigned char* envelope);
  int32_t LerCabecalho(const unsigned char* envelope, unsigned char* h);
  int32_t ConferirIdentificacao(const unsigned char* h);
  int32_t LerAreaParametros(const unsigned char* h);
  int32_t ConferirComprovante(const unsigned char* h);
  int32_t ConferirArquivoCompactado(const unsigned char* h);
  std::string Incompleto() const;
  // The archive's passes (medium_archive_passes.cpp).
  int32_t PassosDoArquivo();
  int32_t AbrirArquivo(engine::Arquivo& zip);
  int32_t VerificarMembros(const std::vector<engine::Membro>& membros);
  long AcharMembro(const std::vector<engine::Membro>& membros) const;
  int32_t PrepararMembro(const std::vector<engine::Membro>& membros);
  int32_t PrepararPasta(const std::vector<engine::Membro>& membros, engine::ExtracaoPasta& pasta);
  int32_t Testar(engine::Arquivo& zip, engine::ExtracaoPasta* pasta);
  int32_t AbrirAreaParametros();
  int32_t VerificarAreaParametros(const std::string& plana);
  void PreencherTabela(const std::vector<engine::Membro>& membros);
  int32_t ExtrairParaMemoria(const engine::Membro* membro);
  int32_t ResultadoPasta(int codigo);
  int32_t FalharTeste(int codigo);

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
  // The wanted member: its index among the archive's members (-1: none),
  // whether it goes to the caller's area while tested, and whether it went.
  long achado_ = -1;
  bool capturar_ = false;
  bool capturado_ = false;
};

}  // namespace lumadex::leitura
