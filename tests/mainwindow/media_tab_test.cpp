// The media procedures of the main window with a generator of the test's
// own: the medium's name, the receipt, the generator's arguments, the
// refusals, the cleanup of receipts, and the start of the transmission program.
#include "mainwindow/media_tab.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/failure.h"
#include "media_window_fake.h"
#include "read_only_folder.h"
#include "tessivar_version.h"
#include "test_support.h"

namespace tessivar::mainwindow {
namespace {

namespace fs = std::filesystem;
using tessivar::Failure;
using testing::FakeEnvironment;
using testing::ReadFileBytes;
using testing::RecordingMediaWindow;
using testing::TempDir;
using testing::WriteFileBytes;

// What the generator was called with; `buffers` are the writable arguments.
struct GeneratorCall {
  std::vector<std::string> texts;  // arguments 1 to 15
  // The sixteenth argument, the size given for the error buffer; it is 1000 in the calls checked.
  int32_t errorSize = 0;
  std::string receipt;  // the receipt's bytes during the call
  // Behaviours write through these during the call to hand texts back to MidiaGerar.
  std::vector<char*> buffers;
};

// Every TestGenerator call is appended here; the fixture clears it in SetUp.
std::vector<GeneratorCall> gCalls;
// Runs inside the call, and its return value becomes the generator's result; with no behaviour set
// the generator returns 0.
std::function<int32_t(GeneratorCall&)> gBehaviour;

// Takes the generator's sixteen-argument form: it copies each argument as a C string, reads the
// receipt file named by the third argument while that file exists, and then runs gBehaviour.
int32_t TestGenerator(char* a1, char* a2, char* a3, char* a4, char* a5, char* a6, char* a7, char* a8, char* a9,
                      char* a10, char* a11, char* a12, char* a13, char* a14, char* a15, int32_t size) {
  GeneratorCall call;
  call.buffers = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
  for (char* b : call.buffers) call.texts.emplace_back(b);
  call.errorSize = size;
  // The receipt is gone after MidiaGerar returns, so its bytes must be captured during the call.
  call.receipt = ReadFileBytes(a3);
  const int32_t result = gBehaviour ? gBehaviour(call) : 0;
  // The call is recorded only after gBehaviour returns, so a behaviour that throws leaves no
  // entry.
  gCalls.push_back(call);
  return result;
}

class MediaGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals are reset for each test because TestGenerator is a plain function and cannot
    // reach the fixture.
    gCalls.clear();
    gBehaviour = nullptr;
    // The clock moves on a second at every reading, unless stopped.
    env.clock.ticks = true;
    env.clock.now = {2004, 3, 5, 14, 7, 9, 0};
    env.clock.randoms = {0.000415};  // 0.000415 * 99999 + 1 gives 42
    window.mediaFolder = media.path();
    // dados.txt is prepared as a validated RS file; its CNPJ and CRC appear in the names and
    // receipts checked below.
    testing::PrepareValidatedFile(session, data.File("dados.txt"), "RS");
  }
  // gBehaviour may capture a test's locals by reference, so it is dropped before those locals go.
  void TearDown() override { gBehaviour = nullptr; }

  // Runs MidiaGerar with TestGenerator as the generator.
  bool Generate() { return MidiaGerar(session, window, state, TestGenerator); }
  // Both .cte and .CTE are counted, since names differ by case on this file system; folders with
  // those extensions are listed too.
  std::vector<std::string> ProgramFolderReceipts() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(env.folder()))
      if (e.path().extension() == ".cte" || e.path().extension() == ".CTE") names.push_back(e.path().filename());
    return names;
  }

  // env supplies the program folder, the clock, the prompts and the started processes that
  // MidiaGerar works with.
  FakeEnvironment env;
  TempDir data, media;
  validation::ValidationSession session;
  RecordingMediaWindow window;
  MediaState state;
};

