// What the windows show, compared with exact values: the record-10 frame of
// "Validar" after a typed file, the media list after listing again, a paste
// of several lines in the viewer as saved, the export bar at its end, and
// the tip of the notification icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "media_window_fake.h"
#include "qem_builder.h"
#include "gui/controls/progress_bar.h"
#include "gui/export/export_window.h"
#include "gui/mainwindow/main_window.h"
#include "gui/services/qt_services.h"
#include "gui/tray/tray_icon.h"
#include "gui/viewer/record_text_view.h"
#include "gui/viewer/record_viewer.h"
#include "named.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

namespace fs = std::filesystem;
using testing::FakeEnvironment;
using testing::QemFile;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The main window as the program starts it, in file mode, shown and active.
class ShownMainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CopyBuiltLibraries(env.folder(), {"libDllInscE32.so", "libconta.so", "libForvask.so", "libLumadex.so"});
    WriteFileBytes(env.folder() + "/Config.ini",
                   "[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = ERROS\r\n"
                   "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n");
    window = std::make_unique<MainWindow>(session);
    ASSERT_TRUE(window->Load());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 60000));
  }
  void ClickTab(int index) {
    QTabBar* bar = Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  QString Label(const char* name) { return testing::Named<QLabel>(window.get(), name)->text(); }
  QTabWidget* Tabs() { return testing::Named<QTabWidget>(window.get(), "tabGuia"); }
  template <class T>
  T* Named(const char* name) {
    return testing::Named<T>(window.get(), name);
  }

  FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession session;
  std::unique_ptr<MainWindow> window;
};

TEST_F(ShownMainWindow, TheRecord10FrameShowsTheTypedFilesHeader) {
  // The builder's header (period 20260101 to 20260131) with nature 5. Its
  // name and municipality are shorter than their fields: shown with the
  // field's blanks, as stored.
  QemFile file = QemFile::Valid();
  file.lines[0] = testing::R10().Put(125, "5");
  const std::string path = dir.File("dados.txt");
  WriteFileBytes(path, file.Bytes());

  QLineEdit* box = Named<QComboBox>("cboArqQEM")->lineEdit();
  box->setFocus();
  QTest::keyClicks(box, QString::fromStdString(path));
  QTest::keyClick(box, Qt::Key_Tab);  // leaving the box reads the header

  EXPECT_TRUE(env.prompts.shown.empty());
  const std::vector<std::pair<const char*, std::string>> expected = {
      {"lblVl(0)", "02"},
      {"lblVl(1)", ""},
      {"lblVl(2)", "11.222.333/0001-81"},
      {"lblVl(3)", "110042490114  "},
      {"lblVl(4)", "ADMINISTRADORA TESTE" + std::string(13, ' ')},
      {"lblVl(5)", "SAO PAULO" + std::string(21, ' ')},
      {"lblVl(6)", "SP"},
      {"lblVl(7)", "0000000000"},
      {"lblVl(8)", "01/01/2026"},
      {"lblVl(9)", "31/01/2026"},
      {"lblVl(10)", "2 - Convênio ECF 01/01"},
      {"lblVl(11)", "5 - Informações prestadas sob intimação do fisco"},
      {"lblVl(12)", "1 - Normal"},
      {"lblArquivo", "dados.txt"},
  };
  for (const auto& [name, text] : expected) EXPECT_EQ(S(Label(name)), text) << name;
}

TEST_F(ShownMainWindow, ListingTheMediaAgainShowsEachMediumOnce) {
  // Two media of the built generator in the program's media folder, and a
  // file whose name is not a medium's.
  const std::string media = env.folder() + "/Midias";
  fs::create_directory(media);
  validation::ValidationSession generated;
  testing::RecordingMediaWindow generator;
  generator.mediaFolder = media;
  generator.fileMode = false;  // asks nothing after the generation
  testing::PrepareValidatedFile(generated, dir.File("dados.txt"), "RS", std::string(126, '9') + "\r\n");
  mainwindow::MediaState state;
  ASSERT_TRUE(mainwindow::MidiaGerar(generated, generator, state));
  const std::string first = "RS_12345678000195_1212202610304500001.ZIP";
  const std::string second = "RS_12345678000195_1212202610304600002.ZIP";
  ASSERT_EQ(state.gsArquivoMidia, media + "/" + first);
  fs::copy_file(media + "/" + first, media + "/" + second);
  WriteFileBytes(media + "/leia-me.txt", "x");

  auto rows = [&] {
    QTreeWidget* list = Named<QTreeWidget>("lsvMidias");
    std::multiset<std::string> shown;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      QTreeWidgetItem* item = list->topLevelItem(r);
      shown.insert(S(item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" + item->text(3)));
    }
    return shown;
  };
  const std::multiset<std::string> expected = {first + "|||RS - ", second + "|||RS - "};

  ClickTab(4);  // entering the tab lists the folder
  ASSERT_EQ(Tabs()->currentIndex(), 4);
  EXPECT_EQ(rows(), expected);
  QTest::mouseClick(Named<QPushButton>("cmdListar"), Qt::LeftButton);
  EXPECT_EQ(rows(), expected);
  ClickTab(1);
  ClickTab(4);
  EXPECT_EQ(rows(), expected);
  EXPECT_TRUE(env.prompts.shown.empty());
}

TEST(ShownViewer, APasteOfSeveralLinesIsSavedWithCrLf) {
  FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession session;
  const std::string r10 = testing::R10(), r11 = testing::R11();
  const std::string path = dir.File("dados.txt");
  WriteFileBytes(path, r10 + "\r\n" + r11 + "\r\n");
  RecordViewer w(session);
  w.SetQEMFileName(path);
  w.ShowModeless();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000));
  ASSERT_EQ(w.Core().Text().LineCount(), 3);

  // Line ends of every kind on the clipboard: LF, CR LF and a lone CR.
  QApplication::clipboard()->setText("X\nY\r\nZ\rW");
  RecordTextView* box = testing::Named<RecordTextView>(&w, "rtbQEMFile");
  ASSERT_NE(box, nullptr);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_End);
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);

  EXPECT_EQ(ReadFileBytes(path), r10 + "X\r\nY\r\nZ\r\nW\r\n" + r11 + "\r\n");
  EXPECT_TRUE(env.prompts.shown.empty());
}

