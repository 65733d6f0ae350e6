// Files that are not data files, files that go away during a run, the
// header pre-validation's messages, and state carried between runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

#include "foundation/failure.h"
#include "read_only_folder.h"
#include "qem_builder.h"
#include "validation/record_pass.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

using validation::ValidationSession;

TEST(LastDayOfMonth, EveryKindOfMonthAndTheLastDate) {
  EXPECT_EQ(validation::LastDayOfMonth(DateSerial(2024, 2, 10)), 29);
  EXPECT_EQ(validation::LastDayOfMonth(DateSerial(2026, 2, 1)), 28);
  EXPECT_EQ(validation::LastDayOfMonth(DateSerial(2026, 4, 30)), 30);
  EXPECT_EQ(validation::LastDayOfMonth(DateSerial(9999, 12, 31)), 31);
  EXPECT_EQ(validation::LastDayOfMonth(kZeroDate), 31);
}

TEST(MontaTempo, SecondsAndMinutes) {
  struct Case {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "0 seg"},        {45, "45 seg"},         {60, "60 seg"},
               {61, "1 min 1 seg"}, {3600, "60 min 0 seg"}, {3725, "62 min 5 seg"}};
  for (const Case& c : cases) EXPECT_EQ(validation::MontaTempo(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(validation::MontaTempo(std::string("61 s")), "1 min 1 seg");
  EXPECT_EQ(validation::MontaTempo(std::string("x")), "0 seg");
}

// The header messages, checked on the pre-validation alone.
struct HeaderCase {
  const char* name;
  std::vector<std::string> lines;
  bool raw;  // lines are joined without line ends
  bool accepted;
  std::vector<std::string> prompts;
};
// Cases print as their name in test listings.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderTest : public ValidationTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, MessagesAndVerdict) {
  const HeaderCase& c = GetParam();
  std::string bytes;
  for (const std::string& l : c.lines) bytes += c.raw ? l : l + "\r\n";
  path = dir.File("h.txt");
  WriteFileBytes(path, bytes);
  session->file.gsArquivoAtual = path;
  EXPECT_EQ(validation::PreValida(*session), c.accepted);
  EXPECT_EQ(PromptTexts(env.prompts), c.prompts);
}

std::string WithUf(const char* uf) { return Rec("").Put(1, R65()).Put(104, uf).str(); }
std::string Purpose(const char* code) { return Rec("").Put(1, R10()).Put(126, code).str(); }