// In folder mode MidiaGerar names the medium from the clock and the draw, writes the receipt,
// passes fifteen texts and the error size, and removes the receipt afterwards.
TEST_F(MediaGeneration, NamesTheMediumAndPassesTheSixteenArgumentsInFolderMode) {
  window.fileMode = false;
  ASSERT_TRUE(Generate());
  const std::string name = "RS_12345678000195_0503200414070900042.ZIP";
  // 41 characters: 2 + 1 + 14 + 1 + 8 + 6 + 5 + 4.
  ASSERT_EQ(name.size(), 41u);
  EXPECT_EQ(state.gsArquivoMidia, media.File(name));
  EXPECT_EQ(state.gsCRCArquivo, "CBF43926");  // the CRC-32 of "123456789"
  ASSERT_EQ(gCalls.size(), 1u);
  // The receipt: the second clock reading, the medium's number.
  const std::string receipt = env.folder() + "/RS_12345678000195_0503200414071000042.cte";
  // The medium path, the receipt path and the CRC sit at indexes 1, 2 and 12; the last text is the
  // error buffer, empty on entry.
  const std::vector<std::string> expected = {data.File("dados.txt") + ",TXT,1;",
                                             media.File(name),
                                             receipt,
                                             "CL_PADRAO",
                                             "QEM",
                                             "ECF/QEM",
                                             "q2v8T)r#B4",
                                             "11",
                                             std::to_string(kVersionMajor),
                                             std::to_string(kVersionMinor),
                                             std::to_string(kVersionRevision),
                                             "RS",
                                             "CBF43926",
                                             "k471wmd62pa9",
                                             ""};
  EXPECT_EQ(gCalls[0].texts, expected);
  EXPECT_EQ(gCalls[0].errorSize, 1000);
  // The receipt is removed once the generator has returned.
  EXPECT_FALSE(fs::exists(receipt));
  // Folder mode: nothing asked, the tab stays.
  EXPECT_EQ(window.calls, std::vector<std::string>{"MediumGenerated"});
  EXPECT_TRUE(env.prompts.shown.empty());
}

// Each state gets its own receipt body after a shared head with the CNPJ and CRC, written in a
// single-byte code page with CR LF line ends.
TEST_F(MediaGeneration, WritesTheReceiptOfEachStateInTheFilesCodePage) {
  const std::string head =
      "  CNPJ: 12.345.678/0001-95\r\n"
      "  CRC do arquivo: CBF43926\r\n"
      "\r\n";
  const struct {
    const char* uf;
    std::string body;
  } cases[] = {
      {"rs",
       "    Apontamos o recebimento do arquivo descrito acima. Para sua\r\n"
       "  maior seguran\xE7"
       "a quanto \xE0 entrega de seus documentos, recomendamos\r\n"
       "  verificar na sua caixa postal que V.Sa. escolheu quando da trans-\r\n"
       "  miss\xE3"
       "o do arquivo, os recibos definitivos dos documentos remetidos.\r\n"
       "\r\n"
       "    Comprovante de transmiss\xE3"
       "o representativo de documentos (sem\r\n"
       "  valor fiscal). Este comprovante ser\xE1 substitu\xED"
       "do pelo recibo\r\n"
       "  definitivo ap\xF3s o processamento das informa\xE7\xF5"
       "es.\r\n"},
      {"SP",
       "    Apontamos o recebimento do arquivo descrito acima.\r\n"
       "\r\n"
       "    O arquivo recepcionado est\xE1 sujeito a verifica\xE7\xF5"
       "es posteriores.\r\n"},
  };
  window.fileMode = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uf);
    gCalls.clear();
    // Only the state's two letters change between rows; a lower-case rs still gets the RS text.
    session.file.gsUF[0] = c.uf[0];
    session.file.gsUF[1] = c.uf[1];
    ASSERT_TRUE(Generate());
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].receipt, head + c.body);
  }
}

// A medium of the drawn name already in the folder makes MidiaGerar draw again until the name is
// free.
TEST_F(MediaGeneration, DrawsAnotherNumberWhileAMediumOfThatNameExists) {
  window.fileMode = false;
  // With the clock stopped every reading gives the same time, so only the number can change the
  // name.
  env.clock.ticks = false;
  // The first two draws both give 42, a taken name, so one retry is not enough to reach 0.5.
  env.clock.randoms = {0.000415, 0.000415, 0.5};
  const std::string taken = media.File("RS_12345678000195_0503200414070900042.ZIP");
  WriteFileBytes(taken, "older medium");
  ASSERT_TRUE(Generate());
  // The third draw: 0.5 * 99999 + 1 gives 50000.
  EXPECT_EQ(state.gsArquivoMidia, media.File("RS_12345678000195_0503200414070950000.ZIP"));
  EXPECT_EQ(ReadFileBytes(taken), "older medium");
  // The receipt is named with the redrawn number as well.
  EXPECT_NE(gCalls.at(0).texts[2].find("50000.cte"), std::string::npos);
}