// The export's bar: at each check of the walk (every 250 critiques) the
// share written, rounded half to even, and a full bar reading " 100%" when
// the final question comes.
TEST(ShownExport, TheBarEndsFullAt100) {
  struct Case {
    int critiques;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {249, {}},
      {400, {62}},  // 62.5 rounds to the even 62
      {1000, {25, 50, 75, 100}},
      {2002, {12, 25, 37, 50, 62, 75, 87, 100}},  // 12.49, 24.98, 37.46, ... 99.9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.critiques);
    FakeEnvironment env;
    testing::TempDir dir;
    validation::ValidationSession session;
    session.file.gsArquivoAtual = dir.File("dados.txt");
    WriteFileBytes(session.file.gsArquivoAtual, "dados");
    for (int i = 1; i <= c.critiques; ++i)
      session.critiques.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "65", "", 0);

    ExportWindow w(session);
    PBar* bar = testing::Named<PBar>(&w, "pbrStatus");
    ASSERT_NE(bar, nullptr);
    auto text = [&](const char* label) { return testing::Named<QLabel>(bar, label)->text(); };
    QWidget* filled = testing::Named<QWidget>(bar, "picBar");
    std::vector<int> shown;
    env.yield.inputPending = true;
    env.yield.onYield = [&] { shown.push_back(bar->Value()); };
    QString atQuestion1, atQuestion2;
    int filledAtQuestion = -1;
    bool filledShown = false;
    env.prompts.onShown = [&](const testing::ShownPrompt&) {
      atQuestion1 = text("lblPerc1");
      atQuestion2 = text("lblPerc2");
      filledAtQuestion = filled->width();
      filledShown = filled->isVisibleTo(bar);
    };
    env.dialogs.Next(dir.File("criticas.txt"));
    env.prompts.Script(PromptAnswer::No);
    w.ShowModal();

    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(atQuestion1, " 100%");
    EXPECT_EQ(atQuestion2, " 100%");
    // A bar 4,215 twips wide is filled to 4,215 - 30 twips: 279 pixels.
    EXPECT_EQ(bar->width(), 281);
    EXPECT_EQ(filledAtQuestion, 279);
    EXPECT_TRUE(filledShown);
  }
}

// A notification area that keeps the tip it was given.
struct TipTray final : TrayArea {
  bool Available() override { return true; }
  void AddIcon(const TrayIconData& d) override { tips.push_back(d.tip); }
  void DeleteIcon(const TrayIconData&) override {}
  std::vector<std::string> tips;
};

TEST(ShownTray, TheTipHoldsAtMost63Characters) {
  FakeEnvironment env;
  TipTray tray;
  SetTrayArea(&tray);
  {
    // The user minimises the main window: the icon's tip is the program's name.
    validation::ValidationSession session;
    MainWindow m(session);
    ASSERT_TRUE(m.Load());
    m.show();
    m.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.tips.empty(); }, 60000));
    EXPECT_EQ(tray.tips, std::vector<std::string>{"Tessivar"});
    RestoreFromTray();
  }

  // The field holds 63 characters and the terminator, whatever bytes a
  // character takes here.
  const std::string a63(63, 'a');
  std::string accented63;
  for (int i = 0; i < 21; ++i) accented63 += "ção";
  const struct {
    std::string tip, shown;
  } cases[] = {
      {"", ""},
      {a63, a63},
      {a63 + "b", a63},
      {a63 + "bcdef", a63},
      {accented63, accented63},
      {accented63 + "x", accented63},
      {"x" + accented63, "x" + accented63.substr(0, accented63.size() - 1)},  // the last "o" goes
  };
  QWidget window;
  for (const auto& c : cases) {
    tray.tips.clear();
    MinimizeToTray(window, c.tip);
    ASSERT_EQ(tray.tips.size(), 1u);
    EXPECT_EQ(tray.tips[0], c.shown) << c.tip;
  }
  SetTrayArea(nullptr);
}

}  // namespace
}  // namespace tessivar::gui
