// Generation with the real media generator, read back by the media reader:
// the medium is listed, its header carries the program's texts, and it
// holds the receipt as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/media_query.h"
#include "mainwindow/media_tab.h"
#include "media_window_fake.h"
#include "read_only_folder.h"
#include "medium_format/medium_format.h"
#include "tessivar_version.h"
#include "test_support.h"

namespace tessivar::mainwindow {
namespace {

namespace fs = std::filesystem;
using testing::BuiltProgramFolder;
using testing::FakeEnvironment;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Runs MidiaGerar with the built generator libraries copied into the program folder, then reads
// the medium back with ObterDadosMidia and with the header and receipt routines of medium_format.
TEST(MediaGenerationWithTheLibraries, GeneratesAMediumThatTheReaderListsAndTheReceiptItHolds) {
  for (const char* library : {"libForvask.so", "libLumadex.so"}) {
    // The test is skipped unless both libraries exist in the build folder.
    if (!fs::exists(BuiltProgramFolder() + "/" + library)) GTEST_SKIP() << library << " not built";
  }
  FakeEnvironment env;
  testing::CopyBuiltLibraries(env.folder(), {"libForvask.so", "libLumadex.so"});
  // The fixed clock and the single random draw decide the medium's name checked below.
  env.clock.now = {2004, 3, 5, 14, 7, 9, 0};
  env.clock.randoms = {0.000415};
  TempDir data, media;
  validation::ValidationSession session;
  testing::PrepareValidatedFile(session, data.File("qem dados.txt"), "SP", std::string(126, '9') + "\r\n");
  testing::RecordingMediaWindow window;
  window.fileMode = false;
  window.mediaFolder = media.path();
  MediaState state;

  ASSERT_TRUE(MidiaGerar(session, window, state)) << (env.prompts.shown.empty() ? "" : env.prompts.shown[0].text);
  // SP, the CNPJ, 05032004 and 140709 from the clock, then 0.000415 * 99999 + 1 = 42 padded to
  // 00042.
  const std::string name = "SP_12345678000195_0503200414070900042.ZIP";
  EXPECT_EQ(state.gsArquivoMidia, media.File(name));
  std::string error = "before";
  // ObterDadosMidia returns a 321-byte record and overwrites the error text it is given with an
  // empty one.
  EXPECT_EQ(ObterDadosMidia(state.gsArquivoMidia, error).size(), 321u);
  EXPECT_EQ(error, "");

  // The header carries the program's texts; the receipt is the one written.
  const std::string bytes = ReadFileBytes(state.gsArquivoMidia);
  ASSERT_GT(bytes.size(), medium::kTamanhoCabecalho);
  // The header is the first kTamanhoCabecalho bytes; it is unscrambled in place before it is
  // parsed.
  std::string header = bytes.substr(0, medium::kTamanhoCabecalho);
  medium::DesembaralharCabecalho(reinterpret_cast<unsigned char*>(header.data()));
  const medium::Cabecalho c = medium::LerCabecalhoPlano(reinterpret_cast<const unsigned char*>(header.data()));
  auto field = [](std::string f) { return f.erase(f.find_last_not_of(' ') + 1); };  // stored padded
  EXPECT_EQ(field(c.classe), "CL_PADRAO");
  EXPECT_EQ(field(c.documento), "QEM");
  EXPECT_EQ(field(c.versao1), std::to_string(kVersionMajor));
  EXPECT_EQ(field(c.versao3), std::to_string(kVersionRevision));
  EXPECT_EQ(field(c.chaveSeguranca), "k471wmd62pa9");
  EXPECT_EQ(field(c.senha), "q2v8T)r#B4");
  // The receipt follows the header and the parameters block, so it starts at the header size plus
  // tamanhoParametros and runs for tamanhoComprovante bytes.
  std::string receipt = bytes.substr(medium::kTamanhoCabecalho + static_cast<size_t>(c.tamanhoParametros),
                                     static_cast<size_t>(c.tamanhoComprovante));
  // Input and output are the same buffer, so the receipt is unscrambled in place.
  medium::Descramble(reinterpret_cast<const unsigned char*>(receipt.data()),
                     reinterpret_cast<unsigned char*>(receipt.data()), receipt.size());
  // The accented letters are single bytes, so the receipt is compared in its stored code page
  // rather than in UTF-8.
  EXPECT_EQ(receipt, "  CNPJ: 12.345.678/0001-95\r\n  CRC do arquivo: " + state.gsCRCArquivo +
                         "\r\n\r\n    Apontamos o recebimento do arquivo descrito acima.\r\n\r\n"
                         "    O arquivo recepcionado est\xE1 sujeito a verifica\xE7\xF5"
                         "es posteriores.\r\n");
  // No .cte receipt may be left in the program folder once generation is done.
  for (const auto& e : fs::directory_iterator(env.folder())) EXPECT_NE(e.path().extension(), ".cte") << e.path();

  // The list: the medium, a damaged one with the reader's message, and
  // neither other files nor folders.
  const std::string damaged = "SP_12345678000195_0101200400000000001.ZIP";
  WriteFileBytes(media.File(damaged), "not a medium");
  WriteFileBytes(media.File("notas.txt"), "x");
  fs::create_directory(media.File("SP_12345678000195_0101200400000000002.ZIP"));
  std::optional<std::vector<MediaRow>> rows = ListarMidias(media.path());
  ASSERT_TRUE(rows.has_value());
  // Rows are sorted by file name so the assertions do not depend on the listing order.
  std::sort(rows->begin(), rows->end(), [](const MediaRow& a, const MediaRow& b) { return a.fileName < b.fileName; });
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].fileName, damaged);
  // The damaged medium still gets a row; the reader's error stands in the protocol column and the
  // destination is empty.
  EXPECT_FALSE((*rows)[0].protocolo.empty());
  EXPECT_EQ((*rows)[0].destino, "");
  // The new medium, never transmitted, has empty protocol and date columns and only its state
  // prefix as destination.
  EXPECT_EQ((*rows)[1], (MediaRow{name, "", "", "SP - "}));
  EXPECT_TRUE(env.prompts.shown.empty());
}