TEST_F(MediaGeneration, TakesBackTheTextsTheGeneratorRewrote) {
  window.fileMode = false;
  gBehaviour = [](GeneratorCall& call) {
    // Indexes 1 and 12 are the medium path and the CRC; MidiaGerar reads both back after the call.
    std::strcpy(call.buffers[1], "/elsewhere/m.ZIP");
    std::strcpy(call.buffers[12], "ABC");
    return 0;
  };
  ASSERT_TRUE(Generate());
  EXPECT_EQ(state.gsArquivoMidia, "/elsewhere/m.ZIP");
  EXPECT_EQ(state.gsCRCArquivo, "ABC");
}

// Each refusal shows one Critical prompt with its own title and text; only a generator failure
// calls the generator.
TEST_F(MediaGeneration, RefusesAMissingChangedReplacedOrRejectedFileAndReportsTheGeneratorsFailure) {
  const std::string path = data.File("dados.txt");
  const struct {
    const char* name;
    std::function<void(validation::ValidationSession&)> arrange;
    const char* title;
    std::string text;
    std::vector<std::string> windowCalls;
    bool generatorCalled;
  } cases[] = {
      {"missing", [&](auto&) { fs::remove(path); }, "Tessivar", "O Aquivo " + path + " não foi encontrado!", {}, false},
      {"rejections",
       [](auto& s) {
         // A single critique that is a rejection stops the run as a file with errors.
         s.critiques.glQtdCriticas = 1;
         s.critiques.glQtdRejeicoes = 1;
       },
       "Tessivar",
       "O Aquivo " + path + " contém erros! Este processo não poderá continuar",
       {},
       false},
      {"changed",
       [](auto& s) { s.file.gdtModificacao.nanoseconds += 1; },
       "Tessivar",
       "O arquivo foi modificado! Voce deverá validá-lo novamente.",
       {"ShowTab 1"},
       false},
      // Another file put in its place with the same modification time, as a
      // copy that keeps times leaves it.
      {"replaced, same time",
       [&](auto&) {
         struct stat before {};
         ASSERT_EQ(::stat(path.c_str(), &before), 0);
         WriteFileBytes(path + ".novo", "outro conteúdo\r\n");
         // The old access and modification times are copied to the new file, so the refusal cannot
         // rest on the modification time alone.
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, (path + ".novo").c_str(), times, 0), 0);
         ASSERT_EQ(::rename((path + ".novo").c_str(), path.c_str()), 0);
       },
       "Tessivar",
       "O arquivo foi modificado! Voce deverá validá-lo novamente.",
       {"ShowTab 1"},
       false},
      {"generator fails",
       [](auto&) {
         // Writes a message padded with blanks and holding a single-byte ã into the last text, the
         // error buffer, and returns 1; the prompt shows it trimmed and in UTF-8.
         gBehaviour = [](GeneratorCall& call) {
           std::strcpy(call.buffers[14], "  N\xE3o achou o arquivo  ");
           return 1;
         };
       },
       "Gerar Midia",
       "Ocorreu o seguinte erro ao Gerar a Midia de Transmissão: \nNão achou o arquivo",
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    validation::ValidationSession s;
    // Each row gets its own session, window and state; PrepareValidatedFile also writes the file
    // again after the missing row removed it.
    testing::PrepareValidatedFile(s, path, "RS");
    RecordingMediaWindow w;
    w.mediaFolder = media.path();
    // A state from an earlier generation: a refusal must leave gsArquivoMidia as it was.
    MediaState st{"earlier.ZIP", "1"};
    gCalls.clear();
    gBehaviour = nullptr;
    env.prompts.shown.clear();
    // arrange runs after gBehaviour is reset, so the generator-fails row's behaviour holds for
    // this call.
    c.arrange(s);
    env.prompts.Script(PromptAnswer::Ok);
    EXPECT_FALSE(MidiaGerar(s, w, st, TestGenerator));
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
    EXPECT_EQ(env.prompts.shown[0].title, c.title);
    EXPECT_EQ(env.prompts.shown[0].text, c.text);
    // A changed or replaced file sends the window to tab 1; the other refusals make no window
    // call.
    EXPECT_EQ(w.calls, c.windowCalls);
    EXPECT_EQ(gCalls.size(), c.generatorCalled ? 1u : 0u);
    if (!c.generatorCalled) {
      EXPECT_EQ(st.gsArquivoMidia, "earlier.ZIP");
    }
    // No row, the generator's failure included, leaves a receipt behind.
    EXPECT_TRUE(ProgramFolderReceipts().empty());
  }
}