const char* kNoHeader = "Arquivo Invalido: TR10 e/ou TR11 não encontrado!";
const char* kThird = "Tessivar: O terceiro registro do arquivo deve ser TR65 ou TR90";
const char* kBahia = "Tessivar: Finalidade 4 é válida apenas para a Bahia";

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderTest,
    ::testing::Values(
        HeaderCase{"empty", {}, false, false, {kNoHeader}}, HeaderCase{"one_line", {R10()}, false, false, {kNoHeader}},
        HeaderCase{"first_line_127",
                   {R10().str() + "X", R11()},
                   false,
                   false,
                   {"Registro Tipo 10: Registro com tamanho inválido\r\nO Registro tipo 10 deve conter 126 bytes"}},
        HeaderCase{"first_line_not_10",
                   {R11(), R11()},
                   false,
                   false,
                   {"TR10 Inválido: A primeira linha do arquivo deve conter um registro tipo 10!"}},
        HeaderCase{"second_line_12",
                   {R10(), Rec("12")},
                   false,
                   false,
                   {"TR11 Inválido: A segunda linha do arquivo deve conter um registro tipo 11!"}},
        HeaderCase{"second_line_short",
                   {R10(), "11"},
                   false,
                   false,
                   {"Registro Tipo 11: Registro com tamanho inválido\r\nO Registro tipo 11 deve conter 126 bytes"}},
        HeaderCase{"lf_only_lines",
                   {R10().str() + "\n", R11().str() + "\n", R65().str() + "\n"},
                   true,
                   false,
                   {"Registro Tipo 10: Registro com tamanho inválido\r\nO Registro tipo 10 deve conter 126 bytes"}},
        HeaderCase{"header_only", {R10(), R11()}, false, false, {kThird}},
        HeaderCase{"third_is_90", {R10(), R11(), Rec("90")}, false, true, {}},
        HeaderCase{"bad_header_fields",
                   {Rec("").Put(1, R10()).Put(64, "03").str(), R11(), R65()},
                   false,
                   false,
                   {"TR10/TR11 Inválido: Registro Tipo 10 e/ou Tipo 11 com problema! A validação não pôde prosseguir. "
                    "Verifique as inconsistências e processe o arquivo novamente!"}},
        HeaderCase{"unknown_state_and_purpose_4",
                   {Purpose("4"), R11(), WithUf("rs")},
                   false,
                   false,
                   {"TR10/TR11 Inválido: Primeiro registro tipo 65 com UF inválida! A validação não pôde prosseguir. "
                    "Verifique as inconsistências e processe o arquivo novamente!",
                    kBahia}},
        HeaderCase{"RN_purpose_3",
                   {Purpose("3"), R11(), WithUf("RN")},
                   false,
                   false,
                   {"Tessivar: UF=RN aceita apenas finalidade 1 e 2"}},
        HeaderCase{"RN_purpose_2", {Purpose("2"), R11(), WithUf("RN")}, false, true, {}},
        HeaderCase{"RS_purpose_3", {Purpose("3"), R11(), WithUf("RS")}, false, true, {}},
        HeaderCase{"SP_purpose_4", {Purpose("4"), R11(), WithUf("SP")}, false, false, {kBahia}},
        HeaderCase{"BA_purpose_4", {Purpose("4"), R11(), WithUf("BA")}, false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValidationTest, HeaderStateIsKeptForTheRun) {
  path = dir.File("h.txt");
  WriteFileBytes(path, QemFile::Valid().Bytes());
  session->file.gsArquivoAtual = path;
  struct Labels : validation::MainView {
    std::array<std::string, 13> last;
    void ShowRecord10(const std::array<std::string, 13>& l) override { last = l; }
  } labels;
  validation::ScopedMainView attached(*session, labels);
  ASSERT_TRUE(validation::PreValida(*session));
  EXPECT_EQ(std::string(session->file.gsUF, 2), "SP");
  EXPECT_EQ(session->file.gtRegistro10.Line(), std::string(R10()));
  EXPECT_EQ(session->file.gdTamanhoArquivo, 6 * 128);
  EXPECT_EQ(labels.last[2], "11.222.333/0001-81");
  EXPECT_EQ(labels.last[8], "01/01/2026");
  EXPECT_EQ(labels.last[10], "2 - Convênio ECF 01/01");
  EXPECT_EQ(labels.last[12], "1 - Normal");
}

// Files that are no data files at all: a message, never a crash or a hang.
TEST_F(ValidationTest, NotADataFile) {
  EXPECT_FALSE(Validate(""));
  EXPECT_EQ(PromptTexts(env.prompts), std::vector<std::string>{kNoHeader});

  std::mt19937 rng(7);
  std::string noise(64 << 10, '\0');
  for (char& ch : noise) ch = static_cast<char>(rng());
  EXPECT_FALSE(Validate(noise, "noise.txt"));

  env.prompts.shown.clear();
  EXPECT_FALSE(ValidatePath(dir.path()));
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_NE(env.prompts.shown[0].text.find("Rotina:Tessivar.frmMain.PreValida"), std::string::npos);
  EXPECT_NE(ReadFileBytes(env.folder() + "/QEM_ERROS.txt").find("PreValida"), std::string::npos);

  std::string fifo = dir.File("fifo.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ValidatePath(fifo));
}

// A data file whose last line is hundreds of MiB long, without a line end.
TEST_F(ValidationTest, HugeLineIsMeasuredNotKept) {
  path = dir.File("huge.txt");
  QemFile f = QemFile::Valid();
  f.lines.pop_back();
  WriteFileBytes(path, f.Bytes());
  off_t body = static_cast<off_t>(f.Bytes().size());
  ASSERT_EQ(truncate(path.c_str(), body + (300 << 20)), 0);  // sparse: reads as NUL bytes
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_FALSE(ValidatePath(path));
  getrusage(RUSAGE_SELF, &after);
  std::string nul2("\0\0", 2);
  EXPECT_EQ(CritiqueLines(*session),
            (std::vector<std::string>{"6\t" + nul2 + "\tRejeição\tTipo de registro desconhecido",
                                      "6\t  \tRejeição\tRegistro do tipo 90 não encontrado"}));
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // KiB
}

// A 2 GiB first line without a line end (sparse, so no disk is used) is
// rejected by its first bytes, without reading the line to its end.
TEST_F(ValidationTest, HugeFirstLineIsRejectedWithoutReadingIt) {
  struct Case {
    std::string head;
    std::string prompt;
  };
  const Case cases[] = {
      {"10", "Registro Tipo 10: Registro com tamanho inválido\r\nO Registro tipo 10 deve conter 126 bytes"},
      {"", "TR10 Inválido: A primeira linha do arquivo deve conter um registro tipo 10!"},
  };
  for (const Case& c : cases) {
    path = dir.File("huge_first.txt");
    WriteFileBytes(path, c.head);
    ASSERT_EQ(truncate(path.c_str(), off_t{2} << 30), 0);
    env.prompts.shown.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ValidatePath(path));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(PromptTexts(env.prompts), std::vector<std::string>{c.prompt});
    EXPECT_LT(seconds, 5.0);  // reading the whole line takes far longer
    std::remove(path.c_str());
  }
}

// Another program acts on the file during the run. Gone before its lines
// are counted: a failure, reported. Gone, replaced, appended to or written
// over once the pass reads it, or replaced before: what was read is not the
// file, so it gets no verdict and the user hears to validate it again. The
// same for a header rejected while the file was replaced.
TEST_F(ValidationTest, AFileChangedDuringTheRunGetsNoVerdict) {
  enum class Change { Removed, ReplacedByText, Appended, WrittenOver };
  const char* kHeader = "ShowRecord10";
  struct Case {
    const char* when;
    Change change;
    bool failure;  // reported as a file that could not be read
  } cases[] = {
      {kHeader, Change::ReplacedByText, false},
      {"repaint", Change::Removed, true},
      {"repaint", Change::ReplacedByText, false},
      {"Validando registros do arquivo...", Change::Removed, false},
      {"Validando registros do arquivo...", Change::ReplacedByText, false},
      {"Validando registros do arquivo...", Change::Appended, false},
      {"Validando registros do arquivo...", Change::WrittenOver, false},
  };
  struct Changer : validation::RunView {
    std::string target, when;
    Change change = Change::Removed;
    void SetStatusText(const std::string& t) override {
      if (t != when) return;
      if (change == Change::Removed) {
        std::remove(target.c_str());
      } else if (change == Change::ReplacedByText) {
        WriteFileBytes(target + ".novo", "texto qualquer\r\n");
        std::rename((target + ".novo").c_str(), target.c_str());
      } else {
        const int fd = ::open(target.c_str(), change == Change::Appended ? O_WRONLY | O_APPEND : O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, "XX\r\n", 4, 3 * 128), 4);
        ::close(fd);
      }
    }
    void Repaint() override { SetStatusText("repaint"); }
  };
  struct Verdicts : validation::MainView {
    Changer* changer = nullptr;
    std::vector<std::string> calls;
    void ShowRecord10(const std::array<std::string, 13>&) override { changer->SetStatusText("ShowRecord10"); }
    void SetVerdict(const std::string& summary, const std::string&) override { calls.push_back(summary); }
    void MontaResultado() override { calls.push_back("MontaResultado"); }
    void Reseta() override { calls.push_back("Reseta"); }
  };
  // A header that is rejected, for the change while the header is read.
  QemFile rejected = QemFile::Valid();
  rejected.lines[0] = Rec("").Put(1, R10()).Put(64, "03").str();
  const std::string kModified = "Tessivar: O arquivo foi modificado! Voce deverá validá-lo novamente.";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.when) + ", change " + std::to_string(static_cast<int>(c.change)));
    const bool header = std::string(c.when) == kHeader;
    Changer changer;
    Verdicts main;
    main.changer = &changer;
    changer.when = c.when;
    changer.change = c.change;
    path = dir.File("dados.txt");
    WriteFileBytes(path, (header ? rejected : QemFile::Valid()).Bytes());
    // Written an hour ago, as a file usually is before its run: any write
    // during the run gets a newer time.
    const timespec hourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), hourAgo, 0), 0);
    changer.target = path;
    validation::ScopedRunView attachedRun(*session, changer);
    validation::ScopedMainView attachedMain(*session, main);
    env.prompts.shown.clear();

    EXPECT_FALSE(ValidatePath(path));
    EXPECT_EQ(session->bFalhaArquivo, c.failure);
    EXPECT_EQ(session->bArquivoAlterado, !c.failure);
    if (c.failure) {
      EXPECT_EQ(env.prompts.shown.size(), 1u);  // the error report, shown
      continue;
    }
    ASSERT_FALSE(env.prompts.shown.empty());
    EXPECT_EQ(env.prompts.shown.back().icon, PromptIcon::Critical);
    const std::vector<std::string> shown = PromptTexts(env.prompts);
    if (header) {
      // The header's own message first; its verdict is then taken back.
      EXPECT_EQ(shown.size(), 2u);
      EXPECT_EQ(main.calls, (std::vector<std::string>{"ARQUIVO REJEITADO", "MontaResultado", "Reseta"}));
    } else {
      EXPECT_EQ(shown.size(), 1u);
      EXPECT_EQ(main.calls, std::vector<std::string>{"Reseta"});
    }
    EXPECT_EQ(shown.back(), kModified);
    EXPECT_EQ(session->critiques.GetQtdCriticas(), 0);
    for (int32_t v : session->critiques.gaResumo) EXPECT_EQ(v, 0);
    EXPECT_EQ(session->file.gsArquivoAtual, "");
  }
  // The next run of a file left alone gives its verdict again.
  env.prompts.shown.clear();
  EXPECT_TRUE(Validate(QemFile::Valid().Bytes()));
  EXPECT_FALSE(session->bArquivoAlterado);
  EXPECT_TRUE(env.prompts.shown.empty());
}

