// Validations checked on the stored critiques themselves (message number,
// kind, record type and layout entry, which the critique texts alone cannot
// tell apart: messages 18 and 23 read the same, and so do the "CNPJ/CPF" or
// "IE" fields of different records), the header check's verdict and what it
// tells the main window, and the pass over files the header check would stop.
#include <functional>
#include <ostream>

#include "qem_builder.h"
#include "validation/record_pass.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

struct Raw {
  int32_t line;
  std::string tr;
  int16_t message;
  uint8_t entry;
  int32_t kind = 2;
  bool operator==(const Raw&) const = default;
};
void PrintTo(const Raw& r, std::ostream* os) {
  *os << "{" << r.line << ", \"" << r.tr << "\", " << r.message << ", " << int(r.entry) << ", kind " << r.kind << "}";
}

std::vector<Raw> RawCritiques(const validation::ValidationSession& s) {
  std::vector<Raw> out;
  for (int32_t i = 1; i <= s.critiques.GetQtdCriticas(); ++i) {
    const validation::tCritica& c = s.critiques[i];
    out.push_back({c.Registro, std::string(c.TRText()), c.Descricao, c.Indice, static_cast<int32_t>(c.Tipo)});
  }
  return out;
}

std::string With(const std::string& line, size_t column, const std::string& text) {
  return Rec("").Put(1, line).Put(column, text).str();
}

struct RawCase {
  const char* name;
  std::function<QemFile()> file;
  std::vector<Raw> expected;
};
// Cases print as their name in test listings.
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

// 10, 11, the given detail lines, and a matching 90.
QemFile Body(std::vector<std::string> details) {
  QemFile f;
  f.lines = {R10(), R11()};
  for (std::string& d : details) f.lines.push_back(std::move(d));
  f.AppendTotals();
  return f;
}

std::vector<RawCase> Cases() {
  return {
      {"IE of record 66 after a blank",
       [] {
         return Body({R65(), R65("20260115", 124, '2', 20000), With(R66(), 17, " 12345")});
       },
       {{5, "66", 43, 39}, {5, "66", 47, 39}}},
      {"totals with blanks and wrong codes",
       [] {
         QemFile f = QemFile::Valid();
         f.lines[5] = With(With(With(f.lines[5], 33, "     002"), 41, "67"), 126, "2");
         return f;
       },
       {{6, "90", 52, 47}, {6, "90", 36, 48}, {6, "90", 36, 52}}},
      {"66 right after the header",
       [] {
         QemFile f;
         f.lines = {R10(), R11(), std::string(QemFile{{R10(), R11()}}.Totals()), R66("202601", 1, 0)};
         return f;
       },
       {{3, "90", 28, 0}, {4, "66", 18, 40}}},
      {"66 of a business without operations",
       [] {
         return Body({R65(), R65("20260115", 124, '2', 20000), R66(), R66("202601", 5, 0, "99999999000191")});
       },
       {{6, "66", 23, 40}}},
      {"repeated unknown lines",
       [] {
         return Body({R65(), R65("20260115", 124, '2', 20000), R66(), "XX", "XX"});
       },
       {{6, "XX", 34, 0}, {7, "XX", 42, 0}}},
      {"repeated second record 10",
       [] {
         std::string again = With(R10(), 31, "OUTRA");
         return Body({R65(), R65("20260115", 124, '2', 20000), R66(), again, again});
       },
       {{6, "10", 2, 0}, {7, "10", 42, 0}}},
      {"compulsory numeric field of zeros",
       [] {
         return Body({With(R65(), 84, "00000000"), R65("20260115", 124, '2', 20000), R66()});
       },
       {{3, "65", 17, 32}}},
      {"CPF one digit short",
       [] {
         const std::string cpf = "   1234567890 ";
         return Body({With(R65(), 3, cpf), With(R65("20260115", 124, '2', 20000), 3, cpf), With(R66(), 3, cpf)});
       },
       {{3, "65", 37, 23}, {4, "65", 37, 23}, {5, "66", 37, 38}}},
      {"operation dated zero",
       [] {
         return Body({With(R65(), 31, "00000000"), R65("20260115", 124, '2', 20000), R66()});
       },
       {{3, "65", 17, 25}, {5, "66", 22, 41}}},
      {"period zero",
       [] {
         return Body({R65(), R65("20260115", 124, '2', 20000), With(R66(), 31, "000000")});
       },
       {{5, "66", 20, 40}, {6, "90", 53, 0}}},
      {"two unmatched periods are told in their order at the line that closes the group",
       [] {
         QemFile f =
             Body({R65("20260115", 1, '1', 5), R65("20260210", 2, '1', 7), R65("20260115", 3, '1', 5, kOtherCnpj)});
         f.lines[0] = With(f.lines[0], 116, "20260228");
         f.lines[2] = With(f.lines[2], 3, kOtherCnpj);
         f.lines[3] = With(f.lines[3], 3, kOtherCnpj);
         f.lines[4] = With(f.lines[4], 3, kBusinessCnpj);
         f.RefreshTotals();
         return f;
       },
       {{5, "65", 53, 0}, {5, "65", 54, 0}, {6, "90", 55, 0}}},
  };
}