// In file mode a successful generation asks whether to transmit now, then always lists the medium
// and shows tab 4.
TEST_F(MediaGeneration, InFileModeOffersTheTransmissionThenShowsTheMediaTab) {
  const std::string hov = data.File("Hov.exe");
  // An empty file named Hov.exe is enough for the program-path check.
  WriteFileBytes(hov, "");
  window.hovPath = hov;
  for (PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
    env.prompts.shown.clear();
    env.processes.started.clear();
    window.calls.clear();
    env.prompts.Script(answer);
    ASSERT_TRUE(Generate());
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Question);
    EXPECT_EQ(env.prompts.shown[0].title, "Transmitir Arquivo");
    EXPECT_EQ(env.prompts.shown[0].text, "Mídia gerada com sucesso. Deseja transmitir agora ?");
    EXPECT_EQ(env.prompts.shown[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"MediumGenerated", "ShowTab 4"}));
    if (answer == PromptAnswer::Yes) {
      // Yes starts the program at hovPath with the medium's path as its only argument.
      EXPECT_EQ(env.processes.started, (std::vector<testing::FakeProcesses::Started>{{hov, {state.gsArquivoMidia}}}));
    } else {
      EXPECT_TRUE(env.processes.started.empty());
    }
  }
}

// The media folder comes from the window's box, trimmed; when it does not exist the program's own
// Midias folder is used and created.
TEST_F(MediaGeneration, FallsBackToTheProgramsMediaFolder) {
  window.fileMode = false;
  // A box with blanks around an existing folder: trimmed, kept.
  window.mediaFolder = "  " + media.path() + " ";
  ASSERT_TRUE(Generate());
  // The trimmed path is written back to the window's box.
  EXPECT_EQ(window.mediaFolder, media.path());
  // A folder that does not exist: the program's "Midias", created once...
  const std::string midias = env.folder() + "/Midias";
  window.mediaFolder = media.File("nao existe");
  ASSERT_TRUE(Generate());
  EXPECT_EQ(window.mediaFolder, midias);
  EXPECT_TRUE(fs::is_directory(midias));
  EXPECT_EQ(fs::path(state.gsArquivoMidia).parent_path(), midias);
  // Neither run lists media again: the first used an existing folder and the second created
  // Midias.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"MediumGenerated", "MediumGenerated"}));
  // ...and listed again when it exists already.
  window.mediaFolder = "";
  window.calls.clear();
  ASSERT_TRUE(Generate());
  // With Midias already there, an empty box makes the window list it before the medium is
  // generated.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"ListMedia", "MediumGenerated"}));
}

// Every file in the program folder ending in .cte or .CTE is removed after a generation, whether
// it succeeds or fails.
TEST_F(MediaGeneration, EveryReceiptGoesAlsoAfterAFailure) {
  window.fileMode = false;
  WriteFileBytes(env.folder() + "/stray.cte", "old");
  WriteFileBytes(env.folder() + "/OTHER.CTE", "old");
  WriteFileBytes(env.folder() + "/Config.ini", "kept");
  fs::create_directory(env.folder() + "/folder.cte");
  ASSERT_TRUE(Generate());
  // Only the folder is left among the .cte entries, and Config.ini shows other files are
  // untouched.
  EXPECT_EQ(ProgramFolderReceipts(), std::vector<std::string>{"folder.cte"});
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"), "kept");
  EXPECT_TRUE(fs::is_directory(env.folder() + "/folder.cte"));

  // The generator's library cannot be used: reported, receipts gone.
  WriteFileBytes(env.folder() + "/stray.cte", "old");
  // A Failure thrown with the entry-point code is reported with the routine's name and its
  // message.
  gBehaviour = [](GeneratorCall&) -> int32_t { throw Failure(err::kEntryPointNotFound, "no generator"); };
  env.prompts.Script(PromptAnswer::Ok);
  EXPECT_FALSE(Generate());
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_NE(env.prompts.shown[0].text.find("MidiaGerar"), std::string::npos) << env.prompts.shown[0].text;
  EXPECT_NE(env.prompts.shown[0].text.find("no generator"), std::string::npos);
  // The receipts are removed after this failure too.
  EXPECT_EQ(ProgramFolderReceipts(), std::vector<std::string>{"folder.cte"});
}

