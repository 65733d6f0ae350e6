/*
 * Exercises the library's utility exports, plus a few of its internal routines, from one test
 * program. The internal routines of utilities.cpp are compiled straight into the program beside a
 * GravarLog that does nothing. The exports still write their error lines and traces to a real log.
 * A global environment turns that log on at level 3 in a folder of its own, and tests read it back
 * through LogDoProcesso::Conteudo to find error codes and trace formats. Expected CRCs come from
 * Registro, a bit-by-bit reference. The record-file calls keep an open file between calls, so that
 * test makes its open, read and close calls in a fixed order.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/lumadex.h"
#include "test_support.h"

// Declared by hand because the included header does not declare it; the version test expects it to
// give the same "2.0.0" that _VerificarVersaoDLL reports for the library.
extern "C" const char* VersaoModulo(void);

// The library hides its internal routines; the pure ones are compiled in
// here to be tried directly, with the log left out.
#include "utilities.cpp"
namespace lumadex {
// The included routines need this definition to link; it takes the same variadic form and drops
// every call, so the internal routines write nothing to the log.
void GravarLog(int, const char*, ...) {}
}  // namespace lumadex

namespace {

using tessivar::testing::ReadFileBytes;
using tessivar::testing::TempDir;
using tessivar::testing::WriteFileBytes;

// The exports take char* rather than const char*, so each test keeps a named std::string and
// passes its buffer; the pointer is valid only while that string lives unchanged.
char* C(std::string& s) { return s.data(); }

// Logging on at level 3 into a folder of this process, so that the error
// lines of the exports can be read back.
class LogDoProcesso : public ::testing::Environment {
 public:
  // DIRLOG is overwritten (flag 1) before logging is turned on, so the log file is created in
  // pasta_, which is where Conteudo looks for it.
  void SetUp() override {
    ::setenv("DIRLOG", pasta_.path().c_str(), 1);
    std::string nome = "Utilitarios";
    // The name given here must match the "Utilitarios_" prefix that Conteudo builds.
    _LigarLog(C(nome), 3);
  }
  void TearDown() override {
    std::string nome = "Utilitarios";
    // Level 0 stops logging before the static pasta_ folder is removed at program exit.
    _LigarLog(C(nome), 0);
  }
  static std::string Conteudo() {
    // The log file name joins the name given to _LigarLog, this process id and ".LOG"; it is read
    // whole on each call, so each test sees every line written so far.
    return ReadFileBytes(pasta_.path() + "/Utilitarios_" + std::to_string(::getpid()) + ".LOG");
  }

 private:
  // Static so that the static Conteudo can reach it without an instance.
  static TempDir pasta_;
};
TempDir LogDoProcesso::pasta_;
// Registered during static initialisation, so googletest runs SetUp before the first test;
// googletest takes ownership of the environment.
const auto* const kLog = ::testing::AddGlobalTestEnvironment(new LogDoProcesso);

// Bit-by-bit CRC-32 register, no final inversion, as a reference.
uint32_t Registro(const std::string& dados, uint32_t r) {
  for (unsigned char b : dados) {
    r ^= b;
    // Each bit shifts right, and the polynomial is folded in when the dropped bit was 1; this is
    // the reflected form of CRC-32.
    for (int i = 0; i < 8; ++i) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
  }
  return r;
}

TEST(InternalRoutines, EliminarBrancosDropsLeadingBlanksAndNulsAndTrailingBlanks) {
  struct Caso {
    std::string campo;
    std::string esperado;  // up to the first NUL
    std::size_t copiados;  // bytes kept, NULs inside included
  } casos[] = {
      {"  AB        ", "AB", 2},
      {std::string("AB  \0\0\0\0", 8), "AB  ", 8},  // blanks before NULs stay
      {std::string("\0 \0X Y  ", 8), "X Y", 3},
      {"     ", "", 0},
      {"", "", 0},
  };
  for (const Caso& caso : casos) {
    char destino[32];
    std::memset(destino, 'x', sizeof destino);
    // The routine returns its destination pointer; destino is pre-filled with 'x' so the test can
    // tell written bytes from untouched ones. Third case traced: "\0 \0X Y  " loses the leading
    // NUL, blank and NUL, then the two trailing blanks, which leaves "X Y" in 3 bytes.
    EXPECT_EQ(lumadex::EliminarBrancos(caso.campo.data(), static_cast<int>(caso.campo.size()), destino), destino);
    EXPECT_EQ(std::string(destino), caso.esperado);
    // Bytes after an inner NUL are invisible to std::string, so the NUL's position checks the real
    // kept length.
    EXPECT_EQ(destino[caso.copiados], '\0');
    EXPECT_EQ(destino[caso.campo.size() + 1], 'x');  // nothing written past tamanho + 1 bytes
  }
}

TEST(InternalRoutines, SepararCampoKeepsEmptyFieldsAndVerificarVersaoSkipsThem) {
  char texto[] = "2..0";
  std::vector<std::string> campos;
  // Works like strtok, with a null first argument to continue the same text, but two adjacent
  // separators give an empty field instead of being merged.
  for (char* c = lumadex::SepararCampo(texto, ".,"); c != nullptr; c = lumadex::SepararCampo(nullptr, ".,")) {
    campos.push_back(c);
  }
  EXPECT_EQ(campos, (std::vector<std::string>{"2", "", "0"}));
  // Once the text is used up, further calls keep returning null.
  EXPECT_EQ(lumadex::SepararCampo(nullptr, ".,"), nullptr);

  struct Caso {
    const char* a;
    const char* b;
    int esperado;
  } casos[] = {
      {"2.0.1", "2.0", 1}, {"2,0,0", "2.0.0", 0}, {"2..0", "2.0", 0},  {"1.10", "1.9", 1},
      {"1.9", "1.10", -1}, {"", "0.0.1", -1},     {"3.0.0.7", "3", 0},
  };
  // The result is 1, 0 or -1 as a is above, equal to or below b. Fields compare as numbers, so
  // "1.10" is above "1.9"; an empty a counts as zero; both '.' and ',' separate fields.
  for (const Caso& caso : casos) EXPECT_EQ(lumadex::VerificarVersao(caso.a, caso.b), caso.esperado) << caso.a;
}

TEST(UtilityExports, CrcCabecalhoChainsDataAndTextRegisters) {
  struct Caso {
    std::string texto;
    std::string dados;
    std::string esperado;
  } casos[] = {
      {"", "", "fffffffc"},           // all ones shifted left by two
      {"", "123456789", "d02f1b64"},  // ~0xCBF43926 << 2
      {"CABECALHO", "", ""},
      {"Tipo=QEM;Versao=1", std::string("\0\x01\xff pq", 6), ""},
  };
  for (Caso& caso : casos) {
    // An empty expected value is filled in from the reference: the data register starts at all
    // ones, is shifted left by two (the top two bits are lost), and then seeds the register over
    // the text.
    if (caso.esperado.empty()) {
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08x", Registro(caso.texto, Registro(caso.dados, 0xFFFFFFFFu) << 2));
      caso.esperado = hex;
    }
    char crc[16];
    std::memset(crc, 'x', sizeof crc);
    EXPECT_EQ(_CrcCabecalho(C(caso.texto), C(caso.dados), static_cast<int32_t>(caso.dados.size()), crc), 0);
    EXPECT_STREQ(crc, caso.esperado.c_str()) << caso.texto;
    EXPECT_EQ(crc[9], 'x');  // 8 digits and a NUL, nothing more
  }
  // The trace shows the addresses with "%x", as every trace of the library does.
  const std::string log = LogDoProcesso::Conteudo();
  const std::size_t em = log.find("]:CrcCabecalho(CABECALHO, ");
  ASSERT_NE(em, std::string::npos) << log;
  // Log lines end in CRLF; the slice keeps one trace line only.
  const std::string traco = log.substr(em, log.find("\r\n", em) - em);
  unsigned dados = 0, crc = 0;
  char resto = 0;
  // Both addresses are read with %x, and %c must then pick up the closing parenthesis. A count of
  // 3 shows that nothing but hex digits sits in each address slot.
  int lidos = std::sscanf(traco.c_str(), "]:CrcCabecalho(CABECALHO, %x, 0, %x%c", &dados, &crc, &resto);
  EXPECT_EQ(lidos, 3) << traco;
  EXPECT_EQ(resto, ')') << traco;
  // Limits the two printed addresses together to the width of two 8-digit values.
  EXPECT_LE(traco.size(), std::string("]:CrcCabecalho(CABECALHO, 12345678, 0, 12345678)").size()) << traco;
}

TEST(UtilityExports, VerificarVersaoDllComparesMinimumWithTheModuleVersion) {
  EXPECT_STREQ(VersaoModulo(), "2.0.0");
  struct Caso {
    const char* modulo;
    const char* minima;
    int32_t resultado;
  } casos[] = {
      {"libLumadex.so", "2.0.1", 1}, {"libLumadex.so", "2.0", 0},  // missing numbers are 0
      {"Lumadex", "2,0,0", 0},       {"libLumadex.so", "1.9.9", 0},
      {"libLumadex.so", "2..1", 1},                                    // empty fields skipped: 2.1
      {"libLumadex.so", "10", 1},    {"libLumadex.so", "2.0.0.9", 0},  // a fourth number is ignored
  };
  for (const Caso& caso : casos) {
    std::string modulo = caso.modulo, minima = caso.minima;
    char versao[100] = "lixo";
    char msg[300] = "lixo";
    // versao and msg start with "lixo" so the test proves both are written. A result of 1 means
    // the module is older than the minimum and 0 means it is new enough; a bare name without the
    // file prefix and suffix finds the same module.
    EXPECT_EQ(_VerificarVersaoDLL(C(modulo), C(minima), versao, msg), caso.resultado) << caso.minima;
    EXPECT_STREQ(versao, "2.0.0");
    EXPECT_STREQ(msg, "");
  }
}

TEST(UtilityExports, VersionQueriesFailForMissingModulesAndModulesWithoutVersion) {
  std::string ausente = "libNaoExisteAqui.so", minima = "1.0";
  char versao[100] = "lixo";
  char msg[300];
  // A module that cannot be found gives -1 and an empty version; the message ends in a newline,
  // and the log gets the same text under code E#C2200.
  EXPECT_EQ(_VerificarVersaoDLL(C(ausente), C(minima), versao, msg), -1);
  EXPECT_STREQ(versao, "");
  EXPECT_EQ(std::string(msg).rfind("N\xe3o achou o arquivo libNaoExisteAqui.so !\n", 0), 0u) << msg;
  EXPECT_NE(LogDoProcesso::Conteudo().find("E#C2200: N\xe3o achou o arquivo libNaoExisteAqui.so !"), std::string::npos);

  // This test program exports no version of its own; the one of the library
  // it uses must not be taken for it.
  char nome[1001];
  int16_t tamVersao = -1;
  // Even on failure the program's own base name is returned in nome.
  EXPECT_EQ(_ObterVersao(nome, versao, msg, sizeof nome, &tamVersao), -1);
  EXPECT_STREQ(nome, "utility_exports_test");
  EXPECT_STREQ(versao, "");
  EXPECT_EQ(std::string(msg).rfind("N\xe3o conseguiu obter a vers\xe3o do arquivo ", 0), 0u) << msg;
  EXPECT_NE(std::string(msg).find("utility_exports_test !\n"), std::string::npos) << msg;
}

TEST(UtilityExports, AcharCaminhoProgramaGivesTheProgramFolderWithinTheRoom) {
  char esperado[PATH_MAX];
  ASSERT_NE(::realpath(tessivar::testing::BuiltProgramFolder().c_str(), esperado), nullptr);
  char pasta[1001];
  char msg[300] = "lixo";
  int16_t tamanho = -1;
  // The expected folder goes through realpath, so the export must give the resolved path; tamanho
  // is the path length without the NUL.
  ASSERT_EQ(_AcharCaminhoPrograma(pasta, msg, sizeof pasta, &tamanho), 0) << msg;
  EXPECT_STREQ(pasta, esperado);
  EXPECT_EQ(tamanho, static_cast<int16_t>(std::strlen(esperado)));

  int16_t justo = static_cast<int16_t>(std::strlen(esperado));  // no room for the NUL
  std::memset(pasta, 'x', sizeof pasta);
  // Room for exactly strlen characters fails with -1, sets tamanho to 0 and leaves the buffer
  // untouched, as pasta[0] shows.
  EXPECT_EQ(_AcharCaminhoPrograma(pasta, msg, justo, &tamanho), -1);
  EXPECT_EQ(tamanho, 0);
  EXPECT_STREQ(msg, "Espa\xe7o insuficiente para fornecer diret\xf3rio do programa!");
  EXPECT_EQ(pasta[0], 'x');
}

TEST(UtilityExports, RecordFileReadsLinesCutAtCrOrLfUntilItEnds) {
  TempDir pasta;
  std::string arquivo = pasta.File("registros.txt");
  WriteFileBytes(arquivo, "primeiro\r\n\r\nsegundo\rresto\n0123456789\r\nfim");
  char msg[300];
  ASSERT_EQ(_AbrirArquivoBinario(C(arquivo), msg), 0) << msg;

  // Tracing the text: "\r\n" ends "primeiro" and a second "\r\n" gives an empty record. A lone
  // "\r" ends "segundo", and "resto" up to the next "\n" does not come back as a record. A size of
  // 5 holds 4 characters and the NUL, so "0123456789" comes back in pieces, and "fim" is returned
  // without any line end.
  const char* esperados[] = {"primeiro", "", "segundo", "0123", "4567", "89", "fim"};
  int16_t tams[] = {100, 100, 100, 5, 5, 100, 100};
  for (std::size_t i = 0; i < std::size(esperados); ++i) {
    char registro[100];
    int16_t tamanho = -1;
    ASSERT_EQ(_LerRegistroArquivo(registro, msg, tams[i], &tamanho), 1) << i;
    EXPECT_STREQ(registro, esperados[i]);
    EXPECT_EQ(tamanho, static_cast<int16_t>(std::strlen(esperados[i])));
  }
  char registro[100] = "lixo";
  int16_t tamanho = -1;
  // At end of file the read gives 0 with an empty record; the next read gives -1 because the file
  // is no longer open, and that is logged as E#C0707.
  EXPECT_EQ(_LerRegistroArquivo(registro, msg, 100, &tamanho), 0);
  EXPECT_STREQ(registro, "");
  EXPECT_EQ(tamanho, 0);
  EXPECT_EQ(_LerRegistroArquivo(registro, msg, 100, &tamanho), -1);
  EXPECT_STREQ(msg, "Arquivo n\xe3o foi aberto!");
  EXPECT_NE(LogDoProcesso::Conteudo().find("E#C0707: Arquivo n\xe3o foi aberto!\r\n"), std::string::npos);

  // Closed on request, and too little room is refused rather than read forever.
  ASSERT_EQ(_AbrirArquivoBinario(C(arquivo), msg), 0);
  // With a size of 1 only the NUL fits, so the read fails with a read-error message and does not
  // return empty records forever.
  EXPECT_EQ(_LerRegistroArquivo(registro, msg, 1, &tamanho), -1);
  EXPECT_EQ(std::string(msg).rfind("Erro de leitura: ", 0), 0u);
  EXPECT_EQ(_FecharArquivoBinario(), 0);
  EXPECT_EQ(_LerRegistroArquivo(registro, msg, 100, &tamanho), -1);
  EXPECT_STREQ(msg, "Arquivo n\xe3o foi aberto!");
}

TEST(UtilityExports, AbrirArquivoBinarioReportsWithTheLibraryErrorTexts) {
  TempDir pasta;
  ::mkfifo(pasta.File("duto").c_str(), 0644);  // must be refused, not waited on
  struct Caso {
    std::string nome;
    std::string mensagem;
  } casos[] = {
      {"", "Faltou informar o nome do arquivo"},
      {pasta.File("nada.txt"),
       "Erro na abertura do arquivo " + pasta.File("nada.txt") + "\nErro 002: N\xe3o achou arquivo ou diret\xf3rio"},
      {pasta.path(), "Erro na abertura do arquivo " + pasta.path() + "\nErro 021: \xc9 um diret\xf3rio"},
      {pasta.File(std::string(300, 'n')),
       "Erro na abertura do arquivo " + pasta.File(std::string(300, 'n')) + "\nErro 036: Nome de arquivo muito longo"},
      {pasta.File("duto"), "Erro na abertura do arquivo " + pasta.File("duto") + "\nErro 022: Argumento inv\xe1lido"},
  };
  for (Caso& caso : casos) {
    char msg[300] = "lixo";
    EXPECT_EQ(_AbrirArquivoBinario(C(caso.nome), msg), -1);
    // The number in each message is the errno value (2, 21, 36, 22 on Linux). msg holds 300 bytes,
    // so a long message is cut to 299 characters plus the NUL, as the 300-character name shows.
    EXPECT_EQ(std::string(msg), caso.mensagem.substr(0, 299));
  }
  EXPECT_NE(LogDoProcesso::Conteudo().find("E#C0705: Faltou informar o nome do arquivo\r\n"), std::string::npos);
}

TEST(UtilityExports, CopyAndMoveNeverLoseOrHalfWriteFiles) {
  TempDir pasta;
  std::string origem = pasta.File("origem.txt"), destino = pasta.File("destino.txt");
  std::string conteudo(200000, '\0');
  // Multiplying by 7 gives changing bytes, NULs included, so a copy that stopped at a NUL or
  // dropped a piece would not match.
  for (std::size_t i = 0; i < conteudo.size(); ++i) conteudo[i] = static_cast<char>(i * 7);
  WriteFileBytes(origem, conteudo);
  WriteFileBytes(destino, "antigo");
  char msg[300] = "";

  // With the third argument 1 an existing destination is refused and kept; with 0 it is
  // overwritten.
  EXPECT_EQ(_CopiarArquivo(C(origem), C(destino), 1, msg), -1);
  EXPECT_EQ(std::string(msg).rfind("N\xe3o conseguiu copiar arquivo " + origem + " para " + destino + "!\n", 0), 0u);
  EXPECT_EQ(ReadFileBytes(destino), "antigo");
  EXPECT_EQ(_CopiarArquivo(C(origem), C(destino), 0, msg), 0);
  EXPECT_EQ(ReadFileBytes(destino), conteudo);
  std::string ausente = pasta.File("ausente.txt");
  // A missing source fails and leaves the earlier copy whole.
  EXPECT_EQ(_CopiarArquivo(C(ausente), C(destino), 0, msg), -1);
  EXPECT_EQ(ReadFileBytes(destino), conteudo);

  WriteFileBytes(destino, "antigo");
  EXPECT_EQ(_MoverArquivo(C(origem), C(destino), msg), -1);  // an existing file is never replaced
  EXPECT_EQ(std::string(msg).rfind("N\xe3o conseguiu mover arquivo " + origem + " para " + destino + "!\n", 0), 0u);
  EXPECT_EQ(ReadFileBytes(destino), "antigo");
  std::string novo = pasta.File("novo.txt");
  std::strcpy(msg, "mantida");
  EXPECT_EQ(_MoverArquivo(C(origem), C(novo), msg), 0);
  EXPECT_STREQ(msg, "mantida");  // not cleared on success
  EXPECT_EQ(ReadFileBytes(novo), conteudo);
  // The folder must then hold only destino.txt and novo.txt.
  EXPECT_FALSE(std::filesystem::exists(origem));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.path()), {}), 2);
}

TEST(UtilityExports, MoveAcrossFileSystemsCopiesThenRemoves) {
  TempDir pasta;
  struct stat a {
  }, b{};
  // Skipped when /dev/shm is missing or on the same device, since the move would then be a plain
  // rename.
  if (::stat(pasta.path().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system to move to";
  }
  std::string origem = pasta.File("origem.txt");
  WriteFileBytes(origem, "conteudo");
  // The process id keeps concurrent runs from colliding in the shared folder.
  std::string destino = "/dev/shm/lumadex-mover-" + std::to_string(::getpid());
  char msg[300] = "";
  EXPECT_EQ(_MoverArquivo(C(origem), C(destino), msg), 0) << msg;
  EXPECT_EQ(ReadFileBytes(destino), "conteudo");
  EXPECT_FALSE(std::filesystem::exists(origem));
  ::unlink(destino.c_str());
}

TEST(UtilityExports, InformacoesAdicionaisDescribesTheMachine) {
  // Buffer sizes bound the results: user name at 20 characters, host at 15, system text at 80 and
  // a serial of 8 lowercase hex digits.
  char usuario[21], computador[16], sistema[81], serie[9];
  char msg[300] = "";
  ASSERT_EQ(_InformacoesAdicionais(usuario, computador, sistema, serie, msg), 0) << msg;
  EXPECT_STREQ(msg, "");
  struct passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(std::string(usuario), std::string(pw->pw_name).substr(0, 20));
  // Zero-filled, and given one byte less, so the name stays terminated even if gethostname cuts
  // it.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_EQ(std::string(computador), std::string(host).substr(0, 15));
  EXPECT_GT(std::strlen(sistema), 0u);
  ASSERT_EQ(std::strlen(serie), 8u);
  EXPECT_EQ(std::strspn(serie, "0123456789abcdef"), 8u);
}

}  // namespace
