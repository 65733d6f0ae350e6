// The "Resumo" and "Críticas" tabs after a validation: the summary grid and
// verdict, the critique list, and the line of a clicked critique.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <climits>
#include <filesystem>

#include "gui/mainwindow/criticas_tab.h"
#include "gui/mainwindow/critique_list_model.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/resumo_tab.h"
#include "gui/mainwindow/text_room.h"
#include "named.h"
#include "test_support.h"
#include "stored_critiques.h"
#include "summary_sample.h"

namespace tessivar::gui {
namespace {

using mainwindow::ListOption;
using testing::FakeEnvironment;
using testing::Named;

// With three critiques and three rejections in the sample, the first pass must come out rejected;
// the same session is then zeroed and shown again to get the accepted case.
TEST(ResumoTab, GridAndVerdictAfterAResult) {
  FakeEnvironment env;
  validation::ValidationSession s;
  ResumoTab tab;
  s.critiques.gaResumo = testing::kSampleResumo;
  s.critiques.glQtdCriticas = 3;
  s.critiques.glQtdRejeicoes = 3;
  // What the main window does with a result.
  auto show = [&] {
    // The lambda returns the verdict so that the second half can hand the same panes to the
    // critiques tab through ShowVerdict.
    tab.ShowGrid();
    const mainwindow::ResultPanes result = mainwindow::BuildResultPanes(s.critiques);
    tab.ShowResult(result.cells, result.verdict);
    return result.verdict;
  };
  // A rejected file leaves closeCritiques false, so nothing in the critiques tab would be closed.
  mainwindow::VerdictPanes v = show();

  QTableWidget* g = Named<QTableWidget>(&tab, "grdResumo");
  EXPECT_FALSE(g->isHidden());
  // All 7×5 cells are compared with the sample; only row 6 and column 4 are bold, and the first
  // row and first column are centred.
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 5; ++c) {
      QTableWidgetItem* item = g->item(r, c);
      EXPECT_EQ(item->text(), QString::fromUtf8(testing::kSampleGrid[r][c])) << r << "," << c;
      EXPECT_EQ(item->font().bold(), r == 6 || c == 4) << r << "," << c;
      if (r == 0 || c == 0) {
        EXPECT_EQ(item->textAlignment(), int(Qt::AlignCenter)) << r << "," << c;
      }
    }
  }
  // Row height and column width are fixed values, checked exactly rather than against the font.
  EXPECT_EQ(g->rowHeight(0), 33);
  EXPECT_EQ(g->columnWidth(3), 80);
  EXPECT_EQ(Named<QLabel>(&tab, "lblMsg")->text(), "ARQUIVO REJEITADO");
  EXPECT_FALSE(Named<QPushButton>(&tab, "cmdGeraMidia")->isEnabled());  // as the reset left it
  EXPECT_FALSE(v.closeCritiques);

  // Accepted without critiques: the medium can be generated and the
  // critiques tab closes its list.
  CriticasTab criticas;
  criticas.SetSession(&s);
  // Only the critique count is zeroed; glQtdRejeicoes stays at 3, yet the verdict below is
  // accepted, so the accepted case follows the critique count.
  s.critiques.SetQtdCriticas(0);
  // The list is shown and export enabled beforehand so that ShowVerdict can be seen hiding and
  // disabling them.
  Named<QTreeView>(&criticas, "lsvErro")->show();
  Named<QPushButton>(&criticas, "cmdExport")->setEnabled(true);
  criticas.ShowVerdict(show());
  EXPECT_EQ(Named<QLabel>(&tab, "lblMsg")->text(), "ARQUIVO ACEITO");
  EXPECT_TRUE(Named<QPushButton>(&tab, "cmdGeraMidia")->isEnabled());
  EXPECT_EQ(Named<QLabel>(&criticas, "lblMsg2")->text(), QString::fromUtf8("Nenhum erro ou advertência encontrado."));
  EXPECT_TRUE(Named<QTreeView>(&criticas, "lsvErro")->isHidden());
  EXPECT_FALSE(Named<QPushButton>(&criticas, "cmdExport")->isEnabled());

