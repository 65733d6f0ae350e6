// The main road in the main window: a file chosen on "Validar", validated in
// the run window, its summary and critique list, its medium generated,
// listed, transmitted and removed; and a watched folder whose accepted file
// gets its medium and its new name.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTest>
#include <QTreeView>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "codepage/windows1252.h"
#include "geometry_when_made.h"
#include "gui/controls/folder_browser.h"
#include "gui/controls/progress_bar.h"
#include "gui/mainwindow/configurar_tab.h"
#include "gui/mainwindow/criticas_tab.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/midias_tab.h"
#include "gui/mainwindow/resumo_tab.h"
#include "gui/mainwindow/validar_tab.h"
#include "gui/reports/report_window.h"
#include "gui/runwindow/run_window.h"
#include "gui/viewer/record_viewer.h"
#include "gui/services/qt_services.h"
#include "qem_builder.h"
#include "named.h"
#include "painted_area.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

namespace fs = std::filesystem;
using testing::FakeEnvironment;
using testing::QemFile;
using testing::WriteFileBytes;

// The window as the program starts it, in file mode, with the libraries the
// road needs in its program folder.
class Road : public ::testing::Test {
 protected:
  Road() {
    testing::CopyBuiltLibraries(env.folder(), {"libDllInscE32.so", "libconta.so", "libForvask.so", "libLumadex.so"});
    WriteFileBytes(env.folder() + "/Config.ini",
                   "[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = ERROS\r\n"
                   "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n");
    window = std::make_unique<MainWindow>(session);
    EXPECT_TRUE(window->Load());
    QApplication::processEvents();  // the other tabs are built
  }

  // A control of the window by its name.
  template <typename T = QWidget>
  T* W(const char* name) {
    return testing::Named<T>(window.get(), name);
  }
  ValidarTab* v() { return testing::Named<ValidarTab>(window.get()); }

  // Types a path in the file box and presses "&Validar".
  void Validate(const std::string& path) {
    W<QComboBox>("cboArqQEM")->setEditText(Q(path));
    W<QPushButton>("cmdValidar")->click();
  }
  QString Cell(int row, int column) { return W<QTableWidget>("grdResumo")->item(row, column)->text(); }

  // The shown window, settled, with a file of three progress points' worth
  // of lines typed in the file box.
  void ShowWithAFileTyped() {
    const std::string data = dir.File("dados.txt");
    WriteFileBytes(data, QemFile::Operations(3 * 775).Bytes());
    W<QComboBox>("cboArqQEM")->setEditText(Q(data));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
  }
  // Space on "&Validar", as from the keyboard; at each yield of the run,
  // `onYield` and then the window's events.
  void ValidateWithSpace(const std::function<void()>& onYield) {
    env.yield.onYield = [&] {
      onYield();
      QApplication::processEvents();
    };
    auto* validar = W<QPushButton>("cmdValidar");
    validar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(validar, Qt::Key_Space);
    env.yield.onYield = nullptr;
  }

  FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession session;
  std::unique_ptr<MainWindow> window;
};

TEST_F(Road, AnAcceptedFileGetsItsSummaryItsMediumAndItsTransmission) {
  const std::string data = dir.File("dados.txt");
  WriteFileBytes(data, QemFile::Valid().Bytes());
  const std::string hov = env.folder() + "/hov.exe";
  WriteFileBytes(hov, "");
  W<FolderBrowser>("txtPathHOV")->SetText(Q(hov));

  Validate(data);
  EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 2);
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "ARQUIVO ACEITO");
  EXPECT_TRUE(W<QTableWidget>("grdResumo")->isVisibleTo(window.get()));
  EXPECT_EQ(Cell(3, 1), "2") << "two valid records 65";
  EXPECT_EQ(Cell(6, 4), "6");
  EXPECT_EQ(W<QLabel>("lblArquivo")->text(), "dados.txt");
  EXPECT_EQ(v()->RecentFiles().front(), data);
  ASSERT_TRUE(W<QPushButton>("cmdGeraMidia")->isEnabled());

  // Generation in file mode asks whether to transmit now.
  env.prompts.Script(PromptAnswer::Yes);
  W<QPushButton>("cmdGeraMidia")->click();
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "Mídia gerada com sucesso. Deseja transmitir agora ?");
  EXPECT_EQ(env.prompts.shown[0].title, "Transmitir Arquivo");
  EXPECT_FALSE(W<QPushButton>("cmdGeraMidia")->isEnabled());
  EXPECT_TRUE(W<QPushButton>("cmdTransmite")->isEnabled());
  EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 4);

  QTreeWidget* media = W<QTreeWidget>("lsvMidias");
  ASSERT_EQ(media->topLevelItemCount(), 1);
  const std::string medium = env.folder() + "/Midias/" + S(media->topLevelItem(0)->text(0));
  EXPECT_TRUE(fs::is_regular_file(medium));
  ASSERT_EQ(env.processes.started.size(), 1u);
  EXPECT_EQ(env.processes.started[0].program, hov);
  EXPECT_EQ(env.processes.started[0].arguments, std::vector<std::string>{medium});

  // Removed from the media tab, after the question.
  media->setCurrentItem(media->topLevelItem(0));
  env.prompts.Script(PromptAnswer::Yes);
  W<QPushButton>("cmdDel")->click();
  EXPECT_EQ(env.prompts.shown.back().title, "Remover Mídia");
  EXPECT_FALSE(fs::exists(medium));
  EXPECT_EQ(media->topLevelItemCount(), 0);
}

