// The parts of a medium in front of its archive, read and checked in their
// order: the file, the envelope, the header with its password, the
// identification, the parameter area, the receipt, and the archive's digest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/full_io.h"
#include "medium_call.h"

namespace lumadex::leitura {

// The buffer is tamanho plus one zero bytes, so whatever EliminarBrancos leaves in it ends in a
// NUL; the string is then cut to the length before its first NUL.
std::string Aparado(const char* origem, std::size_t tamanho) {
  std::string destino(tamanho + 1, '\0');
  EliminarBrancos(origem, static_cast<int>(tamanho), destino.data());
  destino.resize(std::strlen(destino.c_str()));
  return destino;
}

// Aparado over one header field at its offset and width; kClasse, for example, covers header bytes
// 2..13.
std::string AparadoCampo(const unsigned char* cabecalho, medium::Campo campo) {
  return Aparado(reinterpret_cast<const char*>(cabecalho) + campo.offset, campo.tamanho);
}

namespace {

// The password field with its trailing blanks cut (a field of blanks only
// stays whole), kept as a C text: a generator that pads the field with NULs
// gives the password before the first of them.
std::string SenhaDoCampo(const unsigned char* cabecalho) {
  std::string senha(reinterpret_cast<const char*>(cabecalho) + medium::kSenha.offset, medium::kSenha.tamanho);
  // Only trailing spaces are cut: "abc" followed by 17 blanks gives "abc", while a field of 20
  // blanks gives npos and stays whole.
  const std::size_t fim = senha.find_last_not_of(' ');
  if (fim != std::string::npos) senha.resize(fim + 1);
  // strnlen stops at the first NUL, so a field holding "ab", a NUL and "cd" gives "ab".
  senha.resize(strnlen(senha.c_str(), senha.size()));
  return senha;
}

// A null pointer counts as blank, so a caller that passes no password is treated like one that
// passes only spaces.
bool SoBrancos(const char* s) { return s == nullptr || Aparado(s, std::strlen(s)).empty(); }

}  // namespace

// stat runs before open so that a missing file (2206) is told apart from any other stat failure
// (2207).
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
  // fstat checks the object actually opened: a directory is reported as EISDIR and any other
  // non-regular file, such as a FIFO or device, as EINVAL, both under code 2208.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int erro = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return Falhar(2208, 1, Formatar("Erro ao tentar abrir o arquivo %s.\n%s", nome, TextoErroSistema(erro)));
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // This size bounds every length read from the header later, so a parameter area or receipt
  // larger than what is left of the file is refused before any allocation.
  tamanhoArquivo_ = static_cast<uint64_t>(st.st_size);
  GravarLog(3, "   Abriu arquivo[%d]: %s\n", fd_, nome);
  return 0;
}

int32_t Descompactacao::LerEnvelope(unsigned char* envelope) {
  // tamEnvelope_ 0 means the medium has no envelope; any other value but 1572 is refused as a
  // version mismatch.
  if (tamEnvelope_ != 0 && tamEnvelope_ != static_cast<int32_t>(medium::kTamanhoEnvelope)) {
    return Falhar(2203, 1,
                  Formatar("Problemas de vers\xE3"
                           "o da DLL %s.\nDiferen\xE7"
                           "as no tamanho do envelope (%d x %d)!",
                           "Lumadex", tamEnvelope_, static_cast<int>(medium::kTamanhoEnvelope)));
  }
  comEnvelope_ = tamEnvelope_ != 0;
  if (!comEnvelope_) return 0;

  // A negative count is a read error; a count below 1572 means the file ended inside the envelope.
  const long long n = tessivar::ReadFull(fd_, envelope, medium::kTamanhoEnvelope);
  if (n < 0) {
    return Falhar(2209, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome_, TextoErroSistema(errno)));
  }
  if (n < static_cast<long long>(medium::kTamanhoEnvelope)) {
    return Falhar(2210, 1, Formatar("Envelope incompleto no arquivo %s", nome_));
  }
  // The envelope's plain copy of the header supplies the password and the parameter-area size
  // before the header itself is read; the password goes into the library-wide state.
  const unsigned char* copia = envelope + medium::kEnvelopeCopiaCabecalho;
  Biblioteca().senha = SenhaDoCampo(copia);
  tamanhoParametros_ =
      medium::LerNumeroCampo(copia + medium::kTamanhoParametros.offset, medium::kTamanhoParametros.tamanho);
  return 0;
}

int32_t Descompactacao::LerCabecalho(const unsigned char* envelope, unsigned char* h) {
  const char* nome = nome_;
  // The header is read from the file even when an envelope is present, so that the descriptor
  // moves past it to the parameter area.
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
  // The offset of the parameter area: 1572 + 895 = 2467 with an envelope, 895 without.
  posicao_ = (comEnvelope_ ? medium::kTamanhoEnvelope : 0) + medium::kTamanhoCabecalho;

  // The envelope carries its own plain copy of the header.
  if (comEnvelope_) {
    // With an envelope the bytes just read are replaced by the envelope's plain copy, so on this
    // path there is no descrambling and no CRC check.
    std::memcpy(h, envelope + medium::kEnvelopeCopiaCabecalho, medium::kTamanhoCabecalho);
    return 0;
  }

  // Bytes 91..894, which is 804 bytes, are descrambled into a temporary buffer and copied back, so
  // that h then holds the whole plain header.
  unsigned char plano[medium::kTamanhoCabecalho - medium::kInicioEmbaralhado];
  Decripto(h + medium::kInicioEmbaralhado, plano, sizeof plano);
  std::memcpy(h + medium::kInicioEmbaralhado, plano, sizeof plano);
  const std::string verificacao = medium::TextoVerificacao(h);
  // The computed check text is compared with the 8 stored bytes at offset 887.
  if (std::memcmp(verificacao.data(), h + medium::kVerificacao.offset, medium::kVerificacao.tamanho) != 0) {
    return Falhar(2228, 1,
                  Formatar("Cabe\xE7"
                           "alho com erro de CRC no arquivo %s",
                           nome));
  }

  Estado& e = Biblioteca();
  e.senha = SenhaDoCampo(h);
  // The password is checked only when the call extracts something, that is, when a directory or a
  // member name was given.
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
      // A medium without a password is refused if the caller supplied a non-blank one.
      return Falhar(2241, 1,
                    "Senha da m\xED"
                    "dia \xE9"
                    " inv\xE1"
                    "lida");
    }
  }
  // This line is reached only without an envelope; with one, the size was already taken from the
  // envelope's copy.
  tamanhoParametros_ =
      medium::LerNumeroCampo(h + medium::kTamanhoParametros.offset, medium::kTamanhoParametros.tamanho);
  return 0;
}