class RawCritiqueTest : public ValidationTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawCritiqueTest, NumbersKindsTypesAndEntries) {
  const RawCase& c = GetParam();
  Validate(c.file().Bytes());
  EXPECT_EQ(RawCritiques(*session), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Files, RawCritiqueTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

// What the main window is told by the header check, in order.
struct MainWindowLog : validation::MainView {
  std::vector<std::string> calls;
  void SetVerdict(const std::string& a, const std::string& b) override { calls.push_back("verdict " + a + "|" + b); }
  void VerificaOpcao() override { calls.push_back("VerificaOpcao"); }
  void MontaResultado() override { calls.push_back("MontaResultado"); }
  void ShowTab(validation::MainTab t) override { calls.push_back("tab " + std::to_string(static_cast<int>(t))); }
  void RestoreFromTray() override { calls.push_back("restore"); }
};

struct VerdictCase {
  const char* name;
  std::vector<std::string> lines;
  bool accepted;
  std::array<int32_t, 15> resumo;
  std::vector<std::string> calls;
  const char* uf;
};
// Cases print as their name in test listings.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class HeaderVerdictTest : public ValidationTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(HeaderVerdictTest, CountersAndMainWindow) {
  const VerdictCase& c = GetParam();
  std::string bytes;
  for (const std::string& l : c.lines) bytes += l + "\r\n";
  path = dir.File("h.txt");
  WriteFileBytes(path, bytes);
  session->file.gsArquivoAtual = path;
  MainWindowLog log;
  validation::ScopedMainView attached(*session, log);
  session->file.gsUF[0] = session->file.gsUF[1] = 'Z';
  EXPECT_EQ(validation::PreValida(*session), c.accepted);
  EXPECT_EQ(session->critiques.gaResumo, c.resumo);
  EXPECT_EQ(log.calls, c.calls);
  EXPECT_EQ(std::string(session->file.gsUF, 2), c.uf);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderVerdictTest,
                         ::testing::Values(VerdictCase{"third_is_90", {R10(), R11(), Rec("90")}, true, {}, {}, "  "},
                                           VerdictCase{"header_only",
                                                       {R10(), R11()},
                                                       false,
                                                       {0, 0, 1, 0, 0, 1},
                                                       {"restore", "verdict ARQUIVO REJEITADO|ARQUIVO REJEITADO"},
                                                       "  "},
                                           VerdictCase{"purpose_4_outside_bahia",
                                                       {With(R10(), 126, "4"), R11(), R65()},
                                                       false,
                                                       {0, 0, 1, 0, 0, 1, 0, 0, 1},
                                                       {"restore", "verdict ARQUIVO REJEITADO|ARQUIVO REJEITADO"},
                                                       "SP"},
                                           VerdictCase{"rejected_header_fields",
                                                       {With(R10(), 64, "03"), With(R11(), 3, " RUA"), R65()},
                                                       false,
                                                       {0, 1, 1, 0, 1, 1},
                                                       {"restore", "VerificaOpcao", "verdict ARQUIVO REJEITADO|",
                                                        "MontaResultado", "tab 3"},
                                                       "  "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every state of the list, from the header check through the field domains
// to the record rules: one mistyped state would refuse all of its files.
TEST_F(ValidationTest, EveryStateIsAcceptedThroughout) {
  for (const char* uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                         "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"}) {
    SCOPED_TRACE(uf);
    QemFile f = QemFile::Valid();
    f.lines[0] = With(With(f.lines[0], 96, uf), 17, std::string(14, ' '));
    f.lines[2] = With(f.lines[2], 104, uf);
    f.lines[3] = With(f.lines[3], 104, uf);
    f.RefreshTotals();
    env.prompts.shown.clear();
    EXPECT_TRUE(Validate(f.Bytes()));
    EXPECT_EQ(RawCritiques(*session), std::vector<Raw>{});
    EXPECT_TRUE(env.prompts.shown.empty());
  }
}

// Every value of every coded field, each in an otherwise valid file.
TEST_F(ValidationTest, EveryCodedValueIsAccepted) {
  struct Coded {
    size_t line, column;
    std::vector<std::string> values;
  };
  const Coded fields[] = {
      {0, 125, {"4", "5"}},
      {0, 126, {"1", "2", "3"}},
      {2, 58, {"1", "2", "3", "4", "5"}},
  };
  for (const Coded& field : fields) {
    for (const std::string& value : field.values) {
      SCOPED_TRACE("column " + std::to_string(field.column) + " = " + value);
      QemFile f = QemFile::Valid();
      f.lines[field.line] = With(f.lines[field.line], field.column, value);
      f.RefreshTotals();
      EXPECT_TRUE(Validate(f.Bytes()));
      EXPECT_EQ(RawCritiques(*session), std::vector<Raw>{});
    }
  }
}

// The pass alone, on files that the header check would stop: it must still
// give each rule's answer.
class PassAloneTest : public ValidationTest {
 protected:
  std::vector<Raw> Pass(const std::string& bytes, int32_t total) {
    path = dir.File("p.txt");
    WriteFileBytes(path, bytes);
    session->lTotalLinhas = total;
    session->file.gsUF[0] = 'S';
    session->file.gsUF[1] = 'P';
    validation::ValidaRegs(*session, path);
    return RawCritiques(*session);
  }
};

// A file the pass cannot read is reported by the pass and marks the run as
// failed: nothing of it is taken for validated.
TEST_F(PassAloneTest, AFileItCannotReadIsReported) {
  session->lTotalLinhas = 1;
  validation::ValidaRegs(*session, dir.File("missing.txt"));
  EXPECT_TRUE(session->bFalhaArquivo);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_NE(env.prompts.shown[0].text.find("Rotina:Tessivar.frmStatus.ValidaRegs"), std::string::npos)
      << env.prompts.shown[0].text;
}

TEST_F(PassAloneTest, FirstLinesAndMissingTotals) {
  EXPECT_EQ(Pass("", 0), (std::vector<Raw>{{0, "  ", 35, 0}}));
  session->critiques.SetQtdCriticas(0);
  session->critiques.ClearResumo();
  EXPECT_EQ(Pass(";a\r\n;b\r\n", 2), (std::vector<Raw>{{2, "  ", 35, 0}}));
  session->critiques.SetQtdCriticas(0);
  session->critiques.ClearResumo();
  EXPECT_EQ(Pass("\r\n" + R65().str() + "\r\n", 2),
            (std::vector<Raw>{{1, "  ", 42, 0}, {2, "65", 13, 0}, {2, "  ", 35, 0}}));
}

// A data file that cannot be read was not validated: the main window must
// not be handed a summary, which with nothing rejected would read as an
// accepted file ready for its medium.
TEST_F(ValidationTest, UnreadableFileGetsNoSummary) {
  struct RunWatcher : validation::RunView {
    std::string target;
    std::vector<std::string> texts;
    void SetStatusText(const std::string& t) override { texts.push_back(t); }
    void Repaint() override { std::remove(target.c_str()); }
  } runWatcher;
  struct MainWatcher : validation::MainView {
    int summaries = 0;
    void MontaResultado() override { ++summaries; }
  } mainWatcher;
  path = dir.File("gone.txt");
  WriteFileBytes(path, QemFile::Valid().Bytes());
  runWatcher.target = path;
  validation::ScopedRunView attachedRun(*session, runWatcher);
  validation::ScopedMainView attachedMain(*session, mainWatcher);
  session->singleFileMode = true;
  EXPECT_FALSE(ValidatePath(path));
  EXPECT_EQ(mainWatcher.summaries, 0);
  EXPECT_EQ(runWatcher.texts.back(), "Calculando o tamanho do arquivo...");
}

// A view is called only while its guard lives, and a guard that ends leaves
// a view attached after it in place: a closed window is never called.
TEST_F(ValidationTest, ViewsAreCalledOnlyWhileAttached) {
  struct Counter : validation::RunView {
    int texts = 0;
    void SetStatusText(const std::string&) override { ++texts; }
  } first, second;
  const std::string valid = QemFile::Valid().Bytes();
  auto a = std::make_unique<validation::ScopedRunView>(*session, first);
  auto b = std::make_unique<validation::ScopedRunView>(*session, second);
  a.reset();
  EXPECT_TRUE(Validate(valid));
  EXPECT_EQ(first.texts, 0);
  EXPECT_EQ(second.texts, 3);
  b.reset();
  EXPECT_TRUE(Validate(valid));
  EXPECT_EQ(second.texts, 3);
}

// The header check run from the file box, after a run that the user
// interrupted: that run's stop belongs to it and must not hide the
// critiques of the header checked now.
TEST_F(ValidationTest, HeaderCheckIsNotHiddenByAnEarlierInterruptedRun) {
  path = dir.File("h.txt");
  WriteFileBytes(path, With(R10(), 64, "03") + "\r\n" + R11().str() + "\r\n" + R65().str() + "\r\n");
  session->file.gsArquivoAtual = path;
  session->run.bInterromper = true;
  EXPECT_FALSE(validation::PreValida(*session));
  EXPECT_EQ(RawCritiques(*session), (std::vector<Raw>{{1, "10", 36, 5}}));
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].title, "TR10/TR11 Inválido");
}

}  // namespace
}  // namespace tessivar::testing

