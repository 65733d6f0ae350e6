/*
 * Encodes and decodes the medium's fixed-width header and supplies the checks used on it: a byte
 * scrambler driven by a 16-bit rolling key, the standard reflected CRC-32, and MD5 as lowercase
 * hex through OpenSSL's EVP interface. Writing a header means MontarCabecalhoPlano filling a blank
 * header field by field and stamping its CRC text, then EmbaralharCabecalho scrambling the part
 * from kInicioEmbaralhado on. Reading reverses it: DesembaralharCabecalho in place, then
 * LerCabecalhoPlano. MontarEnvelope lays a plain header copy into a blank envelope.
 */
#include "medium_format/medium_format.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

namespace medium {

namespace {

// The next key depends on the scrambled byte, not the plain one, so both directions can derive the
// same key sequence.
uint16_t ProximaChave(uint16_t chave, unsigned char embaralhado) {
  return static_cast<uint16_t>(kConstanteAditiva - static_cast<uint32_t>(embaralhado + chave) * kMultiplicador);
}

// Built once on first use; 0xEDB88320 is the reflected CRC-32 polynomial, so each entry is one
// byte's remainder after eight shifts.
const std::array<uint32_t, 256>& TabelaCrc() {
  static const std::array<uint32_t, 256> tabela = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      t[i] = r;
    }
    return t;
  }();
  return tabela;
}

// Two lowercase digits per byte, high nibble first; a 16-byte MD5 digest gives 32 characters.
std::string Hex(const unsigned char* dados, unsigned tamanho) {
  static const char kDigitos[] = "0123456789abcdef";
  std::string texto(tamanho * 2, '0');
  for (unsigned i = 0; i < tamanho; ++i) {
    texto[2 * i] = kDigitos[dados[i] >> 4];
    texto[2 * i + 1] = kDigitos[dados[i] & 0x0F];
  }
  return texto;
}

// Writes `valor` into the field, cut to its width and padded with blanks.
void Colocar(std::string& cabecalho, Campo campo, std::string_view valor) {
  // Replacing n characters with n characters keeps the header's length; the blank padding comes
  // from the header being created all blanks.
  const std::size_t n = std::min(valor.size(), campo.tamanho);
  cabecalho.replace(campo.offset, n, valor.substr(0, n));
}

// The field's raw bytes at full width, padding included and untrimmed.
std::string Ler(const unsigned char* cabecalho, Campo campo) {
  return std::string(reinterpret_cast<const char*>(cabecalho) + campo.offset, campo.tamanho);
}

}  // namespace

// The scrambled byte is read before its slot is written, so origem and destino may be the same
// buffer.
void Descramble(const unsigned char* origem, unsigned char* destino, std::size_t tamanho) {
  uint16_t chave = kChaveInicial;
  for (std::size_t i = 0; i < tamanho; ++i) {
    const unsigned char c = origem[i];
    destino[i] = static_cast<unsigned char>(c ^ (chave >> 8));
    chave = ProximaChave(chave, c);
  }
}

void Scramble(const unsigned char* origem, unsigned char* destino, std::size_t tamanho) {
  uint16_t chave = kChaveInicial;
  for (std::size_t i = 0; i < tamanho; ++i) {
    // The key advances on the scrambled output, matching Descramble, which advances on its
    // scrambled input, so the two are exact inverses.
    const unsigned char c = static_cast<unsigned char>(origem[i] ^ (chave >> 8));
    destino[i] = c;
    chave = ProximaChave(chave, c);
  }
}

// No initial or final inversion here: the caller passes the starting register and gets the raw
// register back.
uint32_t RegistroCrc32(const unsigned char* dados, std::size_t tamanho, uint32_t registro) {
  const auto& tabela = TabelaCrc();
  for (std::size_t i = 0; i < tamanho; ++i) registro = tabela[(registro ^ dados[i]) & 0xFF] ^ (registro >> 8);
  return registro;
}

std::string TextoVerificacao(const unsigned char* cabecalhoPlano) {
  char texto[9];
  // Starts at 0xFFFFFFFF with no final inversion, printed as eight lowercase hex digits into a
  // nine-byte buffer.
  std::snprintf(texto, sizeof texto, "%08x",
                static_cast<unsigned>(RegistroCrc32(cabecalhoPlano, kTamanhoVerificado, 0xFFFFFFFFu)));
  return texto;
}

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
  // Freeing a null context is a no-op in OpenSSL, so both failure cases share this path before
  // throwing.
  if (ctx_ == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_md5(), nullptr) != 1) {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
    throw std::bad_alloc();
  }
}

Md5::~Md5() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Md5::Add(const void* dados, std::size_t tamanho) {
  if (tamanho > 0) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), dados, tamanho);
}