TEST_F(MediaGeneration, AnUndeletableReceiptIsReportedAndTheProgramGoesOn) {
  window.fileMode = false;
  std::unique_ptr<testing::ReadOnlyFolder> locked;
  // The folder is locked from inside the generator call, after the receipt is written, so only the
  // deletion of the receipt fails.
  gBehaviour = [&](GeneratorCall&) {
    locked = std::make_unique<testing::ReadOnlyFolder>(env.folder());
    return 0;
  };
  env.prompts.Script(PromptAnswer::Ok);
  const bool generated = Generate();
  // The lock is released before any skip or assertion, so the folder is writable again whatever
  // follows.
  const bool effective = locked->Effective();
  locked.reset();
  if (!effective) GTEST_SKIP() << "the folder stays writable here";
  EXPECT_TRUE(generated);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  const std::string& report = env.prompts.shown[0].text;
  EXPECT_NE(report.find("KillFiles"), std::string::npos) << report;
  // The report names the cleanup routine and its file pattern.
  EXPECT_NE(report.find("pFile=*.cte"), std::string::npos) << report;
  // The one receipt that could not be deleted stays, and generation still counts as done.
  EXPECT_EQ(ProgramFolderReceipts().size(), 1u);
  EXPECT_EQ(window.calls, std::vector<std::string>{"MediumGenerated"});
}

// TransmiteArq starts the program only from an existing file path; otherwise it shows a message
// and sends the user to the path box.
TEST(TransmiteArq, NeedsAnExistingProgramAndPassesTheMediumAsOneArgument) {
  FakeEnvironment env;
  TempDir dir;
  const std::string hov = dir.File("Hov.exe");
  WriteFileBytes(hov, "");
  const std::string medium = dir.File("pasta com brancos/RS_x.ZIP");
  const std::string noPath =
      "Para fazer a transmissão é preciso configurar o caminho completo\ndo HOV na página Configurar.";
  const std::string badPath = "Caminho completo do HOV inválido. Configure novamente.";
  const struct {
    std::string hovPath;
    std::string message;  // "" when the program starts
  } cases[] = {{"", noPath}, {"   ", noPath}, {dir.File("ausente.exe"), badPath}, {dir.path(), badPath}, {hov, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hovPath);
    RecordingMediaWindow w;
    w.hovPath = c.hovPath;
    env.prompts.shown.clear();
    env.processes.started.clear();
    if (!c.message.empty()) env.prompts.Script(PromptAnswer::Ok);
    TransmiteArq(medium, w);
    if (c.message.empty()) {
      EXPECT_TRUE(env.prompts.shown.empty());
      // The medium's path, blanks included, is passed as a single argument.
      EXPECT_EQ(env.processes.started, (std::vector<testing::FakeProcesses::Started>{{hov, {medium}}}));
      EXPECT_TRUE(w.calls.empty());
    } else {
      ASSERT_EQ(env.prompts.shown.size(), 1u);
      EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Information);
      EXPECT_EQ(env.prompts.shown[0].title, "Tessivar");
      EXPECT_EQ(env.prompts.shown[0].text, c.message);
      // On refusal the window goes to tab 0 and puts the focus in the path box.
      EXPECT_EQ(w.calls, (std::vector<std::string>{"ShowTab 0", "FocusHovPath"}));
      EXPECT_TRUE(env.processes.started.empty());
    }
  }

  // A program that does not start is reported with the medium's path.
  RecordingMediaWindow w;
  w.hovPath = hov;
  env.prompts.shown.clear();
  env.processes.startSucceeds = false;
  env.prompts.Script(PromptAnswer::Ok);
  TransmiteArq(medium, w);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_NE(env.prompts.shown[0].text.find("TransmiteArq"), std::string::npos);
  // The report names TransmiteArq and the sArq parameter with the medium's path.
  EXPECT_NE(env.prompts.shown[0].text.find("sArq=" + medium), std::string::npos);

  // "Transmitir..." without a medium generated does nothing.
  env.processes.started.clear();
  // A medium path of a single blank counts as no medium generated.
  TransmiteMidiaGerada(MediaState{" ", ""}, w);
  EXPECT_TRUE(env.processes.started.empty());
}