// A failure of a window during the run, outside the header check and the
// record pass (which report their own), ends the program with its report,
// which names the step the run had reached.
TEST_F(ValidationTest, AFailureDuringTheRunIsReportedWithItsStep) {
  struct Case {
    const char* call;  // the window call that fails
    int step;
  } cases[] = {
      {"HideResults", 20},         {"Calculando o tamanho do arquivo...", 60},
      {"SetLineProgress 100", 90}, {"Validação concluída", 90},
      {"MontaResultado", 90},      {"Reseta", 100},
  };
  struct Failing : validation::RunView, validation::MainView {
    ValidationSession* session = nullptr;
    std::string call;
    void Fail(const std::string& c) {
      if (c.rfind(call, 0) == 0) throw Failure(5, "Falha de teste");
    }
    void SetStatusText(const std::string& t) override { Fail(t); }
    void SetLineProgress(int percent) override {
      Fail("SetLineProgress " + std::to_string(percent));
      // Cancelled by the user as the pass goes, for the cancelled run's reset.
      if (call == "Reseta" && percent > 0) session->run.bCancelado = true;
    }
    void HideResults(const std::string&) override { Fail("HideResults"); }
    void MontaResultado() override { Fail("MontaResultado"); }
    void Reseta() override { Fail("Reseta"); }
  };
  session->singleFileMode = true;  // the summary is shown for an accepted file too
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Failing window;
    window.session = session.get();
    window.call = c.call;
    validation::ScopedRunView attachedRun(*session, window);
    validation::ScopedMainView attachedMain(*session, window);
    env.prompts.shown.clear();
    EXPECT_THROW(Validate(QemFile::Valid().Bytes()), ProgramEnded);
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_NE(env.prompts.shown[0].text.find("ArquivoValido"), std::string::npos);
    EXPECT_NE(env.prompts.shown[0].text.find("Erro Linha:" + std::to_string(c.step) + "\r\n"), std::string::npos)
        << env.prompts.shown[0].text;
  }
}