// Finalizes the context, so each Md5 gives one digest.
std::string Md5::FinishHex() {
  unsigned char digesto[EVP_MAX_MD_SIZE];
  unsigned tamanho = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digesto, &tamanho);
  return Hex(digesto, tamanho);
}

std::string Md5Hex(const void* dados, std::size_t tamanho) {
  Md5 md5;
  md5.Add(dados, tamanho);
  return md5.FinishHex();
}

int64_t LerNumeroCampo(const unsigned char* campo, std::size_t tamanho) {
  std::size_t i = 0;
  // The field is read as a NUL-ended copy: a NUL inside ends it.
  while (i < tamanho && (campo[i] == ' ' || (campo[i] >= '\t' && campo[i] <= '\r'))) ++i;
  bool negativo = false;
  if (i < tamanho && (campo[i] == '+' || campo[i] == '-')) {
    negativo = campo[i] == '-';
    ++i;
  }
  int64_t valor = 0;
  for (; i < tamanho && campo[i] >= '0' && campo[i] <= '9'; ++i) valor = valor * 10 + (campo[i] - '0');
  return negativo ? -valor : valor;
}

std::string MontarCabecalhoPlano(const Cabecalho& c) {
  std::string h(kTamanhoCabecalho, ' ');
  Colocar(h, kClasse, c.classe);
  Colocar(h, kDocumento, c.documento);
  Colocar(h, kVersao1, c.versao1);
  Colocar(h, kVersao2, c.versao2);
  Colocar(h, kVersao3, c.versao3);
  Colocar(h, kDigestoArquivo, c.digestoArquivo);
  Colocar(h, kChaveSeguranca, c.chaveSeguranca);
  Colocar(h, kInfoAdicionais, c.infoAdicionais);
  char numero[16];
  // Zero-padded to nine digits, so 1234 is written as "000001234", then cut to the field width by
  // Colocar.
  std::snprintf(numero, sizeof numero, "%09lld", static_cast<long long>(c.tamanhoParametros));
  Colocar(h, kTamanhoParametros, numero);
  Colocar(h, kDigestoParametros, c.digestoParametros);
  std::snprintf(numero, sizeof numero, "%09lld", static_cast<long long>(c.tamanhoComprovante));
  Colocar(h, kTamanhoComprovante, numero);
  Colocar(h, kDigestoComprovante, c.digestoComprovante);
  Colocar(h, kSenha, c.senha);
  // Stamped after every other field is placed, so the CRC covers their final bytes within the
  // first kTamanhoVerificado bytes.
  Colocar(h, kVerificacao, TextoVerificacao(reinterpret_cast<const unsigned char*>(h.data())));
  return h;
}

std::string EmbaralharCabecalho(const std::string& plano) {
  std::string h = plano;
  // A shorter text is padded with blanks and a longer one cut, so the scrambled range always lies
  // inside the string.
  h.resize(kTamanhoCabecalho, ' ');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  Scramble(p + kInicioEmbaralhado, p + kInicioEmbaralhado, kTamanhoCabecalho - kInicioEmbaralhado);
  return h;
}

void DesembaralharCabecalho(unsigned char* cabecalho) {
  // In place, over the same range EmbaralharCabecalho scrambled; bytes before kInicioEmbaralhado
  // stay as they are.
  Descramble(cabecalho + kInicioEmbaralhado, cabecalho + kInicioEmbaralhado, kTamanhoCabecalho - kInicioEmbaralhado);
}

Cabecalho LerCabecalhoPlano(const unsigned char* plano) {
  Cabecalho c;
  c.classe = Ler(plano, kClasse);
  c.documento = Ler(plano, kDocumento);
  c.versao1 = Ler(plano, kVersao1);
  c.versao2 = Ler(plano, kVersao2);
  c.versao3 = Ler(plano, kVersao3);
  c.digestoArquivo = Ler(plano, kDigestoArquivo);
  c.chaveSeguranca = Ler(plano, kChaveSeguranca);
  c.infoAdicionais = Ler(plano, kInfoAdicionais);
  c.tamanhoParametros = LerNumeroCampo(plano + kTamanhoParametros.offset, kTamanhoParametros.tamanho);
  c.digestoParametros = Ler(plano, kDigestoParametros);
  c.tamanhoComprovante = LerNumeroCampo(plano + kTamanhoComprovante.offset, kTamanhoComprovante.tamanho);
  c.digestoComprovante = Ler(plano, kDigestoComprovante);
  c.senha = Ler(plano, kSenha);
  return c;
}

std::string MontarEnvelope(const std::string& plano) {
  std::string envelope(kTamanhoEnvelope, ' ');
  envelope.replace(kEnvelopeCopiaCabecalho, kTamanhoCabecalho, plano.substr(0, kTamanhoCabecalho));
  return envelope;
}

}  // namespace medium
