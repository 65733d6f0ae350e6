// The tables, the critique list and its summary.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "test_support.h"
#include "validation/validation_session.h"

namespace tessivar::testing {
namespace {

using validation::ValidationSession;

// A type's code names it back, in the order of the summary counters; a line
// is typed by its first two characters only.
TEST(RecordTypes, CodesPositionsAndParsing) {
  // The codes in the order of kRecordTypes, which is also the order of the summary slots 0 to 4.
  const std::string codes[] = {"10", "11", "65", "66", "90"};
  for (size_t k = 0; k < 5; ++k) {
    validation::RecordType t = validation::kRecordTypes[k];
    EXPECT_EQ(validation::SummaryIndex(t), k);
    EXPECT_EQ(validation::RecordCode(t), codes[k]);
    EXPECT_EQ(validation::RecordTypeOf(codes[k]), t);
    // Fourteen trailing characters show that only the first two decide the type.
    EXPECT_EQ(validation::RecordTypeOf(codes[k] + "00000000000000"), t);
  }
  // Short text, a leading blank and a blank inside the code all give no type.
  for (std::string_view other : {"", "1", "6", "9", "01", "12", "56", "99", " 10", "6 5"})
    EXPECT_EQ(validation::RecordTypeOf(other), std::nullopt) << '"' << other << '"';
}

TEST(Tables, LayoutIsConsistent) {
  ValidationSession s;
  const auto& t = s.tables.gaCamposTR;
  // Entry 0 is an empty placeholder; the fields are entries 1 to 52.
  EXPECT_TRUE(t[0].TR.empty());
  EXPECT_EQ(t[0].Tamanho, 0);
  // Fim is inclusive: an entry starting at column 3 with size 14 ends at 16.
  for (int i = 1; i <= 52; ++i) EXPECT_EQ(t[i].Fim, t[i].Inicio + t[i].Tamanho - 1) << i;
  // Records 10 and 11 are covered column for column.
  for (auto [first, last] : {std::pair{1, 13}, std::pair{14, 21}}) {
    int column = 1;
    for (int i = first; i <= last; ++i) {
      EXPECT_EQ(t[i].Inicio, column) << i;
      column = t[i].Fim + 1;
    }
    // Entries 1-13 cover record 10 and 14-21 record 11 without gap or overlap, each ending at
    // column 126, so the next free column is 127.
    EXPECT_EQ(column, 127);
  }
}

TEST(Tables, CheckDomain) {
  ValidationSession s;
  const auto& tb = s.tables;
  // "sp" passes entry 7 while " SP" and "S " fail, so the lookup ignores letter case but not
  // blanks.
  EXPECT_TRUE(tb.CheckDomain(7, "sp"));
  EXPECT_TRUE(tb.CheckDomain(35, "AC"));
  EXPECT_FALSE(tb.CheckDomain(7, "S "));
  EXPECT_FALSE(tb.CheckDomain(7, " SP"));
  EXPECT_TRUE(tb.CheckDomain(30, "00"));
  // "0" fails where "00" passes: the value is compared as given, with no padding to the field's
  // width.
  EXPECT_FALSE(tb.CheckDomain(30, "0"));
  // Entry 3 has no domain list, and CheckDomain gives false for it.
  EXPECT_FALSE(tb.CheckDomain(3, "1"));
  EXPECT_TRUE(tb.CheckDomain(28, "5"));
}

// The allowed values of each coded field, whole: a field whose findings are
// only warnings shows a wrong value nowhere else.
TEST(Tables, DomainsHoldEveryValueOfEachField) {
  const std::string states = "AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO";
  const std::map<int, std::string> expected = {
      {7, states},  {12, "4 5"}, {13, "1 2 3 4"}, {27, "1 2"}, {28, "1 2 3 4 5"}, {30, "00 01 02 07 13 14 15 16 21 52"},
      {35, states},
  };
  ValidationSession s;
  std::map<int, std::set<std::string>> seen;
  // Gathers each entry's values from the raw table, so an extra value that the loop below never
  // asks about still shows as a difference.
  for (const auto& d : s.tables.aDominio) seen[d.Indice].insert(d.Valor);
  ASSERT_EQ(seen.size(), expected.size());
  for (const auto& [entry, values] : expected) {
    std::set<std::string> want;
    std::istringstream in(values);
    for (std::string v; in >> v;) {
      want.insert(v);
      EXPECT_TRUE(s.tables.CheckDomain(static_cast<uint8_t>(entry), v)) << entry << " " << v;
    }
    EXPECT_EQ(seen[entry], want) << entry;
  }
}

TEST(Tables, RunTimeMessagesStopAtTheOverflowNotice) {
  ValidationSession s;
  auto& tb = s.tables;
  // Run-time messages are numbered after the 53 fixed texts, from 53 up to 32765.
  for (int n = 53; n <= 32765; ++n) ASSERT_EQ(tb.AddErrTable("m" + std::to_string(n)), n);
  // Once 32765 is taken, the next message becomes the overflow notice at 32766, and every later
  // call returns that same number; the table stops at 32767 texts.
  EXPECT_EQ(tb.AddErrTable("late"), 32766);
  EXPECT_EQ(tb.gaMensagens[32766].rfind("Foram encontrados mais de 32.766 erros", 0), 0u);
  EXPECT_EQ(tb.AddErrTable("later"), 32766);
  EXPECT_EQ(tb.gaMensagens.size(), 32767u);
  tb.DropRunMessages();
  // DropRunMessages frees the run's numbers, so numbering starts again at 53.
  EXPECT_EQ(tb.AddErrTable("again"), 53);
}

class CritiqueListTest : public ::testing::Test {
 protected:
  FakeEnvironment env;
  ValidationSession s;
  // A reference into s, so it has to be declared after s.
  validation::CritiqueList& c = s.critiques;
};

TEST_F(CritiqueListTest, WarningsAreNotKeptAndCountsReset) {
  // A warning is neither stored nor counted.
  c.AddErr(3, 0, validation::CritiqueKind::Warning, 42, "65", "", 0);
  EXPECT_FALSE(c.HasErr());
  EXPECT_EQ(c.QtdAdvertencias(), 0);
  c.AddErr(4, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
  c.AddErr(5, 0, validation::CritiqueKind::Rejection, 35, "", "", 0);
  EXPECT_EQ(c.QtdRejeicoes(), 2);
  // Critiques are indexed from 1; the second one's empty type shows as two blanks.
  EXPECT_EQ(c[2].TRText(), "  ");
  c.SetQtdCriticas(1);
  // Lowering the stored count to 1 keeps the rejection counter at 2, but setting it to 0 clears
  // it.
  EXPECT_EQ(c.glQtdRejeicoes, 2);
  c.SetQtdCriticas(0);
  EXPECT_EQ(c.glQtdRejeicoes, 0);
  c.glQtdRejeicoes = 9;
  // QtdRejeicoes gives 0 while nothing is listed, whatever glQtdRejeicoes holds.
  EXPECT_EQ(c.QtdRejeicoes(), 0);  // nothing listed
}

TEST_F(CritiqueListTest, CapCountsButStopsStoring) {
  // Storage stops at 30000 critiques while the rejection count goes on to 30001.
  for (int i = 1; i <= 30001; ++i) c.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
  EXPECT_EQ(c.GetQtdCriticas(), 30000);
  EXPECT_EQ(c.QtdRejeicoes(), 30001);
}

TEST_F(CritiqueListTest, BreakStopsStoringAndMeansCancelWithoutRejections) {
  c.SetBreak();
  EXPECT_TRUE(s.run.bCancelado);
  // Break stays false while no rejection is stored, though SetBreak has already marked the run
  // cancelled.
  EXPECT_FALSE(c.Break());
  c.AddErr(1, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
  c.SetBreak();
  EXPECT_TRUE(c.Break());
  c.AddErr(2, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
  // After the break, the second critique is not stored.
  EXPECT_EQ(c.GetQtdCriticas(), 1);
}

TEST_F(CritiqueListTest, OutOfOrderLineIsKeptAndToldOnce) {
  env.prompts.Script(PromptAnswer::Ok);
  c.AddErr(12, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
  c.AddErr(11, 0, validation::CritiqueKind::Rejection, 34, "XX", "", 0);
  EXPECT_EQ(c.GetQtdCriticas(), 2);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  // The prompt gives the line that came out of order and the position where it was stored.
  EXPECT_EQ(env.prompts.shown[0].text, "Erro AddErr!\r\nRecord:11\r\nErr:\r\nPonteiro:2");
}

TEST_F(CritiqueListTest, SummaryCountsRecordsNotCritiques) {
  c.AddErr(12, 0, validation::CritiqueKind::Rejection, 10, "65", "", 0);
  c.AddErr(12, 0, validation::CritiqueKind::Rejection, 11, "65", "", 0);
  c.AddErr(12, 0, validation::CritiqueKind::Rejection, 13, "65", "", 0);
  c.AddErr(13, 0, validation::CritiqueKind::Rejection, 13, "65", "", 0);
  c.AddErr(14, 0, validation::CritiqueKind::Rejection, 34, "66", "", 0);
  c.AddErr(14, 0, validation::CritiqueKind::Rejection, 35, "", "", 0);  // the line's last critique has no type
  c.CalculaResumo();
  EXPECT_EQ(c.gaResumo[3 * 2 + 1], 2);
  EXPECT_EQ(c.gaResumo[3 * 3 + 1], 0);
  EXPECT_FALSE(env.progress.visible);
  EXPECT_EQ(env.progress.values.back(), 100);
}

TEST_F(CritiqueListTest, SummaryProgressEvery3000) {
  for (int i = 1; i <= 9000; ++i) c.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "10", "", 0);
  env.yield.inputPending = true;
  c.CalculaResumo();
  // 9000 critiques give 33, 67 and 100 after each 3000, then a final 100; pending input means one
  // yield at each of the three steps.
  EXPECT_EQ(env.progress.values, (std::vector<int>{33, 67, 100, 100}));
  EXPECT_EQ(env.yield.yields, 3);
  EXPECT_EQ(c.gaResumo[1], 9000);
}

}  // namespace
}  // namespace tessivar::testing