// The list as the critiques tab shows it, one line per item:
// "line<TAB>record type<TAB>message".
std::vector<std::string> ListedRows(QAbstractItemModel* model) {
  std::vector<std::string> rows;
  for (int r = 0; r < model->rowCount(); ++r) {
    auto text = [&](int c) { return S(model->data(model->index(r, c)).toString()); };
    rows.push_back(text(0) + "\t" + text(2) + "\t" + text(1));
  }
  return rows;
}

// What tessivar-check prints (the export) for a file.
std::string CheckOutput(const std::string& path) {
  return testing::RunCommand("'" + testing::BuiltProgramFolder() + "/tessivar-check' '" + path + "' 2>/dev/null");
}

// The export without its title line, which carries the time of writing.
std::string WithoutTitle(const std::string& exported) { return exported.substr(exported.find("\r\n") + 2); }

// What tessivar-check exports for the same file, in the same form.
std::vector<std::string> CheckedRows(const std::string& path) {
  const std::string out = CheckOutput(path);
  std::vector<std::string> rows;
  size_t start = 0;
  for (int line = 0; start < out.size(); ++line) {
    size_t end = out.find("\r\n", start);
    std::string l = FromWindows1252(out.substr(start, end - start));
    start = end == std::string::npos ? out.size() : end + 2;
    if (line < 2) continue;  // the title and the column heads
    // line, record type, kind, description: the list has no kind column.
    size_t t1 = l.find('\t'), t2 = l.find('\t', t1 + 1), t3 = l.find('\t', t2 + 1);
    rows.push_back(l.substr(0, t2) + "\t" + l.substr(t3 + 1));
  }
  return rows;
}