  // Reseta on both tabs returns them to the state before any validation: grid hidden, medium
  // button off, both labels back to the idle text.
  tab.Reseta();
  criticas.Reseta();
  EXPECT_EQ(Named<QLabel>(&tab, "lblMsg")->text(), "Nenhum arquivo validado!");
  EXPECT_FALSE(Named<QPushButton>(&tab, "cmdGeraMidia")->isEnabled());
  EXPECT_TRUE(g->isHidden());
  EXPECT_EQ(Named<QLabel>(&criticas, "lblMsg2")->text(), "Nenhum arquivo validado!");
}

TEST(MainWindowResult, ACounterOverflowIsReportedOnceAndEndsTheProgram) {
  FakeEnvironment env;
  validation::ValidationSession s;
  MainWindow main(s);
  ASSERT_TRUE(main.Load());
  // Together these two counters push a value in MontaResultado past INT32_MAX.
  s.critiques.gaResumo[2] = INT32_MAX;
  s.critiques.gaResumo[5] = 1;
  // The single error report is answered Ok; the fake environment then ends the program by throwing
  // ProgramEnded.
  env.prompts.Script(PromptAnswer::Ok);
  EXPECT_THROW(main.MontaResultado(), testing::ProgramEnded);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  const std::string& report = env.prompts.shown[0].text;
  // The report names the routine and the failing line, each entry ended by CRLF, and the same
  // routine is written to QEM_ERROS.txt in the environment folder.
  EXPECT_NE(report.find("Rotina:Tessivar.frmMain.MontaResultado\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Erro Linha:20\r\n"), std::string::npos) << report;
  EXPECT_NE(testing::ReadFileBytes(env.folder() + "/QEM_ERROS.txt").find("MontaResultado"), std::string::npos);
  // The summary is on screen; neither verdict changed.
  EXPECT_EQ(Named<QTabWidget>(&main, "tabGuia")->currentIndex(), 2);
  // Both verdict labels keep their idle text, since the result was never finished.
  EXPECT_EQ(Named<QLabel>(&main, "lblMsg")->text(), "Nenhum arquivo validado!");
  EXPECT_EQ(Named<QLabel>(&main, "lblMsg2")->text(), "Nenhum arquivo validado!");
}

// A validated data file with three critiques: a field of line 1, a whole
// record on line 2, and one of the whole file.
class CriticasTabTest : public ::testing::Test {
 protected:
  CriticasTabTest() {
    path = env.folder() + "/data.txt";
    // The line is 2 + 14 + 14 + 96 = 126 characters; the 14-character field sits at 0-based
    // offsets 16 to 29, which are columns 17 to 30.
    line1 = "10" + std::string(14, '1') + "IE-FIELD-14CHR" + std::string(96, '.');
    testing::WriteFileBytes(path, line1 + "\r\nsecond line\r\n");
    s.file.gsArquivoAtual = path;
    // The stamp of the file as written is kept in the session, so a later change to the file's
    // time can be told apart.
    struct stat st {};
    ::stat(path.c_str(), &st);
    s.file.gdtModificacao = OwnFileStampOf(st);
    testing::StoreCritique(s, 1, 2, 34, "10", 3);  // IE of record 10: columns 17 to 30
    testing::StoreCritique(s, 2, 2, 5, "11", 0);
    testing::StoreCritique(s, 0, 2, 5, "  ", 0);
    tab.SetSession(&s);
    // Tudo lists every kind, so all three stored critiques appear.
    tab.SetListOption(ListOption::Tudo);
  }
  QTextCharFormat FormatAt(int position) {
    QTextCursor c(Named<QTextEdit>(&tab, "rtbRow")->document());
    // QTextCursor::charFormat gives the format of the character before the cursor, hence position
    // + 1 reads the character at position.
    c.setPosition(position + 1);  // the format of the character before the cursor
    return c.charFormat();
  }
  FakeEnvironment env;
  validation::ValidationSession s;
  CriticasTab tab;
  std::string path, line1;
};

