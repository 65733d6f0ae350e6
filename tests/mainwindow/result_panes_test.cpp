// The result panes without windows: the summary cells, the verdict, the
// critique rows and their capped-listing message, and the line of a clicked
// critique as the real line library returns it.
#include "mainwindow/result_panes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>

#include "foundation/failure.h"
#include "qem_builder.h"
#include "stored_critiques.h"
#include "summary_sample.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

using mainwindow::ListOption;
using validation::CritiqueKind;
using validation::CritiqueRow;

// ---- summary ------------------------------------------------------------------

TEST(SummaryCells, RowsPerTypeAndTotals) {
  mainwindow::SummaryCells g = mainwindow::BuildSummaryCells(kSampleResumo);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(g.At(r, c), kSampleGrid[r][c]) << r << "," << c;
}

// Each case pairs an extreme 32-bit counter with a nonzero one, so that a sum or difference the
// summary builds over them cannot fit in int32_t; the build must throw a Failure numbered
// err::kOverflow instead of wrapping around.
TEST(SummaryCells, OverflowIsFailureSix) {
  struct Case {
    const char* name;
    std::array<int32_t, 15> resumo;
  } cases[] = {
      {"difference", {0, 1, INT32_MIN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"total read", {0, 0, INT32_MAX, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"total rejected", {0, INT32_MAX, INT32_MAX, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    try {
      mainwindow::BuildSummaryCells(c.resumo);
      // Reached only when no exception was thrown; ADD_FAILURE records the case by name and lets
      // the loop go on to the next case.
      ADD_FAILURE() << c.name;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kOverflow) << c.name;
    }
  }
}

// Any rejection means a rejected file with media generation off, whatever the warnings are.
// Warnings alone still enable media generation. Only zero of both also closes the critique pane
// and fills the second label.
TEST(Verdict, ByTheCounters) {
  struct Case {
    int32_t rejections, warnings;
    const char* lblMsg;
    const char* lblMsg2;
    bool geraMidia, close;
  } cases[] = {
      {1, 0, "ARQUIVO REJEITADO", "", false, false},
      {3, 2, "ARQUIVO REJEITADO", "", false, false},
      {0, 1, "ARQUIVO ACEITO COM ADVERTÊNCIAS", "", true, false},
      {0, 0, "ARQUIVO ACEITO", "Nenhum erro ou advertência encontrado.", true, true},
  };
  for (const Case& c : cases) {
    mainwindow::VerdictPanes v = mainwindow::ChooseVerdict(c.rejections, c.warnings);
    EXPECT_EQ(v.lblMsg, c.lblMsg);
    EXPECT_EQ(v.lblMsg2, c.lblMsg2);
    EXPECT_EQ(v.enableGeraMidia, c.geraMidia) << c.lblMsg;
    EXPECT_EQ(v.closeCritiques, c.close) << c.lblMsg;
  }
}

// ---- critique rows --------------------------------------------------------------

struct RowView {
  // A copy of a CritiqueRow's shown fields that can be compared, so whole vectors of rows can go
  // to EXPECT_EQ; the defaulted == compares all five members.
  std::string line, message, recordType;
  CritiqueKind kind;
  std::string tag;
  bool operator==(const RowView&) const = default;
};
// gtest calls this to print a RowView in a failure message; the kind is printed as its integer
// value.
void PrintTo(const RowView& r, std::ostream* os) {
  *os << "{" << r.line << " | " << r.message << " | '" << r.recordType << "' | " << int(r.kind) << " | " << r.tag
      << "}";
}
std::vector<RowView> Views(const std::vector<CritiqueRow>& rows) {
  std::vector<RowView> out;
  for (const CritiqueRow& r : rows) out.push_back({r.line, r.message, r.recordType, r.kind, r.tag});
  return out;
}

// StoreCritique's second argument picks the kind (1 warning, 2 rejection, 3 a kind with no icon).
// A last argument of 3 adds the "IE: " prefix and becomes the tag's first part, and the tag's
// second part counts the critiques in stored order. An empty record type shows as two spaces, and
// the byte \xC7 shows as "Ç".
TEST(CritiqueRows, TextsIconsTagsAndFilter) {
  FakeEnvironment env;
  validation::ValidationSession s;
  const std::string& m34 = s.tables.Message(34);
  const std::string& m5 = s.tables.Message(5);
  testing::StoreCritique(s, 1, 2, 34, "10", 3);      // a field of record 10
  testing::StoreCritique(s, 7, 1, 5, "65", 0);       // a warning on a whole record
  testing::StoreCritique(s, 9, 2, 5, "", 0);         // the whole file
  testing::StoreCritique(s, 12, 2, 34, "\xC7X", 0);  // a record type read from the file
  testing::StoreCritique(s, 13, 3, 34, "66", 3);     // an unknown kind: no icon
  std::vector<RowView> all = {
      {"1", "IE: " + m34, "10", CritiqueKind::Rejection, "3;1"}, {"7", m5, "65", CritiqueKind::Warning, "0;2"},
      {"9", m5, "  ", CritiqueKind::Rejection, "0;3"},           {"12", m34, "ÇX", CritiqueKind::Rejection, "0;4"},
      {"13", "IE: " + m34, "66", CritiqueKind::None, "3;5"},
  };
  // Each filter, with its total and the number a failure report gives it.
  struct Filter {
    // The option, the count the window would pass as the total, what TipoErroOf must return for
    // it, and the rows expected in order.
    ListOption option;
    int32_t total;
    int16_t tipoErro;
    std::vector<RowView> rows;
  } filters[] = {
      {ListOption::Tudo, 5, 0, all},
      {ListOption::Advertencias, 1, 1, {all[1]}},
      {ListOption::Erros, 3, 2, {all[0], all[2], all[3]}},
      {ListOption::None, 0, -1, {}},
  };
  for (const Filter& f : filters) {
    // Tags any failure inside this iteration with the filter's display text.
    SCOPED_TRACE(mainwindow::ListOptionText(f.option));
    const mainwindow::CritiqueListing l = mainwindow::ListCritiques(s, f.total, f.option, 3000);
    EXPECT_EQ(Views(l.rows), f.rows);
    EXPECT_TRUE(l.limitMessage.empty());
    EXPECT_EQ(mainwindow::TipoErroOf(f.option), f.tipoErro);
  }
}

// Only rejections are stored, so the warning filter lists nothing. A message appears only when the
// total exceeds the rows listed. With a limit of 30000 it points to Exportar; with any smaller
// limit it points to raising the limit on the Configurar page.
TEST(CritiqueRows, LimitAndItsMessage) {
  FakeEnvironment env;
  struct Case {
    const char* name;
    int stored;  // rejections raised (a run stores at most 30,000)
    ListOption option;
    int32_t limit;
    size_t rows;
    std::string message;
  } cases[] = {
      {"all, over the limit", 3500, ListOption::Tudo, 3000, 3000,
       "Somente as primeiras 3000 críticas foram listadas do total de 3500.\r\n"
       "Para listar mais, deve-se aumentar o limite na página Configurar."},
      {"errors, beyond what a run stores", 40000, ListOption::Erros, 30000, 30000,
       "Somente os primeiros 30000 erros foram listados do total de 40000.\r\n"
       "Para ver todas as críticas, você deve clicar em Exportar."},
      {"warnings: none stored", 10, ListOption::Advertencias, 3000, 0, ""},
      {"exactly at the limit", 3000, ListOption::Tudo, 3000, 3000, ""},
      {"limit of one", 2, ListOption::Erros, 1, 1,
       "Somente os primeiros 1 erros foram listados do total de 2.\r\n"
       "Para listar mais, deve-se aumentar o limite na página Configurar."},
  };
  for (const Case& c : cases) {
    validation::ValidationSession s;
    for (int i = 1; i <= c.stored; ++i) s.critiques.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
    // The total comes from the counter that matches the filter, as the window would choose it.
    int32_t total = c.option == ListOption::Tudo           ? s.critiques.GetQtdCriticas()
                    : c.option == ListOption::Advertencias ? s.critiques.QtdAdvertencias()
                                                           : s.critiques.QtdRejeicoes();
    mainwindow::CritiqueListing l = mainwindow::ListCritiques(s, total, c.option, c.limit);
    EXPECT_EQ(l.rows.size(), c.rows) << c.name;
    EXPECT_EQ(l.limitMessage, c.message) << c.name;
    if (!l.rows.empty()) {
      // The count in the last row's tag equals the number of rows listed, for example "0;3000"
      // when 3500 are capped at 3000.
      EXPECT_EQ(l.rows.back().tag, "0;" + std::to_string(c.rows)) << c.name;
    }
  }
  // The warning text, and none without a filter.
  EXPECT_EQ(mainwindow::LimitMessage(30000, 30001, ListOption::Advertencias),
            "Somente as primeiras 30000 advertências foram listadas do total de 30001.\r\n"
            "Para ver todas as críticas, você deve clicar em Exportar.");
  // With no filter there is no message, even though 1 is below 2.
  EXPECT_EQ(mainwindow::LimitMessage(1, 2, ListOption::None), "");
}

// The list shows what the export writes, line for line.
class RowsMatchExport : public ValidationTest {};

// Each edited file is validated, and the listing is formatted as line, record type, kind and
// message separated by tabs. It must equal the export's critique lines. Anything that is not a
// warning is written as Rejeição.
TEST_F(RowsMatchExport, ForValidatedFiles) {
  std::vector<std::pair<const char*, std::function<void(QemFile&)>>> files = {
      {"header fields",
       [](QemFile& f) {
         // Overwrites columns 17 and 98 of the header line and column 3 of the next line, keeping
         // the rest of each line.
         f.lines[0] = Rec("").Put(1, f.lines[0]).Put(17, "110042490115").Put(98, "   1").str();
         f.lines[1] = Rec("").Put(1, f.lines[1]).Put(3, " RUA").str();
       }},
      {"sums and unknown records",
       [](QemFile& f) {
         f.lines.insert(f.lines.begin() + 4, Rec("XY").str());
         f.lines[4 + 1] = R66("202601", 99, 20000);
         f.lines.push_back(Rec("77").str());
       }},
      {"valid", [](QemFile&) {}},
  };
  for (auto& [name, edit] : files) {
    QemFile f = QemFile::Valid();
    edit(f);
    f.RefreshTotals();
    Validate(f.Bytes());
    std::vector<std::string> rows;
    for (const CritiqueRow& r :
         mainwindow::ListCritiques(*session, session->critiques.GetQtdCriticas(), ListOption::Tudo, 30000).rows) {
      std::string kind = r.kind == CritiqueKind::Warning ? "Advertência" : "Rejeição";
      rows.push_back(r.line + "\t" + r.recordType + "\t" + kind + "\t" + r.message);
    }
    EXPECT_EQ(rows, CritiqueLines(*session)) << name;
    // Both invalid files must give at least two rows, so their comparison is not made on an empty
    // list.
    if (std::string(name) != "valid") {
      EXPECT_GE(rows.size(), 2u) << name;
    }
  }
}

// ---- the line of a clicked critique -------------------------------------------

// The critiqued line is found as the record pass counted it: a line ends at
// CR LF or a lone CR, and a lone LF is part of the line.
TEST(FetchFileLine, FindsTheLineTheRecordPassCounted) {
  FakeEnvironment env;
  const std::string path = env.folder() + "/data.txt";
  const std::string longLine(300, 'L');
  const std::string wide(65000, 'W');
  const std::string r10 = R10(), r11 = R11();
  struct Case {
    const char* name;
    std::string bytes;
    int32_t line;
    std::string text;
  } cases[] = {
      {"a lone CR ends a line", r10 + "\r\nstray\rpiece\r\n" + r11 + "\r\n", 4, r11},
      {"a lone CR: the piece after it", r10 + "\r\nstray\rpiece\r\n" + r11 + "\r\n", 3, "piece"},
      {"a lone LF is data", r10 + "\r\nstray\npiece\r\n" + r11 + "\r\n", 3, r11},
      {"a lone LF stays in its line", r10 + "\r\nstray\npiece\r\n" + r11 + "\r\n", 2, "stray\npiece"},
      {"after a line of 300", r10 + "\r\n" + longLine + "\r\n" + r11 + "\r\n", 3, r11},
      {"the line of 300", r10 + "\r\n" + longLine + "\r\n" + r11 + "\r\n", 2, longLine},
      {"decoded for display", "caf\xE9 \xC7\r\n", 1, "caf\xC3\xA9 \xC3\x87"},
      {"a last line without an end", "first\r\nno end", 2, "no end"},
      {"past the end", "first\r\nno end", 3, ""},
      {"line 0 and below", "first\r\n", -1, ""},
      {"after a line of 65000", wide + "\r\nnext\r\n", 2, "next"},
      {"a line of 65000 whole", wide + "\r\nnext\r\n", 1, wide},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path, c.bytes);
    // Using EXPECT_TRUE on == keeps a mismatch from printing the 65000-byte texts.
    EXPECT_TRUE(mainwindow::FetchFileLine(path, c.line) == c.text) << c.name;
  }
  // A file that is gone is a failure for the click to report.
  EXPECT_THROW(mainwindow::FetchFileLine(env.folder() + "/gone.txt", 1), Failure);
}

// The session points at a one-line file whose stamp is recorded, so the file check passes until
// the file changes. The three critiques get tags "3;1", "0;2" and "0;3". Click replaces the real
// line read with a function that records the requested line numbers and checks that the path asked
// for is the session's file.
class ClickedCritique : public ::testing::Test {
 protected:
  ClickedCritique() {
    path = env.folder() + "/data.txt";
    WriteFileBytes(path, "line\r\n");
    s.file.gsArquivoAtual = path;
    struct stat st {};
    ::stat(path.c_str(), &st);
    s.file.gdtModificacao = OwnFileStampOf(st);
    testing::StoreCritique(s, 12, 2, 34, "10", 3);  // IE of record 10: columns 17 to 30
    testing::StoreCritique(s, 12, 2, 5, "65", 0);
    testing::StoreCritique(s, 0, 2, 5, "", 0);
  }
  mainwindow::CritiqueLineView Click(const std::string& item, const std::string& tag) {
    return mainwindow::BuildCritiqueLine(s, item, tag, [this](const std::string& p, int32_t n) {
      fetched.push_back(n);
      EXPECT_EQ(p, path);
      return "text of " + std::to_string(n);
    });
  }
  FakeEnvironment env;
  validation::ValidationSession s;
  std::string path;
  std::vector<int32_t> fetched;
};

TEST_F(ClickedCritique, CaptionMarkingAndFetch) {
  struct Case {
    const char* item;
    const char* tag;
    std::vector<int32_t> fetched;
    std::string text, caption;
    std::optional<std::pair<int, int>> marking;
  } cases[] = {
      {"12", "3;1", {12}, "text of 12", "Linha: 12        Posição: 17        Tamanho: 14", std::pair{16, 14}},
      {"12", "0;2", {12}, "text of 12", "Linha: 12", std::nullopt},
      {"0", "0;3", {}, "", "Linha: 0", std::nullopt},
  };
  for (const Case& c : cases) {
    fetched.clear();
    mainwindow::CritiqueLineView v = Click(c.item, c.tag);
    EXPECT_EQ(fetched, c.fetched) << c.tag;
    EXPECT_EQ(v.text, c.text) << c.tag;
    EXPECT_EQ(v.caption, c.caption) << c.tag;
    ASSERT_EQ(v.marking.has_value(), c.marking.has_value()) << c.tag;
    if (v.marking) {
      EXPECT_EQ(std::pair(v.marking->start, v.marking->length), *c.marking) << c.tag;
    }
  }
  EXPECT_TRUE(env.prompts.shown.empty());
}

// The scripted Ok answers the error prompt. The read failure empties only the text: the caption
// and marking are still built. The prompt names lsvErro_ItemClick, and the failure is written with
// the file name to QEM_ERROS.txt.
TEST_F(ClickedCritique, AFailingLineReadIsReportedAndTheRestFollows) {
  env.prompts.Script(PromptAnswer::Ok);
  mainwindow::CritiqueLineView v =
      mainwindow::BuildCritiqueLine(s, "12", "3;1", [](const std::string&, int32_t) -> std::string {
        throw Failure(err::kFileNotFound, "Arquivo não encontrado: data.txt", "Tessivar");
      });
  EXPECT_EQ(v.text, "");
  EXPECT_EQ(v.caption, "Linha: 12        Posição: 17        Tamanho: 14");
  ASSERT_TRUE(v.marking);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_NE(env.prompts.shown[0].text.find("lsvErro_ItemClick"), std::string::npos);
  EXPECT_NE(ReadFileBytes(env.folder() + "/QEM_ERROS.txt").find("data.txt"), std::string::npos);
}

// An unchanged file passes with no prompt.
TEST_F(ClickedCritique, FileChecks) {
  EXPECT_TRUE(mainwindow::CheckCritiqueFile(s.file));
  EXPECT_TRUE(env.prompts.shown.empty());

  env.prompts.Script(PromptAnswer::Ok);
  // Leaves the access time as it is (UTIME_OMIT) and sets the modification time to 12345 seconds,
  // so the stamp no longer matches the recorded one.
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_FALSE(mainwindow::CheckCritiqueFile(s.file));

  env.prompts.Script(PromptAnswer::Ok);
  std::filesystem::remove(path);
  EXPECT_FALSE(mainwindow::CheckCritiqueFile(s.file));

  // Exactly one prompt per failed check, in order: Critical for a modified file and Exclamation
  // for one that cannot be opened.
  ASSERT_EQ(env.prompts.shown.size(), 2u);
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
  EXPECT_EQ(env.prompts.shown[0].title, "Arquivo Inválido");
  EXPECT_EQ(env.prompts.shown[0].text, "O arquivo foi modificado! Voce deve validá-lo novamente.");
  EXPECT_EQ(env.prompts.shown[1].icon, PromptIcon::Exclamation);
  EXPECT_EQ(env.prompts.shown[1].title, "Arquivo Inválido");
  EXPECT_EQ(env.prompts.shown[1].text, "Erro ao abrir arquivo " + path);
}

// A tag is two integers joined by one semicolon. An empty tag, a missing part, a non-digit or a
// third part each throws Failure number 13.
TEST(CritiqueTags, SplitAtTheSemicolon) {
  EXPECT_EQ(mainwindow::ParseCritiqueTag("7;1532").entry, 7);
  EXPECT_EQ(mainwindow::ParseCritiqueTag("7;1532").index, 1532);
  for (const char* bad : {"", "7", "7;", ";3", "a;1", "1;2;3"}) {
    try {
      mainwindow::ParseCritiqueTag(bad);
      ADD_FAILURE() << bad;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), 13) << bad;
    }
  }
}

}  // namespace
}  // namespace tessivar::testing