TEST_F(Road, ARejectedFilesCritiquesAreListedAsTheCheckExportsThemThenExportedPrintedAndViewed) {
  QemFile f = QemFile::Valid();
  f.lines[2].replace(30, 8, "20261399");              // a date that does not exist
  f.lines[3].replace(2, 14, "11444777000162");        // a wrong check digit
  f.lines.insert(f.lines.begin() + 4, "77 unknown");  // an unknown record type
  f.RefreshTotals();
  const std::string data = dir.File("rejeitado.txt");
  WriteFileBytes(data, f.Bytes());

  Validate(data);
  EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 2);
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "ARQUIVO REJEITADO");
  EXPECT_FALSE(W<QPushButton>("cmdGeraMidia")->isEnabled());

  W<QTabWidget>("tabGuia")->setCurrentIndex(3);
  const std::vector<std::string> expected = CheckedRows(data);
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(ListedRows(W<QTreeView>("lsvErro")->model()), expected);

  // A lower limit in "Configurar": the first ones and the advice to raise it.
  W<QTabWidget>("tabGuia")->setCurrentIndex(0);
  W<QLineEdit>("txtNum")->setText("2");
  env.prompts.Script(PromptAnswer::Ok);
  W<QTabWidget>("tabGuia")->setCurrentIndex(3);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "Somente os primeiros 2 erros foram listados do total de " +
                                           std::to_string(expected.size()) +
                                           ".\r\nPara listar mais, deve-se aumentar o limite na página Configurar.");
  EXPECT_EQ(ListedRows(W<QTreeView>("lsvErro")->model()),
            std::vector<std::string>(expected.begin(), expected.begin() + 2));

  // A click shows the offending line with its position.
  testing::Named<CriticasTab>(window.get())->ShowCritiqueLine(0);
  EXPECT_EQ(S(W<QTextEdit>("rtbRow")->toPlainText()), f.lines[2]);
  EXPECT_EQ(S(W<QLabel>("lblRow")->text()).substr(0, 9), "Linha: 3 ");

  // "Exportar" writes every critique, as the headless check does.
  const std::string target = dir.File("criticas.txt");
  env.dialogs.Next(target);
  env.prompts.Script(PromptAnswer::No);  // do not open it in the editor
  W<QPushButton>("cmdExport")->click();
  EXPECT_EQ(WithoutTitle(testing::ReadFileBytes(target)), WithoutTitle(CheckOutput(data)));

  // "&Imprimir" prints the list as shown, here to a PDF file.
  const std::string pdf = dir.File("criticas.pdf");
  env.printDialog.NextPdf(pdf);
  env.prompts.Script(PromptAnswer::Ok);
  QTimer::singleShot(0, [&] {
    auto* report = testing::Named<ReportWindow>(window.get());
    ASSERT_NE(report, nullptr);
    testing::Named<QRadioButton>(report, "optMode1")->setChecked(true);
    report->cmdPrint_Click();
  });
  W<QPushButton>("cmdPrint")->click();
  EXPECT_EQ(env.prompts.shown.back().text, "Total de páginas impressas: 1");
  EXPECT_GT(fs::file_size(pdf), 0u);

  // "Vi&sualizar" shows the file without waiting.
  W<QPushButton>("cmdVisualiza")->click();
  auto* viewer = testing::Named<RecordViewer>(window.get());
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
}

// "Críticas" keeps its places whether a list is shown or not: at start, with
// a rejected file's list and its line, and after an accepted file.
TEST_F(Road, TheCritiquesPageKeepsItsLayoutWithOrWithoutAList) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTabBar* bar = W<QTabWidget>("tabGuia")->tabBar();
  auto click = [bar](int tab) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center()); };
  // Where the page's controls stand.
  auto places = [&] {
    EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 3);
    QApplication::processEvents();
    std::vector<std::string> rects;
    for (const char* name : {"lblMsg2", "Label2", "optErros(2)", "lblRel", "lsvErro", "lblRow", "rtbRow", "lblSelErro",
                             "cmdExport", "cmdPrint"}) {
      const QRect r = W(name)->geometry();
      rects.push_back(std::string(name) + " " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                      std::to_string(r.width()) + "x" + std::to_string(r.height()));
    }
    return rects;
  };
  click(3);
  const std::vector<std::string> atStart = places();
  EXPECT_TRUE(W("lsvErro")->isHidden());
  // The buttons keep their own width, the list the room above them.
  auto* page = testing::Named<CriticasTab>(window.get());
  EXPECT_LT(W("cmdExport")->width(), page->width() / 3);
  EXPECT_GT(W("lsvErro")->height(), page->height() / 3);

  QemFile rejected = QemFile::Valid();
  rejected.lines[3].replace(2, 14, "11444777000162");  // a wrong check digit
  WriteFileBytes(dir.File("rejeitado.txt"), rejected.Bytes());
  click(1);
  Validate(dir.File("rejeitado.txt"));
  click(3);
  ASSERT_TRUE(W("lsvErro")->isVisible());
  EXPECT_EQ(places(), atStart) << "a list shown";
  auto* list = W<QTreeView>("lsvErro");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
  ASSERT_TRUE(W("rtbRow")->isVisible());
  EXPECT_EQ(places(), atStart) << "its line shown";

  WriteFileBytes(dir.File("dados.txt"), QemFile::Valid().Bytes());
  click(1);
  Validate(dir.File("dados.txt"));
  click(3);
  EXPECT_EQ(W<QLabel>("lblMsg2")->text(), "Nenhum erro ou advertência encontrado.");
  EXPECT_TRUE(W("lsvErro")->isHidden());
  EXPECT_EQ(places(), atStart) << "an accepted file";
}