// An input that cannot be read, with a program folder where the log cannot
// be written (an installed program): the report names the file, is shown,
// and the program goes on; the unwritten log never turns into a second
// report that ends the program.
TEST_F(ValidationTest, UnreadableInputWithAnUnwritableLog) {
  enum class Kind { Missing, Folder, NoReadRight, GoneBeforeTheCount };
  struct Case {
    const char* name;
    Kind kind;
    const char* procedure;
  } cases[] = {
      {"missing", Kind::Missing, "Rotina:Tessivar.frmMain.PreValida"},
      {"folder", Kind::Folder, "Rotina:Tessivar.frmMain.PreValida"},
      {"no_read_right", Kind::NoReadRight, "Rotina:Tessivar.frmMain.PreValida"},
      {"gone_before_the_count", Kind::GoneBeforeTheCount, "Rotina:Tessivar.modMain.TextFileRowCountFSO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    path = dir.File(std::string(c.name) + ".txt");
    struct Remover : validation::RunView {
      std::string target;
      void Repaint() override { std::remove(target.c_str()); }
    } remover;
    std::optional<validation::ScopedRunView> attached;
    switch (c.kind) {
      case Kind::Missing:
        break;
      case Kind::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        break;
      case Kind::NoReadRight:
        WriteFileBytes(path, QemFile::Valid().Bytes());
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        break;
      case Kind::GoneBeforeTheCount:
        WriteFileBytes(path, QemFile::Valid().Bytes());
        remover.target = path;
        attached.emplace(*session, remover);
        break;
    }
    env.prompts.shown.clear();
    {
      ReadOnlyFolder readOnly(env.folder());
      if (!readOnly.Effective()) GTEST_SKIP() << "the folder stays writable here";
      EXPECT_FALSE(ValidatePath(path));
    }
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    const std::string& text = env.prompts.shown[0].text;
    EXPECT_NE(text.find(c.procedure), std::string::npos) << text;
    EXPECT_NE(text.find("=" + path + "\r\n"), std::string::npos) << text;
    EXPECT_TRUE(session->bFalhaArquivo);
    struct stat st {};
    EXPECT_NE(::stat((env.folder() + "/QEM_ERROS.txt").c_str(), &st), 0);
  }
}

// A stop left over from an earlier run must not hide the next file's
// header findings, and an earlier file's critiques and texts never leak.
TEST_F(ValidationTest, EachFileStartsClean) {
  session->run.bInterromper = true;
  session->run.bCancelado = true;
  QemFile bad = QemFile::Valid();
  bad.lines[0] = Rec("").Put(1, R10()).Put(64, "03").str();
  EXPECT_FALSE(Validate(bad.Bytes()));
  EXPECT_EQ(session->critiques.GetQtdCriticas(), 1);

  // Pre-validating a good file drops what the last one left.
  session->file.gsArquivoAtual = dir.File("good.txt");
  WriteFileBytes(session->file.gsArquivoAtual, QemFile::Valid().Bytes());
  EXPECT_TRUE(validation::PreValida(*session));
  EXPECT_EQ(session->critiques.GetQtdCriticas(), 0);
  for (int32_t v : session->critiques.gaResumo) EXPECT_EQ(v, 0);

  // Run-time texts of one file are gone when the next file starts.
  QemFile unmatched = QemFile::Valid();
  unmatched.lines[4] = Rec("").Put(1, unmatched.lines[4]).Put(3, kOtherCnpj).str();
  for (int run = 0; run < 2; ++run) {
    EXPECT_FALSE(Validate(unmatched.Bytes()));
    ASSERT_EQ(session->critiques.GetQtdCriticas(), 2);
    EXPECT_EQ(session->critiques[2].Descricao, 53) << run;
    EXPECT_EQ(session->tables.gaMensagens.size(), 54u);
  }
  EXPECT_TRUE(Validate(QemFile::Valid().Bytes()));
}

TEST_F(ValidationTest, CancelDuringThePassDropsTheCritiques) {
  struct Canceller : validation::RunView {
    ValidationSession* s = nullptr;
    void SetLineCounter(const std::string& t) override {
      if (t.rfind("775 de", 0) == 0) s->run.bCancelado = true;
    }
  } canceller;
  canceller.s = session.get();
  validation::ScopedRunView attached(*session, canceller);
  QemFile f = QemFile::Valid();
  f.lines.pop_back();
  for (int k = 0; k < 1000; ++k) f.lines.push_back("XX");
  f.AppendTotals();
  EXPECT_FALSE(Validate(f.Bytes()));
  EXPECT_EQ(session->critiques.GetQtdCriticas(), 0);
  EXPECT_EQ(session->file.gsArquivoAtual, "");
}

TEST_F(ValidationTest, RejectionCapStopsThePass) {
  QemFile f = QemFile::Valid();
  f.lines.pop_back();
  for (int k = 0; k < 30005; ++k) f.lines.push_back(k % 2 ? "XX" : "YY");
  f.AppendTotals();
  EXPECT_FALSE(Validate(f.Bytes()));
  EXPECT_EQ(session->critiques.GetQtdCriticas(), 30000);
  EXPECT_EQ(session->critiques.QtdRejeicoes(), 30001);
  EXPECT_EQ(session->critiques[30000].Registro, 30005);  // lines 6.. are the unknown ones
  EXPECT_EQ(
      PromptTexts(env.prompts),
      std::vector<std::string>{"Tessivar: A validação foi cancelada pois o arquivo apresenta mais de 30.000 erros!"});
  EXPECT_EQ(session->critiques.gaResumo[3 * 2 + 2], 2);  // records 65 read before the stop
}

}  // namespace
}  // namespace tessivar::testing
