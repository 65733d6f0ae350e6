// The critique report's data taken from what the critique list shows: the
// critiques listed, in the list's order, under the list's columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "stored_critiques.h"
#include "reports/critique_report.h"
#include "test_support.h"

namespace tessivar::reports {
namespace {

TEST(CritiqueReportData, TakesTheListedCritiquesUnderTheListsColumns) {
  validation::ValidationSession s;
  testing::StoreCritique(s, 7, 2, 34, "10", 3);  // 1: a field of record 10, rejected
  testing::StoreCritique(s, 9, 1, 5, "65", 0);   // 2: a warning on a whole record
  testing::StoreCritique(s, 0, 3, 5, "  ", 0);   // 3: neither kind, the whole file
  // Critique 1's message is message 34 with an "IE: " prefix, while critiques 2 and 3 show message
  // 5 without it.
  const std::string ie = "IE: " + s.tables.Message(34);
  const std::string m5 = s.tables.Message(5);
  using Texts = std::vector<std::string>;
  struct Case {
    const char* name;
    ListedCritiques listed;
    std::vector<ReportColumn> columns;
    std::vector<Texts> texts;
    std::vector<validation::CritiqueKind> kinds;
  };
  // Each listed value pairs 1-based critique numbers in display order with one width per column:
  // Linha, Mensagem de Erro, Registro. An empty listing gives no columns at all, even though three
  // critiques are stored.
  const Case cases[] = {
      {"nothing listed yet: no columns, no rows", {}, {}, {}, {}},
      {"every critique under the three columns",
       {{1, 2, 3}, {63, 335, 53}},
       {{"Linha", 63}, {"Mensagem de Erro", 335}, {"Registro", 53}},
       {{"7", ie, "10"}, {"9", m5, "65"}, {"0", m5, "  "}},
       {validation::CritiqueKind::Rejection, validation::CritiqueKind::Warning, validation::CritiqueKind::None}},
      {"a filtered list in its own order, a hidden column at width 0",
       {{3, 1}, {63, 0, 53}},
       {{"Linha", 63}, {"Mensagem de Erro", 0}, {"Registro", 53}},
       {{"0", m5, "  "}, {"7", ie, "10"}},
       {validation::CritiqueKind::None, validation::CritiqueKind::Rejection}},
      {"columns without rows",
       {{}, {63, 335, 53}},
       {{"Linha", 63}, {"Mensagem de Erro", 335}, {"Registro", 53}},
       {},
       {}},
  };
  for (const Case& c : cases) {
    const CritiqueReportData d = BuildCritiqueReportData(s, c.listed);
    ASSERT_EQ(d.columns.size(), c.columns.size()) << c.name;
    for (size_t k = 0; k < c.columns.size(); ++k) {
      EXPECT_EQ(d.columns[k].caption, c.columns[k].caption) << c.name;
      EXPECT_EQ(d.columns[k].width, c.columns[k].width) << c.name;
    }
    ASSERT_EQ(d.rows.size(), c.texts.size()) << c.name;
    for (size_t r = 0; r < c.texts.size(); ++r) {
      EXPECT_EQ(d.rows[r].texts, c.texts[r]) << c.name << " row " << r;
      EXPECT_EQ(d.rows[r].kind, c.kinds[r]) << c.name << " row " << r;
    }
  }
}

TEST(CritiqueReportData, NamesTheValidatedFileItsTimeAndTheVersion) {
  // The zone is put back however the test ends, and read again after.
  struct ReadZoneOnExit {
    ~ReadZoneOnExit() { tzset(); }
  } readZone;
  // readZone is declared before utc, so it is destroyed after it and tzset reads TZ once it has
  // been put back.
  const testing::ScopedEnvironmentVariable utc("TZ", "UTC");
  tzset();
  validation::ValidationSession s;
  s.file.gsArquivoAtual = "/dados/qem.txt";
  // 1767236645 is 11045 seconds, that is 3 h 4 min 5 s, past midnight of the day shown, when read
  // in UTC.
  s.file.gdtModificacao.seconds = 1767236645;
  const CritiqueReportData d = BuildCritiqueReportData(s, {});
  EXPECT_EQ(d.filePath, "/dados/qem.txt");
  EXPECT_EQ(d.validatedAt, "01/01/2026 03:04:05");
  // rfind from position 0 returns 0 only when the text starts with that prefix.
  EXPECT_EQ(d.version.rfind("Versão ", 0), 0u);
}

}  // namespace
}  // namespace tessivar::reports