// Validation started from the keyboard: the header's texts on "Validar" lay
// the page out again, and while the run goes on the main window repaints
// what changed, not the whole of its tab pane.
TEST_F(Road, StartingARunRepaintsOnlyWhatChanged) {
  ShowWithAFileTyped();
  auto* tabs = W<QTabWidget>("tabGuia");
  testing::PaintedArea painted(tabs);
  bool running = false;
  ValidateWithSpace([&] { running = true; });
  ASSERT_TRUE(running);
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "ARQUIVO ACEITO");
  EXPECT_FALSE(painted.Whole(*tabs));
}

// Starting a run fills the record 10 fields from the file's header, which
// moves them: each is painted once with its new text, in its new place. The
// run window is made where it shows.
TEST_F(Road, NewRecord10FieldsArePaintedOnceInTheirNewPlaces) {
  ShowWithAFileTyped();
  auto* name = W<QLabel>("lblVl(4)");
  testing::PaintedArea filled(name, [name] { return !name->text().isEmpty(); });
  // The run window, too, is made where it shows: never moved or resized
  // on the display during the run.
  testing::GeometryWhenMade made("frmStatus");
  QRect shown;
  ValidateWithSpace([&] {
    if (shown.isNull() && testing::Has<RunWindow>(window.get(), "frmStatus"))
      shown = testing::Named<RunWindow>(window.get(), "frmStatus")->geometry();
  });
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "ARQUIVO ACEITO");
  EXPECT_EQ(filled.paints, 1);
  EXPECT_FALSE(shown.isNull());
  EXPECT_EQ(made.geometry, shown);
}

// The window's state after a second action as after the first: a second run
// hides the first one's medium, editing the chosen path or changing the mode
// drops the results and empties the box turned off, and each file of a watch
// starts its record bar at 0.
class RoadAgain : public Road {
 protected:
  // A left click on a control of the shown window, near its left edge: an
  // option takes clicks on its circle and caption only, which may not reach
  // its middle.
  void Click(const char* name) {
    QWidget* w = W(name);
    ASSERT_TRUE(w->isVisible() && w->isEnabled()) << name;
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(std::min(8, w->width() / 2), w->height() / 2));
  }
  // A click on a tab of the main window's tab bar.
  void ClickTab(int index) {
    QTabBar* bar = W<QTabWidget>("tabGuia")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), index);
  }
  // Types `text` over what a path box holds, as from the keyboard.
  void TypeInto(const char* box, const std::string& text) {
    auto* combo = W<QComboBox>(box);
    combo->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(combo, Q(text));
  }
  // Clicks "&Validar" on the "Validar" tab, with input pending all along so
  // that the run yields while it counts; `onYield` runs at each yield. The
  // number of yields. A run or watch that the test cannot end (its
  // "Cancelar" refused, say) is a failure, stopped, not a test that hangs.
  int ValidateByClick(const std::function<void()>& onYield = nullptr) {
    constexpr int kYieldBudget = 20000;
    ClickTab(1);
    const int before = env.yield.yields;
    env.yield.inputPending = true;
    env.yield.onYield = [&] {
      if (onYield) onYield();
      if (env.yield.yields - before > kYieldBudget && !session.run.gbPararMonitor) {
        ADD_FAILURE() << "the run did not end within " << kYieldBudget << " yields";
        session.run.bCancelado = true;
        session.run.gbPararMonitor = true;
      }
    };
    Click("cmdValidar");
    env.yield.onYield = nullptr;
    env.yield.inputPending = false;
    return env.yield.yields - before;
  }
  bool On(const char* name) { return W(name)->isEnabled(); }
};