TEST(MediaList, RecognisesMediumNames) {
  // The name must end in .ZIP in any letter case, and text such as (copia) may come before it. A
  // dash in place of the first underscore, a one-letter state or a 12-digit stamp is refused,
  // while 14 or 19 digits pass.
  const struct {
    const char* name;
    bool medium;
  } cases[] = {
      {"RS_12345678000195_0503200414070900042.ZIP", true},
      {"RS_12345678000195_05032004140709.ZIP", true},
      {"RS_12345678000195_0503200414070900042 (copia).zip", true},
      {"RS_12345678000195_0503200414070900042.ZIP.bak", false},
      {"RS_12345678000195_050320041407.ZIP", false},
      {"RS-12345678000195_0503200414070900042.ZIP", false},
      {"R_12345678000195_0503200414070900042.ZIP", false},
      {"RÇ_12345678000195_0503200414070900042.ZIP", true},  // one character, two bytes
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMediumFileName(c.name), c.medium) << c.name;
}

TEST(MediaList, RowsShowTheProtocolTheTransmissionAndTheDestination) {
  // T: protocol at 24-30, date 39-46, time 47-52, destination 206-260, state 286-287.
  auto info = [](std::string protocol, std::string date, std::string time, std::string destination, std::string uf) {
    // The positions above count from 1, so each offset is one less: the protocol at column 24 is
    // offset 23.
    std::string t(321, ' ');
    t.replace(23, protocol.size(), protocol);
    t.replace(38, date.size(), date);
    t.replace(46, time.size(), time);
    t.replace(205, destination.size(), destination);
    t.replace(285, uf.size(), uf);
    return t;
  };
  // NULs at both ends of a record that is otherwise blank but for the state: the NULs are dropped
  // and the destination still shows the state.
  std::string withNuls = info("", "", "", "", "RS");
  withNuls[0] = '\0';
  withNuls[320] = '\0';
  // Date 20040305 and time 093015 become 05/03/2004 9:30:15, with no leading zero on the hour. The
  // destination is the state, a dash and the trimmed text, converted to UTF-8. An error fills the
  // protocol column and leaves the rest empty, and an all-blank record gives empty columns.
  const struct {
    const char* name;
    std::string info, error;
    MediaRow row;
  } cases[] = {
      {"transmitted",
       info("1234567", "20040305", "093015", "Secretaria da Fazenda", "RS"),
       "",
       {"m.ZIP", "1234567", "05/03/2004 9:30:15", "RS - Secretaria da Fazenda"}},
      {"midnight",
       info("0000001", "20041231", "000000", "S\xE3o Paulo", "SP"),
       "",
       {"m.ZIP", "0000001", "31/12/2004 0:00:00", "SP - São Paulo"}},
      {"not transmitted", withNuls, "", {"m.ZIP", "", "", "RS - "}},
      {"refused", "", "Não achou m.ZIP !", {"m.ZIP", "Não achou m.ZIP !", "", ""}},
      {"blank", std::string(321, ' '), "", {"m.ZIP", "", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(MediaRowFromInfo("m.ZIP", c.info, c.error), c.row) << c.name;
}

TEST(MediaList, RemovesAMediumOnlyWhenTheUserSaysYes) {
  FakeEnvironment env;
  TempDir dir;
  const std::string name = "RS_12345678000195_0503200414070900042.ZIP";
  WriteFileBytes(dir.File(name), "m");
  env.prompts.Script(PromptAnswer::No);
  // No leaves the file in place and returns false.
  EXPECT_FALSE(RemoverMidia(dir.path(), name));
  EXPECT_TRUE(fs::exists(dir.File(name)));
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Question);
  EXPECT_EQ(env.prompts.shown[0].title, "Remover Mídia");
  EXPECT_EQ(env.prompts.shown[0].text,
            "Você tem certeza que deseja remover o arquivo de mídia\n" + dir.File(name) + " ?");
  EXPECT_EQ(env.prompts.shown[0].buttons, PromptButtons::YesNo);

  env.prompts.Script(PromptAnswer::Yes);
  EXPECT_TRUE(RemoverMidia(dir.path(), name));
  EXPECT_FALSE(fs::exists(dir.File(name)));
  // Gone already: nothing is asked.
  EXPECT_FALSE(RemoverMidia(dir.path(), name));
  EXPECT_EQ(env.prompts.shown.size(), 2u);
}

TEST(MediaList, AFolderThatDoesNotExistListsNothing) {
  FakeEnvironment env;
  TempDir dir;
  // A missing folder gives no value at all, unlike an existing empty folder, which gives an empty
  // list.
  EXPECT_FALSE(ListarMidias(dir.File("ausente")).has_value());
  ASSERT_TRUE(ListarMidias(dir.path()).has_value());
  EXPECT_TRUE(ListarMidias(dir.path())->empty());
}

}  // namespace
}  // namespace tessivar::mainwindow
