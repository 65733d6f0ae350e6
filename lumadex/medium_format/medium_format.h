#pragma once
// The transmission medium's byte layout, shared by the reader (Lumadex) and
// the generator, so that what one writes the other reads.
//
// A medium is: [envelope 1572, optional] header 895 | parameter area P |
// receipt R | ZIP archive to the end of the file. Header bytes 0..90 are
// plain, 91..894 scrambled; the parameter area and the receipt are
// scrambled as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace medium {

inline constexpr std::size_t kTamanhoEnvelope = 1572;
inline constexpr std::size_t kTamanhoCabecalho = 895;
// Where the envelope keeps its plain copy of the header.
inline constexpr std::size_t kEnvelopeCopiaCabecalho = 675;

// Header fields: offset and width.
struct Campo {
  std::size_t offset;
  std::size_t tamanho;
};
inline constexpr Campo kClasse{2, 12};
inline constexpr Campo kDocumento{15, 12};
inline constexpr Campo kVersao1{44, 2};
inline constexpr Campo kVersao2{46, 2};
inline constexpr Campo kVersao3{48, 2};
inline constexpr Campo kDigestoArquivo{91, 32};
inline constexpr Campo kChaveSeguranca{123, 20};
inline constexpr Campo kInfoAdicionais{271, 512};
inline constexpr Campo kTamanhoParametros{785, 9};
inline constexpr Campo kDigestoParametros{794, 32};
inline constexpr Campo kTamanhoComprovante{826, 9};
inline constexpr Campo kDigestoComprovante{835, 32};
inline constexpr Campo kSenha{867, 20};
inline constexpr Campo kVerificacao{887, 8};
// First scrambled byte of the header.
inline constexpr std::size_t kInicioEmbaralhado = 91;
// The check value covers bytes 0..886.
inline constexpr std::size_t kTamanhoVerificado = 887;
// The state inside the additional information (header offsets 747..748).
inline constexpr Campo kUfDestino{747, 2};

// The byte cipher. The key starts at 0x5D27 at every call and is fed by the
// scrambled bytes, so Descramble and Scramble are exact inverses.
inline constexpr uint16_t kChaveInicial = 0x5D27;
inline constexpr uint16_t kConstanteAditiva = 0x3A71;
inline constexpr uint16_t kMultiplicador = 0x1C4B;
// origem and destino may be the same buffer, but must not overlap otherwise.
void Descramble(const unsigned char* origem, unsigned char* destino, std::size_t tamanho);
void Scramble(const unsigned char* origem, unsigned char* destino, std::size_t tamanho);

// CRC-32 register (reflected 0xEDB88320, no final XOR).
uint32_t RegistroCrc32(const unsigned char* dados, std::size_t tamanho, uint32_t registro);
// The header check text: "%08x" of the register over bytes 0..886 of the
// plain header, started at all ones.
std::string TextoVerificacao(const unsigned char* cabecalhoPlano);

// MD5 as 32 lowercase hexadecimal digits.
std::string Md5Hex(const void* dados, std::size_t tamanho);
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void Add(const void* dados, std::size_t tamanho);
  std::string FinishHex();  // the digest as 32 lowercase hex digits

 private:
  void* ctx_;
};

// The decimal number of a 9-byte size field, read the way the standard
// decimal conversion reads it (leading blanks, optional sign, digits).
int64_t LerNumeroCampo(const unsigned char* campo, std::size_t tamanho);

// Fields of a header, as the generator fills them.
struct Cabecalho {
  std::string classe;
  std::string documento;
  std::string versao1, versao2, versao3;
  std::string digestoArquivo;  // 32 hex digits
  std::string chaveSeguranca;
  std::string infoAdicionais;      // up to 512 bytes, blank-padded
  int64_t tamanhoParametros = 0;   // P
  std::string digestoParametros;   // MD5 of the stored (scrambled) area
  int64_t tamanhoComprovante = 0;  // R
  std::string digestoComprovante;  // MD5 of the plain receipt
  std::string senha;
};

// The plain 895 bytes of a header with its check value set.
std::string MontarCabecalhoPlano(const Cabecalho& c);
// The header as stored: bytes 91..894 scrambled.
std::string EmbaralharCabecalho(const std::string& plano);
// Reverses EmbaralharCabecalho in place (895 bytes).
void DesembaralharCabecalho(unsigned char* cabecalho);
// Reads a header's fields back from its plain bytes (text fields keep their
// padding; sizes are read as numbers).
Cabecalho LerCabecalhoPlano(const unsigned char* plano);

// Envelope of 1572 bytes carrying `plano` at its offset 675.
std::string MontarEnvelope(const std::string& plano);

}  // namespace medium