TEST_F(CriticasTabTest, ListsTheCritiquesInAModel) {
  // With input pending the tab yields to the desktop once before it fills the list.
  env.yield.inputPending = true;
  tab.VerificaOpcao();
  EXPECT_EQ(env.yield.yields, 1);  // once, before listing
  const QAbstractItemModel* m = Named<QTreeView>(&tab, "lsvErro")->model();
  // One row per stored critique and three columns: line, message and record.
  ASSERT_EQ(m->rowCount(), 3);
  ASSERT_EQ(m->columnCount(), 3);
  EXPECT_EQ(Named<QTreeView>(&tab, "lsvErro")->objectName(), "lsvErro");
  const char* heads[3] = {"Linha", "Mensagem de Erro", "Registro"};
  const int widths[3] = {63, 335, 53};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), heads[c]);
    // The set width, or the caption's own where it needs more.
    EXPECT_EQ(Named<QTreeView>(&tab, "lsvErro")->header()->sectionSize(c),
              std::max(widths[c], HeaderWidthFor(Named<QTreeView>(&tab, "lsvErro")->header(), heads[c])));
  }
  EXPECT_EQ(m->data(m->index(0, 0)).toString(), "1");
  // The message column prefixes the field name to the table text for message 34.
  EXPECT_EQ(m->data(m->index(0, 1)).toString().toStdString(), "IE: " + s.tables.Message(34));
  // The blank record of the file-wide critique is shown as two spaces, centred.
  EXPECT_EQ(m->data(m->index(2, 2)).toString(), "  ");
  EXPECT_EQ(m->data(m->index(2, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
  EXPECT_FALSE(m->data(m->index(1, 0), Qt::DecorationRole).value<QIcon>().isNull());
  // The second row carries a rejection icon, and its tag is the stored string shown.
  EXPECT_EQ(m->data(m->index(1, 0), CritiqueListModel::IconKindRole).toInt(), int(validation::CritiqueKind::Rejection));
  EXPECT_EQ(m->data(m->index(1, 0), CritiqueListModel::TagRole).toString(), "0;2");
  EXPECT_FALSE(Named<QTreeView>(&tab, "lsvErro")->isHidden());
  EXPECT_FALSE(Named<QLabel>(&tab, "lblSelErro")->isHidden());
  EXPECT_TRUE(Named<QPushButton>(&tab, "cmdExport")->isEnabled());
  EXPECT_TRUE(Named<QPushButton>(&tab, "cmdPrint")->isEnabled());

  // Under the limit: the first ones, and the advice to raise it.
  tab.SetLimitSource([] { return 2; });
  env.prompts.Script(PromptAnswer::Ok);
  tab.VerificaOpcao();
  EXPECT_EQ(m->rowCount(), 2);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Information);
  EXPECT_EQ(env.prompts.shown[0].title, "Tessivar");
  EXPECT_EQ(env.prompts.shown[0].text,
            "Somente as primeiras 2 críticas foram listadas do total de 3.\r\n"
            "Para listar mais, deve-se aumentar o limite na página Configurar.");
}

TEST_F(CriticasTabTest, HandsTheReportWhatItLists) {
  // Before any listing, both indices and column widths are empty.
  EXPECT_TRUE(tab.Listed().indices.empty());
  EXPECT_TRUE(tab.Listed().columnWidths.empty()) << "no columns before the first listing";
  tab.SetListOption(ListOption::Erros);
  tab.VerificaOpcao();
  QHeaderView* header = Named<QTreeView>(&tab, "lsvErro")->header();
  header->hideSection(1);  // a hidden column prints as width 0
  const reports::ListedCritiques listed = tab.Listed();
  // The three stored critiques are numbered 1 to 3 in what the report receives.
  EXPECT_EQ(listed.indices, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(listed.columnWidths, (std::vector<int>{header->sectionSize(0), 0, header->sectionSize(2)}));
  // The first column keeps its set width of 63.
  EXPECT_EQ(listed.columnWidths[0], 63);
}

TEST_F(CriticasTabTest, ClickShowsTheLineWithTheFieldMarked) {
  tab.VerificaOpcao();
  tab.ShowCritiqueLine(0);
  EXPECT_FALSE(Named<QTextEdit>(&tab, "rtbRow")->isHidden());
  EXPECT_EQ(Named<QTextEdit>(&tab, "rtbRow")->toPlainText().toStdString(), line1);
  // Position 17 and size 14 are the field's columns 17 to 30, separated by eight spaces.
  EXPECT_EQ(Named<QLabel>(&tab, "lblRow")->text(), QString::fromUtf8("Linha: 1        Posição: 17        Tamanho: 14"));
  // Offsets 16 and 29 are the ends of the field and must be marked; 15 and 30 lie just outside and
  // stay plain black.
  for (int p : {15, 16, 29, 30}) {
    QTextCharFormat f = FormatAt(p);
    bool marked = p >= 16 && p < 30;
    EXPECT_EQ(f.fontWeight() == QFont::Bold, marked) << p;
    EXPECT_EQ(f.fontUnderline(), marked) << p;
    EXPECT_EQ(f.foreground().color(), marked ? QColor(192, 0, 0) : QColor(0, 0, 0)) << p;
  }
  // After marking, the cursor is put back at the start of the line.
  EXPECT_EQ(Named<QTextEdit>(&tab, "rtbRow")->textCursor().position(), 0);

  // A whole record: its line unmarked, the line number alone.
  tab.ShowCritiqueLine(1);
  // The shown line has its CRLF removed.
  EXPECT_EQ(Named<QTextEdit>(&tab, "rtbRow")->toPlainText(), "second line");
  EXPECT_EQ(Named<QLabel>(&tab, "lblRow")->text(), "Linha: 2");
  EXPECT_NE(FormatAt(0).fontWeight(), QFont::Bold);

  // Line 0: nothing fetched.
  tab.ShowCritiqueLine(2);
  EXPECT_EQ(Named<QTextEdit>(&tab, "rtbRow")->toPlainText(), "");
  EXPECT_FALSE(Named<QTextEdit>(&tab, "rtbRow")->isHidden());
  EXPECT_EQ(Named<QLabel>(&tab, "lblRow")->text(), "Linha: 0");

  // A click of the mouse on the list does the same.
  tab.resize(800, 500);
  tab.show();
  QTreeView* v = Named<QTreeView>(&tab, "lsvErro");
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                    v->visualRect(Named<QTreeView>(&tab, "lsvErro")->model()->index(1, 1)).center());
  EXPECT_EQ(Named<QLabel>(&tab, "lblRow")->text(), "Linha: 2");
  // Neither the programmatic calls nor the click raised any prompt.
  EXPECT_TRUE(env.prompts.shown.empty());
}

TEST_F(CriticasTabTest, AModifiedFileGivesItsMessageAndNothingElse) {
  tab.VerificaOpcao();
  tab.ShowCritiqueLine(1);
  // The access time is left alone and the modification time set to 12345 seconds, so it no longer
  // matches the stamp taken in the fixture.
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  env.prompts.Script(PromptAnswer::Ok);
  tab.ShowCritiqueLine(0);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "O arquivo foi modificado! Voce deve validá-lo novamente.");
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
  EXPECT_EQ(env.prompts.shown[0].title, "Arquivo Inválido");
  EXPECT_EQ(Named<QTextEdit>(&tab, "rtbRow")->toPlainText(), "second line");
  EXPECT_EQ(Named<QLabel>(&tab, "lblRow")->text(), "Linha: 2");
}

TEST_F(CriticasTabTest, FilterOptionsRelistOnlyWithCritiques) {
  // With no critiques, clicking an option neither lists nor shows the selection hint, and the
  // model has no columns.
  s.critiques.glQtdCriticas = 0;
  tab.optErros_Click(0);
  EXPECT_TRUE(Named<QLabel>(&tab, "lblSelErro")->isHidden());
  EXPECT_EQ(Named<QTreeView>(&tab, "lsvErro")->model()->columnCount(), 0);

  s.critiques.glQtdCriticas = 3;
  tab.SetListOption(ListOption::Erros);
  // With the count back at 3, clicking relists under the chosen option.
  tab.optErros_Click(2);
  EXPECT_EQ(Named<QTreeView>(&tab, "lsvErro")->model()->rowCount(), 3);
  EXPECT_FALSE(Named<QLabel>(&tab, "lblSelErro")->isHidden());
  tab.SetListOption(ListOption::Advertencias);
  tab.optErros_Click(1);
  EXPECT_EQ(Named<QTreeView>(&tab, "lsvErro")->model()->rowCount(), 0);  // no warnings are stored
}

}  // namespace
}  // namespace tessivar::gui
