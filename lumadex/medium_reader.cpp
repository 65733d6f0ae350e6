// The main media export: reads a transmission medium front to back, checks
// it step by step, then tests, lists and extracts its archive; and the
// pieces of the reader that the media exports share.
#include "medium_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "interfaces/lumadex.h"
#include "lumadex_internal.h"
#include "medium_call.h"
#include "medium_format/medium_format.h"

namespace lumadex {

std::string Formatar(const char* formato, ...) {
  // A first vsnprintf with no buffer measures the text; the va_copy is needed because a va_list
  // cannot be reused once vsnprintf has consumed it.
  va_list args;
  va_start(args, formato);
  va_list copia;
  va_copy(copia, args);
  const int n = std::vsnprintf(nullptr, 0, formato, copia);
  va_end(copia);
  std::string texto;
  // A length of 0 or a formatting error gives an empty string.
  if (n > 0) {
    // One more byte makes room for vsnprintf's NUL, which the next resize then drops.
    texto.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(texto.data(), texto.size(), formato, args);
    texto.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return texto;
}

void CopiarMensagem(char* msgErro, const std::string& texto) {
  if (msgErro == nullptr) return;
  // For example, a 400-byte text is cut to 299 bytes plus the NUL.
  const std::size_t n = std::min(texto.size(), kLimiteMsgErro - 1);
  std::memcpy(msgErro, texto.data(), n);
  msgErro[n] = '\0';
}

// The pointer is truncated to unsigned to match the traces' "%x"; on 64-bit builds its upper bits
// are dropped.
unsigned Endereco(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

std::mutex& TravaMidias() {
  static std::mutex* trava = new std::mutex;  // never destroyed: exports may run until the process ends
  return *trava;
}

void Decripto(const unsigned char* origem, unsigned char* destino, std::size_t tamanho) {
  GravarLog(9, "  Decripto(%x, %x, %d)\n", Endereco(origem), Endereco(destino), static_cast<int>(tamanho));
  medium::Descramble(origem, destino, tamanho);
}

namespace leitura {

// Allocated once and never freed; the password, the parameter area, the areas given up and the
// lent table persist from one export call to the next.
Estado& Biblioteca() {
  static Estado* estado = new Estado;
  return *estado;
}

// The steps run in file order because each one reads the next part through fd_ and advances
// posicao_; the first non-zero code ends the call.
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
    // Each trimmed field is at most 2 bytes, so the text needs at most 2+1+2+1+2 plus the NUL,
    // which is 9 bytes of the caller's buffer.
    const std::string texto = AparadoCampo(h, medium::kVersao1) + "." + AparadoCampo(h, medium::kVersao2) + "." +
                              AparadoCampo(h, medium::kVersao3);
    std::memcpy(versao_, texto.c_str(), texto.size() + 1);
  }
  if (info_ != nullptr) {
    // The 512 raw bytes are copied with their padding, plus a NUL, so the caller needs 513 bytes;
    // with Info the call stops here and the archive is neither checked nor read.
    std::memcpy(info_, h + medium::kInfoAdicionais.offset, medium::kInfoAdicionais.tamanho);
    info_[medium::kInfoAdicionais.tamanho] = '\0';
    FecharMidia();
    return 0;
  }

  if (int32_t r = ConferirArquivoCompactado(h)) return r;
  return PassosDoArquivo();
}

}  // namespace leitura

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
  // The message is cleared first, so a successful call leaves an empty text.
  if (MsgErro != nullptr) MsgErro[0] = '\0';
  int32_t resultado = 1;
  try {
    leitura::Descompactacao chamada(NomeArquivo, DirExtracao, TipoClasse, Documento, ChaveSeguranca, SenhaMidia,
                                    TamEnvelope, PtrAreaParametros, TamAreaParametros, NomeArquivoNaMidia, AreaDestino,
                                    TamDestino, Info, Versao, MsgErro, destino);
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
  // The lock is held for the whole call, because the call reads and writes the library-wide state.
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
  leitura::Estado& e = leitura::Biblioteca();
  // The table is lent through the shared state only for the length of the call, so that the
  // archive step can mark its records; it is cleared again before the records are examined.
  e.tabela = Arquivos;
  // There is no directory, member name, Info or Versao, so the call goes on to check the archive;
  // it does not extract anything.
  const int32_t resultado = Descompacta(NomeArquivo, nullptr, TipoClasse, Documento, nullptr, nullptr, 0, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, NivelLog, MsgErro);
  e.tabela = nullptr;
  if (resultado != 0) return resultado;

  // Every failure says why: the message is that of the first record that
  // failed, or tells that none was given.
  std::string mensagem;
  int conferidos = 0;
  // The scan stops at kMaxRegistros records or at the first record with an empty name.
  for (int i = 0; Arquivos != nullptr && i < leitura::kMaxRegistros; ++i) {
    const ArquivosEntrada& reg = Arquivos[i];
    const std::string nome = leitura::NomeRegistro(reg);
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
  // A table with no usable records is itself a failure, so a success always means that at least
  // one record was found.
  if (mensagem.empty() && conferidos == 0) {
    mensagem = Formatar("Nenhum arquivo foi informado para conferir em %s!", NomeArquivo);
    GravarLog(0, "E#C2244: %s\n", mensagem.c_str());
  }
  CopiarMensagem(MsgErro, mensagem);
  return mensagem.empty() ? 0 : 1;
}