// A failure inside the built generator reaches the user in the generator's own words, followed by
// the medium's path as it was given.
TEST(MediaGenerationWithTheLibraries, AGeneratorFailureIsShownInItsWordsWithThePathsBytes) {
  if (!fs::exists(BuiltProgramFolder() + "/libForvask.so")) GTEST_SKIP() << "libForvask.so not built";
  FakeEnvironment env;
  testing::CopyBuiltLibraries(env.folder(), {"libForvask.so"});
  TempDir data;
  // A folder name with a non-ASCII letter makes the message carry path bytes beyond ASCII.
  const std::string media = data.File("mídias");
  fs::create_directory(media);
  validation::ValidationSession session;
  testing::PrepareValidatedFile(session, data.File("dados.txt"), "RS");
  testing::RecordingMediaWindow window;
  window.mediaFolder = media;
  MediaState state;
  env.prompts.Script(PromptAnswer::Ok);
  bool generated = true;
  {
    // The lock covers only the call; leaving the block unlocks the folder before the checks and
    // the cleanup.
    testing::ReadOnlyFolder locked(media);
    if (!locked.Effective()) GTEST_SKIP() << "the folder stays writable here";
    generated = MidiaGerar(session, window, state);
  }
  EXPECT_FALSE(generated);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].title, "Gerar Midia");
  EXPECT_EQ(env.prompts.shown[0].text,
            "Ocorreu o seguinte erro ao Gerar a Midia de Transmissão: \nNão foi possível gravar a mídia " +
                state.gsArquivoMidia);
  // A failed generation makes no window call, so no MediumGenerated and no change of tab follow.
  EXPECT_TRUE(window.calls.empty());
  for (const auto& e : fs::directory_iterator(env.folder())) EXPECT_NE(e.path().extension(), ".cte") << e.path();
}

}  // namespace
}  // namespace tessivar::mainwindow