TEST_F(RoadAgain, TransmitirIsOffOnceTheResultsAreHiddenOrReset) {
  env.clock.ticks = true;  // each medium of its own second, so of its own name
  ShowWithAFileTyped();
  ValidateByClick();
  ASSERT_EQ(W<QLabel>("lblMsg")->text(), "ARQUIVO ACEITO");
  auto generate = [&] {
    ClickTab(2);
    env.prompts.Script(PromptAnswer::No);  // not transmitted now
    Click("cmdGeraMidia");
    ASSERT_TRUE(On("cmdTransmite"));
    ASSERT_FALSE(On("cmdGeraMidia"));
  };
  generate();

  // A second run of the same file: from its start on, the medium shown as
  // transmittable is not this run's.
  bool transmitOffDuringTheRun = true;
  EXPECT_GT(ValidateByClick([&] { transmitOffDuringTheRun = transmitOffDuringTheRun && !On("cmdTransmite"); }), 0);
  EXPECT_TRUE(transmitOffDuringTheRun);
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "ARQUIVO ACEITO");
  EXPECT_FALSE(On("cmdTransmite"));
  EXPECT_TRUE(On("cmdGeraMidia"));

  // A medium again, then the path edited (its last letter typed anew): the
  // results go, both buttons off.
  generate();
  ClickTab(1);
  W("cboArqQEM")->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(W("cboArqQEM"), Qt::Key_End);
  QTest::keyClick(W("cboArqQEM"), Qt::Key_Backspace);
  QTest::keyClick(W("cboArqQEM"), Qt::Key_T);
  ClickTab(2);
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "Nenhum arquivo validado!");
  EXPECT_FALSE(On("cmdTransmite"));
  EXPECT_FALSE(On("cmdGeraMidia"));

  // And once more, then the other mode chosen.
  ValidateByClick();
  generate();
  ClickTab(1);
  Click("optValDir");
  ClickTab(2);
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "Nenhum arquivo validado!");
  EXPECT_FALSE(On("cmdTransmite"));
  EXPECT_FALSE(On("cmdGeraMidia"));
}

TEST_F(RoadAgain, ChangingTheModeEmptiesTheBoxTurnedOff) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // A file that is there: leaving its box does not stop at a notice.
  const std::string file = dir.File("dados.txt"), folder = dir.path();
  WriteFileBytes(file, QemFile::Valid().Bytes());
  struct Step {
    const char* what;
    std::function<void()> act;
    bool fileMode;
    std::string fileBox, folderBox;
  };
  const Step steps[] = {
      {"a file typed", [&] { TypeInto("cboArqQEM", file); }, true, file, ""},
      {"the folder option clicked", [&] { Click("optValDir"); }, false, "", ""},
      {"a folder typed", [&] { TypeInto("cboDirQEM", folder); }, false, "", folder},
      {"the file option clicked", [&] { Click("optValArq"); }, true, "", ""},
      {"a file typed again", [&] { TypeInto("cboArqQEM", file); }, true, file, ""},
      {"the folder option chosen with the arrow key",
       [&] {
         W("optValArq")->setFocus(Qt::TabFocusReason);
         QTest::keyClick(W("optValArq"), Qt::Key_Down);
       },
       false, "", ""},
      {"a folder typed again", [&] { TypeInto("cboDirQEM", folder); }, false, "", folder},
      {"the file option chosen with the arrow key",
       [&] {
         W("optValDir")->setFocus(Qt::TabFocusReason);
         QTest::keyClick(W("optValDir"), Qt::Key_Up);
       },
       true, "", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(W<QRadioButton>("optValArq")->isChecked(), step.fileMode);
    EXPECT_EQ(W<QRadioButton>("optValDir")->isChecked(), !step.fileMode);
    EXPECT_EQ(On("cboArqQEM"), step.fileMode);
    EXPECT_EQ(On("cboDirQEM"), !step.fileMode);
    EXPECT_EQ(S(W<QComboBox>("cboArqQEM")->currentText()), step.fileBox);
    EXPECT_EQ(S(W<QComboBox>("cboDirQEM")->currentText()), step.folderBox);
  }
}