namespace tessivar::testing {
namespace {

// A group with many periods, visited out of order, keeps one entry per
// period in the order first seen, however its entries are looked up.
TEST(PeriodTable, ManyPeriodsKeepTheirOwnSums) {
  validation::SomaPeriodo t;
  for (int round = 0; round < 2; ++round) {
    t.Reset();
    for (int k = 0; k < 40; ++k) {
      const int32_t p = 202001 + (k * 7) % 40;  // every period once, then again below
      t.Add(p, '1', p);
      t.Add(p, '2', 1);
      t.Add(p, 'X', 1000);  // neither nature: creates nothing more
    }
    for (int k = 0; k < 40; ++k) t.Add(202001 + k, '1', 1);
    ASSERT_EQ(t.Entries().size(), 40u);
    EXPECT_EQ(t.Entries()[1].Periodo, 202008);
    for (int k = 0; k < 40; k += 3) {
      const int32_t p = 202001 + k;
      EXPECT_EQ(t.GetSum(p, 1), p + 1) << p;
      EXPECT_EQ(t.GetSum(p, 0), 1) << p;
    }
    EXPECT_EQ(t.GetSum(202000, 1), -1);
    int used = 0;
    for (const auto& e : t.Entries()) used += e.Usado;
    EXPECT_EQ(used, 14);
  }
}

}  // namespace
}  // namespace tessivar::testing
