/*
 * Tests ObterDadosMidia, which takes a medium's path and a string for the error, and returns the
 * medium's data, or an empty string with the error filled in. Without libLumadex.so in the program
 * folder every call returns empty with a description naming the library, and no prompt is shown.
 * With the library built, a missing medium gives the library's message with the path's own bytes
 * kept. A medium made beforehand through ForvaskEx in libForvask.so gives 321 characters and an
 * empty error. The absent-library test must run first, since a bound library stays bound for the
 * process.
 */
#include "foundation/media_query.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "foundation/program_folder.h"
#include "test_support.h"

namespace {

using tessivar::ObterDadosMidia;
using tessivar::testing::BuiltProgramFolder;
using tessivar::testing::FakeEnvironment;
using tessivar::testing::TempDir;

// Gives false when stat fails or the path is a folder, so the fixtures below skip instead of
// failing when a library was not built.
bool ExisteArquivo(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs first: once the library is bound it stays bound for the process.
TEST(ObterDadosMidia, AbsentLibraryGivesItsDescriptionOnEveryCall) {
  FakeEnvironment ambiente;  // a program folder without the library
  // Seeded with text so the check below shows the error was overwritten, not merely left as it
  // was.
  std::string erro = "antes";
  EXPECT_EQ(ObterDadosMidia("/tmp/qualquer.hov", erro), "");
  EXPECT_NE(erro.find("libLumadex.so"), std::string::npos) << erro;
  std::string segundo;
  EXPECT_EQ(ObterDadosMidia("/tmp/outro.hov", segundo), "");
  // A second call with a fresh string gets the same description, so the absence is reported on
  // later calls too, not only on the first.
  EXPECT_EQ(segundo, erro);
  EXPECT_TRUE(ambiente.prompts.shown.empty());
}

class ObterDadosMidiaComBiblioteca : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping before SetProgramFolder leaves the program folder untouched when the build lacks
    // the library.
    if (!ExisteArquivo(BuiltProgramFolder() + "/libLumadex.so")) GTEST_SKIP() << "libLumadex.so not built";
    tessivar::SetProgramFolder(BuiltProgramFolder());
  }
  // Members are built before SetUp runs, so the SetProgramFolder call there comes after this
  // environment is set up.
  FakeEnvironment ambiente;
};

TEST_F(ObterDadosMidiaComBiblioteca, MissingMediumGivesTheLibraryMessageInUtf8) {
  TempDir pasta;
  std::string caminho = pasta.File("ausente.hov");
  std::string erro;
  EXPECT_EQ(ObterDadosMidia(caminho, erro), "");
  EXPECT_EQ(erro, "Não achou " + caminho + " !");
  // A quoted path keeps its own bytes; only the library's words are converted.
  std::string acentuado = pasta.File("mídia ausente.hov");
  EXPECT_EQ(ObterDadosMidia(acentuado, erro), "");
  EXPECT_EQ(erro, "Não achou " + acentuado + " !");
  EXPECT_TRUE(ambiente.prompts.shown.empty());
}

TEST_F(ObterDadosMidiaComBiblioteca, ValidMediumGivesThe321CharactersFromPosition192) {
  std::string gerador = BuiltProgramFolder() + "/libForvask.so";
  if (!ExisteArquivo(gerador)) GTEST_SKIP() << "libForvask.so not built";
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with dlerror's text
  // rather than at the first call.
  void* biblioteca = ::dlopen(gerador.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(biblioteca, nullptr) << ::dlerror();
  using Gerar = int32_t(char*, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*,
                        char*, char*, int32_t);
  // Fifteen char* arguments and an int32_t; the cast is not checked, so this type must match the
  // export exactly.
  auto gerar = reinterpret_cast<Gerar*>(::dlsym(biblioteca, "ForvaskEx"));
  ASSERT_NE(gerar, nullptr);

  TempDir pasta;
  std::string dados = pasta.File("dados.txt");
  tessivar::testing::WriteFileBytes(dados, std::string(126, '9') + "\r\n");
  std::string arquivos = dados + ",TXT,1;", midia = pasta.File("midia.hov"), recibo = pasta.File("recibo.txt");
  tessivar::testing::WriteFileBytes(recibo, "Recibo de entrega\r\n");
  std::string classe = "CL_PADRAO", documento = "QEM", texto = "ECF/QEM", senha = "q2v8T)r#B4", codigo = "11";
  std::string maior = "1", menor = "0", revisao = "0", uf = "SP", crc = "12345678", chave = "k471wmd62pa9";
  // 1001 zeroed bytes against a stated size of 1000 keep a terminating zero, so the message
  // printed on failure ends.
  char falha[1001] = {};
  // A return of 1 counts as failure here, and the buffer's text is printed with it.
  ASSERT_NE(gerar(arquivos.data(), midia.data(), recibo.data(), classe.data(), documento.data(), texto.data(),
                  senha.data(), codigo.data(), maior.data(), menor.data(), revisao.data(), uf.data(), crc.data(),
                  chave.data(), falha, 1000),
            1)
      << falha;

  std::string erro = "antes";
  // Reads the medium just written to midia.hov in the same temporary folder.
  std::string resultado = ObterDadosMidia(midia, erro);
  EXPECT_EQ(erro, "");
  EXPECT_EQ(resultado.size(), 321u);
}

}  // namespace