// A watched folder's second file, whether taken in the pass of the first or
// in a later one, starts with the record bar at 0, not at the first file's
// end.
TEST_F(RoadAgain, EachFileOfAWatchStartsItsRecordBarAtZero) {
  struct Case {
    const char* name;
    bool secondLater;  // the second file arrives once the first has its new name
  };
  for (const Case c : {Case{"both files in one pass", false}, Case{"the second in a later pass", true}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir folder;
    const std::string data = QemFile::Operations(3 * 775).Bytes();
    WriteFileBytes(folder.File("a.txt"), data);
    if (!c.secondLater) WriteFileBytes(folder.File("b.txt"), data);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ClickTab(1);
    Click("optValDir");
    TypeInto("cboDirQEM", folder.path());
    env.clock.ticks = true;  // the files are seen holding still

    std::vector<int> barsAtSecondStart;  // while the second file is counted
    ValidateByClick([&] {
      if (!testing::Has<RunWindow>(window.get(), "frmStatus") || !fs::exists(folder.File("MIDIA_GERADA_a.txt"))) return;
      auto* run = testing::Named<RunWindow>(window.get(), "frmStatus");
      if (c.secondLater && !fs::exists(folder.File("b.txt")) && !fs::exists(folder.File("MIDIA_GERADA_b.txt")))
        WriteFileBytes(folder.File("b.txt"), data);
      if (testing::Named<QLabel>(run, "lblValidando")->text() == "Calculando o tamanho do arquivo...")
        barsAtSecondStart.push_back(testing::Named<PBar>(run, "pbrRegistro")->Value());
      if (fs::exists(folder.File("MIDIA_GERADA_b.txt")))
        QTest::mouseClick(testing::Named<QPushButton>(run, "cmdClose"), Qt::LeftButton);
    });

    EXPECT_TRUE(fs::exists(folder.File("MIDIA_GERADA_b.txt")));
    ASSERT_FALSE(barsAtSecondStart.empty());
    EXPECT_EQ(barsAtSecondStart, std::vector<int>(barsAtSecondStart.size(), 0));
    Click("optValArq");
  }
}

// Another program renames a short text over the file while its records are
// read: no verdict, no medium to generate, and the user hears why.
TEST_F(Road, AFileReplacedDuringItsRunGetsNoVerdict) {
  ShowWithAFileTyped();
  const std::string data = dir.File("dados.txt");
  bool replaced = false;
  env.prompts.Script(PromptAnswer::Ok);
  ValidateWithSpace([&] {
    if (replaced) return;
    replaced = true;
    WriteFileBytes(data + ".novo", "texto qualquer\r\n");
    fs::rename(data + ".novo", data);
  });

  EXPECT_TRUE(replaced);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "O arquivo foi modificado! Voce deverá validá-lo novamente.");
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "Nenhum arquivo validado!");
  EXPECT_FALSE(W<QTableWidget>("grdResumo")->isVisibleTo(window.get()));
  EXPECT_FALSE(W<QPushButton>("cmdGeraMidia")->isEnabled());
}

// A second run, cancelled, leaves nothing of the first file shown: the
// header fields are emptied as the verdicts are.
TEST_F(Road, ACancelledSecondRunEmptiesTheHeaderOfTheFirst) {
  ShowWithAFileTyped();
  ValidateWithSpace([] {});
  ASSERT_EQ(W<QLabel>("lblVl(2)")->text(), "11.222.333/0001-81");

  bool pressed = false;
  ValidateWithSpace([&] {
    if (pressed || !testing::Has<RunWindow>(window.get(), "frmStatus")) return;
    auto* run = testing::Named<RunWindow>(window.get(), "frmStatus");
    if (!run->isVisible() || testing::Named<QLabel>(run, "lblNumRegs")->text().isEmpty()) return;
    pressed = true;
    env.prompts.Script(PromptAnswer::Yes);
    QTest::mouseClick(testing::Named<QPushButton>(run, "cmdClose"), Qt::LeftButton);
  });
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(session.run.bCancelado);
  EXPECT_EQ(W<QLabel>("lblMsg2")->text(), "Nenhum arquivo validado!");
  EXPECT_EQ(W<QLabel>("lblArquivo")->text(), "");
  for (int k = 2; k <= 12; ++k) {
    const std::string name = "lblVl(" + std::to_string(k) + ")";
    EXPECT_EQ(W<QLabel>(name.c_str())->text(), "") << name;
  }
}

TEST_F(Road, AWatchedFolderGivesAnAcceptedFileItsMediumAndItsNewName) {
  const std::string folder = dir.File("entrada");
  fs::create_directory(folder);
  WriteFileBytes(folder + "/a.txt", QemFile::Valid().Bytes());
  W<QRadioButton>("optValDir")->click();
  W<QComboBox>("cboDirQEM")->setEditText(Q(folder));

  // The clock moves on at each reading, so the file is seen holding still.
  env.clock.ticks = true;
  // Once the file has its new name, "Cancelar" while the watch waits: no
  // question, the watch ends and the window closes.
  env.yield.onYield = [&] {
    if (!fs::exists(folder + "/MIDIA_GERADA_a.txt")) return;
    auto* run = testing::Named<RunWindow>(window.get());
    ASSERT_NE(run, nullptr);
    run->cmdClose_Click();
  };
  W<QPushButton>("cmdValidar")->click();

  EXPECT_TRUE(fs::exists(folder + "/MIDIA_GERADA_a.txt"));
  EXPECT_FALSE(fs::exists(folder + "/a.txt"));
  size_t media = 0;
  for (const auto& e : fs::directory_iterator(env.folder() + "/Midias")) media += e.path().extension() == ".ZIP";
  EXPECT_EQ(media, 1u);
  EXPECT_TRUE(env.prompts.shown.empty()) << "a watch asks nothing for an accepted file";
  EXPECT_EQ(v()->RecentFolders().front(), folder);
}