int32_t Descompactacao::ConferirIdentificacao(const unsigned char* h) {
  const char* nome = nome_;
  // Each filter applies only when the caller gave it, and it requires exact equality with the
  // field after Aparado.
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

// This message is shared by short parameter-area and receipt reads.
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
  // An example: a file of 10000 bytes with posicao_ at 895 leaves 9105 bytes, so p = 9106 or a
  // negative p is refused.
  const bool areaCabe = p >= 0 && static_cast<uint64_t>(p) <= tamanhoArquivo_ - posicao_;
  if (ptrArea_ != nullptr) {
    // A caller that asks for the area must also give a place for its size, or nothing is read.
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
    // With no caller pointer, the previous call's area is simply freed.
    std::free(e.area);
  }
  // One extra byte holds a NUL, so the area also reads as C text; with p = 0 a single byte is
  // allocated.
  e.area = static_cast<char*>(std::malloc(static_cast<std::size_t>(p) + 1));
  if (e.area == nullptr) {
    return Falhar(2213, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome, TextoErroSistema(ENOMEM)));
  }
  e.area[p] = '\0';
  // The caller's pointer is set before the read, so after a later failure it still names the
  // library's current block.
  if (ptrArea_ != nullptr) *ptrArea_ = e.area;

  const long long n = tessivar::ReadFull(fd_, e.area, static_cast<std::size_t>(p));
  if (n < 0) {
    return Falhar(2213, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome, TextoErroSistema(errno)));
  }
  if (n < p) return Falhar(2214, 1, Incompleto());
  // posicao_ moves only after the full area has been read.
  posicao_ += static_cast<uint64_t>(p);

  // The digest covers the area as stored, still scrambled, and is compared with the 32 hex digits
  // at offset 794.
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
  // A size of 0 means the medium has no receipt, and posicao_ stays where it is.
  const int64_t r = medium::LerNumeroCampo(h + medium::kTamanhoComprovante.offset, medium::kTamanhoComprovante.tamanho);
  if (r == 0) return 0;
  // The same bound as for the parameter area: the receipt must fit in what is left of the file
  // after posicao_.
  if (r < 0 || static_cast<uint64_t>(r) > tamanhoArquivo_ - posicao_) return Falhar(2217, 1, Incompleto());
  std::vector<unsigned char> comprovante(static_cast<std::size_t>(r));
  const long long n = tessivar::ReadFull(fd_, comprovante.data(), comprovante.size());
  if (n < 0) {
    return Falhar(2216, 1, Formatar("Erro de leitura no arquivo %s.\n%s", nome, TextoErroSistema(errno)));
  }
  if (n < r) return Falhar(2217, 1, Incompleto());
  std::vector<unsigned char> plano(comprovante.size());
  // Unlike the parameter area, the receipt's digest is taken over its descrambled bytes.
  Decripto(comprovante.data(), plano.data(), plano.size());
  const std::string digesto = medium::Md5Hex(plano.data(), plano.size());
  if (std::memcmp(digesto.data(), h + medium::kDigestoComprovante.offset, 32) != 0) {
    return Falhar(2218, 1,
                  Formatar("Assinatura do comprovante no arquivo %s est\xE1"
                           " incorreta!",
                           nome));
  }
  // After this, posicao_ marks the first byte of the archive, which the archive digest starts
  // from.
  posicao_ += static_cast<uint64_t>(r);
  return 0;
}

// The archive part: its own reader for the engine, and its digest.
int32_t Descompactacao::ConferirArquivoCompactado(const unsigned char* h) {
  const char* nome = nome_;
  {
    // The duplicate shares the open file and its offset, so the engine's FILE reader survives
    // FecharMidia closing fd_; pread below leaves that offset unchanged.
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
    // The archive is hashed in 1 MiB blocks, from posicao_ to the end of the file.
    constexpr std::size_t kBloco = 1 << 20;
    std::unique_ptr<unsigned char[]> bloco(new unsigned char[kBloco]);
    uint64_t pos = posicao_;
    for (;;) {
      const ssize_t n = ::pread(fd_, bloco.get(), kBloco, static_cast<off_t>(pos));
      // A read interrupted by a signal is simply retried at the same position.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int erro = errno;
        // On failure the engine's reader is closed and cleared, so no half-checked reader is left
        // behind.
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
  // The comparison happens after fd_ is closed; on a mismatch the duplicate reader is closed as
  // well, so no descriptor of the medium stays open.
  if (std::memcmp(digesto.data(), h + medium::kDigestoArquivo.offset, 32) != 0) {
    std::fclose(leitor_);
    leitor_ = nullptr;
    return Falhar(2221, 1, Formatar("Erro na assinatura do arquivo %s", nome));
  }
  return 0;
}

}  // namespace lumadex::leitura