TEST_F(Road, A300MiBLineWithoutAnEndIsReadThroughAndRejected) {
  // The header and the start of a record 65, then 300 MiB of a line that
  // never ends (a sparse file: nothing is written but the header).
  QemFile f = QemFile::Valid();
  const std::string data = dir.File("enorme.txt");
  WriteFileBytes(data, f.lines[0] + "\r\n" + f.lines[1] + "\r\n" + f.lines[2]);
  fs::resize_file(data, 300u << 20);

  Validate(data);
  EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 2);
  EXPECT_EQ(W<QLabel>("lblMsg")->text(), "ARQUIVO REJEITADO");
  W<QTabWidget>("tabGuia")->setCurrentIndex(3);
  QAbstractItemModel* list = W<QTreeView>("lsvErro")->model();
  ASSERT_GE(list->rowCount(), 1);
  EXPECT_EQ(list->data(list->index(0, 0)).toString(), "3");
  EXPECT_EQ(list->data(list->index(0, 1)).toString(), "Registro com tamanho inválido");
}

TEST_F(Road, TheBrowseButtonsPutTheChosenPathInTheirBox) {
  env.dialogs.Next(dir.File("escolhido.txt"));
  W<QPushButton>("cmdPath2")->click();
  ASSERT_EQ(env.dialogs.shown.size(), 1u);
  EXPECT_EQ(env.dialogs.shown[0].title, "Abrir Arquivo QEM");
  EXPECT_EQ(
      env.dialogs.shown[0].filters,
      (std::vector<FileFilter>{{"Arquivos Texto", "*.txt"}, {"Arquivos QEM", "*.qem"}, {"Todos os Arquivos", "*.*"}}));
  EXPECT_EQ(S(W<QComboBox>("cboArqQEM")->currentText()), dir.File("escolhido.txt"));
  env.dialogs.Next("");  // cancelled: the box keeps its text
  W<QPushButton>("cmdPath2")->click();
  EXPECT_EQ(S(W<QComboBox>("cboArqQEM")->currentText()), dir.File("escolhido.txt"));

  W<QRadioButton>("optValDir")->click();
  env.dialogs.Next(dir.path());
  W<QPushButton>("cmdPath3")->click();
  EXPECT_EQ(env.dialogs.shown.back().title, "Selecione uma Pasta");
  EXPECT_EQ(S(W<QComboBox>("cboDirQEM")->currentText()), dir.path());
}

TEST_F(Road, WhatCannotBeValidatedIsSaidAndNothingStarts) {
  ASSERT_EQ(::mkfifo(dir.File("fila.txt").c_str(), 0644), 0);
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {dir.File("nada.txt"),
       "O Aquivo informado não foi encontrado. Informe o caminho de um arquivo válido e tente novamente."},
      {dir.path(), "O Aquivo informado não foi encontrado. Informe o caminho de um arquivo válido e tente novamente."},
      {dir.File("fila.txt"),
       "O Aquivo informado não está disponível. Verifique se ele está sendo copiado ou está em uso."},
  };
  for (const Case& c : cases) {
    env.prompts.shown.clear();
    env.prompts.Script(PromptAnswer::Ok);
    Validate(c.path);
    ASSERT_EQ(env.prompts.shown.size(), 1u) << c.path;
    EXPECT_EQ(env.prompts.shown[0].text, c.message);
    EXPECT_TRUE(v()->RecentFiles().empty()) << "the list is left alone";
    EXPECT_FALSE(testing::Has<RunWindow>(window.get()));
  }
  W<QRadioButton>("optValDir")->click();
  W<QComboBox>("cboDirQEM")->setEditText(Q(dir.File("nada")));
  env.prompts.shown.clear();
  env.prompts.Script(PromptAnswer::Ok);
  W<QPushButton>("cmdValidar")->click();
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text,
            "O Diretório informado não existe. Informe um diretório válido e tente novamente.");
}

}  // namespace
}  // namespace tessivar::gui
