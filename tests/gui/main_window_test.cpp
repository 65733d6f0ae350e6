// The main window as the user meets it: start-up from the files of the
// program folder, the checks of the "Configurar" tab, the hidden key
// sequence, the tray and shut-down.
#include "gui/mainwindow/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>
#include <filesystem>

#include "foundation/file_version_utils.h"
#include "foundation/recent_path_scrambling.h"
#include "gui/controls/folder_browser.h"
#include "gui/mainwindow/configurar_tab.h"
#include "gui/mainwindow/criticas_tab.h"
#include "gui/mainwindow/sobre_tab.h"
#include "gui/mainwindow/validar_tab.h"
#include "gui/viewer/record_text_view.h"
#include "gui/viewer/record_viewer.h"
#include "gui/tray/tray_icon.h"
#include "mainwindow/single_instance.h"
#include "named.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

using testing::FakeEnvironment;
using testing::Named;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// The exact bytes a first start writes to Config.ini: CRLF line ends and a space on each side of
// every "=". Later tests compare the file with it to show that nothing was written, or to see
// which keys were rewritten.
const std::string kDefaultConfig =
    "[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = TUDO\r\n"
    "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 0\r\n";

// Builds the content of a recent list file such as Rol.dat or Rol2.dat. Each path is encoded with
// EncodeText under the fixed key and ends in CRLF, in the order given, so that the tests' lists
// match what the window reads back.
std::string Scrambled(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) out += EncodeText(p, "WfK3") + "\r\n";
  return out;
}

// A window loaded from the fake program folder, the way the program starts.
struct LoadedWindow {
  // The FakeEnvironment must already exist, so that Load works inside its fake program folder. The
  // result of Load is stored rather than asserted, so each test decides what a refused start means
  // for it.
  explicit LoadedWindow(FakeEnvironment&) {
    window = std::make_unique<MainWindow>(session);
    loaded = window->Load();
  }
  // The window once it is up, its tabs built.
  MainWindow& Up() {
    // One pass of the event loop runs the queued building of the tabs the window does not open on.
    // Without it, controls such as txtNum are not there yet, as EveryNamedControlIsThere shows.
    QApplication::processEvents();
    return *window;
  }
  // Declared before window, so the session is constructed before MainWindow receives it and is
  // destroyed only after the window is gone, by C++ member order.
  validation::ValidationSession session;
  std::unique_ptr<MainWindow> window;
  bool loaded = false;
};

// No Config.ini exists in the fresh environment, so Load has to create it from the defaults and
// show them.
TEST(MainWindowStart, FirstStartWritesTheDefaultsAndShowsThem) {
  FakeEnvironment env;
  LoadedWindow w(env);
  ASSERT_TRUE(w.loaded);
  MainWindow& m = *w.window;
  // The tab widget itself exists straight after Load; only the contents of the other tabs wait for
  // Up.
  QTabWidget* tabs = Named<QTabWidget>(&m, "tabGuia");
  // The other tabs, and the media generator's version, once the window is up.
  w.Up();

  EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"), kDefaultConfig);
  EXPECT_EQ(m.windowTitle(), "Tessivar");
  EXPECT_EQ(tabs->count(), 6);
  const char* captions[6] = {"Configurar", "Validar", "Resumo", "Críticas", "Mídias", "Sobre"};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(tabs->tabText(k), QString::fromUtf8(captions[k]));
  // The window opens on Validar (index 1), not on the first tab.
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(Named<QLineEdit>(&m, "txtNum")->text(), "3000");
  EXPECT_EQ(Named<FolderBrowser>(&m, "txtPathHOV")->Text(), "");
  // Folder mode; the file box is cleared and disabled.
  EXPECT_TRUE(Named<QRadioButton>(&m, "optValDir")->isChecked());
  // In folder mode the file combo and its browse button (cmdPath2) are disabled, while the folder
  // combo and cmdPath3 stay enabled.
  EXPECT_FALSE(Named<QComboBox>(&m, "cboArqQEM")->isEnabled());
  EXPECT_TRUE(Named<QComboBox>(&m, "cboDirQEM")->isEnabled());
  EXPECT_FALSE(Named<QPushButton>(&m, "cmdPath2")->isEnabled());
  EXPECT_TRUE(Named<QPushButton>(&m, "cmdPath3")->isEnabled());
  // Whatever the file says, the list shows errors only and cannot change.
  EXPECT_TRUE(Named<QRadioButton>(&m, "optErros(2)")->isChecked());
  // All three list options, 0 to 2, are disabled, even though the default file says TUDO and
  // option 2 is the one checked.
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(Named<QRadioButton>(&m, QString("optErros(%1)").arg(k))->isEnabled());
  EXPECT_FALSE(Named<QLabel>(&m, "Label2")->isEnabled());
  // With no media path configured, the media folder defaults to Midias inside the program folder.
  EXPECT_EQ(Named<FolderBrowser>(&m, "txtPathMidias")->Text(), QString::fromStdString(env.folder() + "/Midias"));
  // Index 0 carries the build text; indices 1 to 6 each carry the version text.
  EXPECT_EQ(Named<QLabel>(&m, "lblVersao(0)")->text(), QString::fromUtf8(BuildText().c_str()));
  for (int k = 1; k <= 6; ++k)
    EXPECT_EQ(Named<QLabel>(&m, QString("lblVersao(%1)").arg(k))->text(), QString::fromUtf8(VersionText().c_str()));
  // isVisibleTo is used because the window has never been shown. It checks that the label would
  // stay hidden once the window is shown.
  EXPECT_FALSE(Named<QLabel>(&m, "lblEasterEggs")->isVisibleTo(&m));
}

// What the screen showed of the window once its first paint was flushed,
// and whether the other tabs were there at that paint.
class FirstPaintWatch final : public QObject {
 public:
  // The filter is installed on the window alone, so only the window's own paint events are seen,
  // not those of its children.
  explicit FirstPaintWatch(QWidget& window) : window_(window) { window.installEventFilter(this); }
  bool painted = false;
  bool tabsBuiltWhenPainted = false;
  // Stays null until the queued grab runs. The test waits on it becoming non-null.
  QImage firstScreen;

  // Reads the pixels the screen really shows for the window's native handle, not a render of its
  // widgets, so only what was flushed to the screen is compared.
  QImage Screen() const { return window_.screen()->grabWindow(window_.winId()).toImage(); }

 protected:
  // Only the first paint of the watched window is recorded; the painted flag keeps later paints
  // from overwriting the result.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Paint && !painted) {
      painted = true;
      // If txtNum already exists at the first paint, the other tabs were built before the window
      // appeared, which the test rejects.
      tabsBuiltWhenPainted = testing::Has<QObject>(&window_, "txtNum");
      // Queued ahead of whatever the paint itself queues.
      QTimer::singleShot(0, this, [this] { firstScreen = Screen(); });
    }
    // Always returns false, so the paint still reaches the window.
    return false;
  }

 private:
  // Held by reference: the watch must not outlive the window. In the test it is declared after the
  // LoadedWindow, so it is destroyed first.
  QWidget& window_;
};

TEST(MainWindowStart, ThePageShownIsPaintedBeforeTheOtherTabsAreBuiltAndStaysAsItWas) {
  FakeEnvironment env;
  LoadedWindow w(env);
  ASSERT_TRUE(w.loaded);
  MainWindow& m = *w.window;
  FirstPaintWatch watch(m);
  m.show();
  // Waits up to 10 seconds for the grab taken after the first paint.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.firstScreen.isNull(); }, 10000));
  EXPECT_FALSE(watch.tabsBuiltWhenPainted);
  // Then they come without being asked for, and nothing on screen changes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return testing::Has<QObject>(&m, "txtNum"); }, 10000));
  // Lets any repaint caused by building the tabs reach the screen before the second grab, so that
  // a change would show up in the comparison.
  QApplication::processEvents();
  // A whole-image comparison: any pixel that differs from the first paint fails the test.
  EXPECT_TRUE(watch.Screen() == watch.firstScreen) << "the window changed on screen";
}

TEST(MainWindowStart, TheMediaGeneratorIsAskedForItsVersionWhenSobreIsFirstShown) {
  FakeEnvironment env;
  testing::CopyBuiltLibraries(env.folder(), {"libForvask.so"});
  const std::string library = env.folder() + "/libForvask.so";
  // RTLD_NOLOAD only reports whether the library is already in the process, without loading it.
  // Another test in the same process may already have loaded it, which is why the check at 159 is
  // guarded.
  const bool loadedBefore = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
  LoadedWindow w(env);
  MainWindow& m = *w.window;
  m.show();
  // The Sobre tab's labels exist only after the deferred tab building, so the test waits for them
  // first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return testing::Has<QLabel>(&m, "lblVersaoGM_"); }, 10000));
  QLabel* version = Named<QLabel>(&m, "lblVersaoGM_");
  // Loading the generator's library is left until its version is seen.
  EXPECT_EQ(version->text(), "");
  if (!loadedBefore) {
    EXPECT_EQ(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
  QTabBar* bar = Named<QTabWidget>(&m, "tabGuia")->tabBar();
  // Clicks the centre of tab 5 (Sobre) on the tab bar, as a user would, so the tab change runs
  // through the real signal.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(5).center());
  // The version is filled in during the click itself; no further event processing is needed before
  // reading it.
  EXPECT_EQ(version->text(), QString::fromUtf8(MediaGeneratorVersion().c_str()));
  EXPECT_NE(version->text(), "");
}

TEST(MainWindowStart, EveryNamedControlIsThere) {
  FakeEnvironment env;
  LoadedWindow w(env);
  // Names ending in "(n)" are elements of control arrays; only the first and last of an array are
  // listed.
  const char* names[] = {
      "tabGuia",      "pbrMain",      "cmdClose",    "picBanner(0)",  "picBanner(5)", "mnuSystray",   "lblPath",
      "txtPathHOV",   "Label1",       "txtNum",      "Frame1",        "optValArq",    "cboArqQEM",    "cmdPath2",
      "optValDir",    "cboDirQEM",    "cmdPath3",    "cmdValidar",    "cmdVisualiza", "fraReg10",     "lblVl(0)",
      "lblVl(12)",    "lblArquivo",   "lblMsg",      "grdResumo",     "cmdGeraMidia", "cmdTransmite", "lblMsg2",
      "lblRel",       "lblSelErro",   "Label2",      "optErros(0)",   "optErros(2)",  "lsvErro",      "rtbRow",
      "lblRow",       "cmdExport",    "cmdPrint",    "txtPathMidias", "cmdListar",    "lsvMidias",    "cmdTransMidia",
      "cmdDel",       "lblValidador", "lblVersaoGM", "lblVersaoGM_",  "lblDesenv",    "lblDesenv_",   "Picture2",
      "lblEasterEggs"};
  // The tabs the window does not open on are built once it is up, so that
  // it shows sooner.
  EXPECT_FALSE(testing::Has<QObject>(w.window.get(), "txtNum"));
  // After one pass of the event loop, every listed control must exist.
  QCoreApplication::processEvents();
  // Streaming the name makes a failure say which control is missing.
  for (const char* name : names) EXPECT_TRUE(testing::Has<QObject>(w.window.get(), name)) << name;
  // The parts of later work are there but idle: nothing validated, nothing to show.
  EXPECT_EQ(Named<QLabel>(w.window.get(), "lblMsg")->text(), QString::fromUtf8("Nenhum arquivo validado!"));
  EXPECT_FALSE(Named<QPushButton>(w.window.get(), "cmdGeraMidia")->isEnabled());
  EXPECT_FALSE(Named<QPushButton>(w.window.get(), "cmdTransMidia")->isEnabled());
}

TEST(MainWindowStart, SettingsAndRecentListsComeBack) {
  struct Case {
    const char* name;
    std::string config;
    bool fileMode;
    QString limit;
    QString folderShown;
  };
  const std::vector<std::string> files = {"/dados/a.txt", "/dados/b.txt", "/dados/c.txt"};
  const std::vector<std::string> folders = {"/entrada/um", "/entrada/dois"};
  // The cases show that Opcao is read case-insensitively, that Value=1 selects file mode, that an
  // empty or missing Value selects folder mode, and that an empty Num falls back to 3000.
  const Case cases[] = {
      {"file mode", "[CRITICAS]\r\nNum=250\r\n[LISTAR]\r\nOpcao=tudo\r\n[TIPO VALIDACAO]\r\nValue=1\r\n", true, "250",
       ""},
      {"folder mode selects the latest folder",
       "[CRITICAS]\r\nNum=250\r\n[LISTAR]\r\nOpcao=ERROS\r\n[TIPO VALIDACAO]\r\nValue=\r\n", false, "250",
       "/entrada/um"},
      {"an empty limit restores the defaults", "[CRITICAS]\r\nNum=\r\n[LISTAR]\r\nOpcao=TUDO\r\n", false, "3000",
       "/entrada/um"},
  };
  // Each case gets a fresh environment, so no config or recent list carries over between cases.
  for (const Case& c : cases) {
    FakeEnvironment env;
    WriteFileBytes(env.folder() + "/Config.ini", c.config);
    WriteFileBytes(env.folder() + "/Rol.dat", Scrambled(files));
    WriteFileBytes(env.folder() + "/Rol2.dat", Scrambled(folders));
    LoadedWindow w(env);
    MainWindow& m = w.Up();
    ValidarTab* v = Named<ValidarTab>(&m);
    EXPECT_EQ(v->FileMode(), c.fileMode) << c.name;
    EXPECT_EQ(v->RecentFiles(), files) << c.name;
    EXPECT_EQ(v->RecentFolders(), folders) << c.name;
    EXPECT_EQ(Named<QLineEdit>(&m, "txtNum")->text(), c.limit) << c.name;
    // In folder mode the folder combo shows the first entry of Rol2.dat, "/entrada/um"; in file
    // mode it stays empty.
    EXPECT_EQ(Named<QComboBox>(&m, "cboDirQEM")->currentText(), c.folderShown) << c.name;
    // The file combo starts empty in every mode, even though Rol.dat has entries.
    EXPECT_EQ(Named<QComboBox>(&m, "cboArqQEM")->currentText(), "") << c.name;
  }
}

TEST(MainWindowStart, ASecondInstanceIsRefusedWithItsMessage) {
  FakeEnvironment env;
  // The lock is taken in the same folder the window will use, so the window sees another instance
  // running.
  mainwindow::SingleInstanceLock first(env.folder());
  ASSERT_FALSE(first.AnotherInstanceRunning());
  validation::ValidationSession session;
  MainWindow second(session);
  // The answer is scripted before Load, because the refusal message is shown from inside Load.
  env.prompts.Script(PromptAnswer::Ok);
  EXPECT_FALSE(second.Load());
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "Só é permitida a execução de uma instância do Tessivar.");
  EXPECT_EQ(env.prompts.shown[0].title, "Tessivar");
  EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Information);
  // Nothing was read or written by the refused start.
  EXPECT_FALSE(std::filesystem::exists(env.folder() + "/Config.ini"));
}

TEST(MainWindowChecks, TheLimitBoxSendsTheUserBack) {
  struct Case {
    const char* typed;
    const char* message;  // nullptr: accepted
  };
  // The cases cover text that is not a number, a fraction, a thousands separator, and both sides
  // of the range 1 to 30000. The bounds 1 and 30000 themselves are accepted.
  const Case cases[] = {
      {"abc", "Número de críticas inválido. Digite um número."},
      {"12.5", "Número de críticas deve ser um valor inteiro."},
      {"1,000", "Número de críticas deve ser um valor inteiro."},
      {"0", "Número de críticas deve estar entre 1 e 30000."},
      {"30001", "Número de críticas deve estar entre 1 e 30000."},
      {"1", nullptr},
      {"30000", nullptr},
  };
  FakeEnvironment env;
  LoadedWindow w(env);
  MainWindow& m = w.Up();
  QTabWidget* tabs = Named<QTabWidget>(&m, "tabGuia");
  for (const Case& c : cases) {
    env.prompts.shown.clear();
    // Each case starts on Validar, so the jump back to Configurar (index 0) after a rejected value
    // can be observed.
    tabs->setCurrentIndex(1);
    Named<QLineEdit>(&m, "txtNum")->setText(QString::fromUtf8(c.typed));
    // An answer is scripted only when a message is expected; an accepted value must show none.
    if (c.message) env.prompts.Script(PromptAnswer::Ok);
    // The lost-focus handler is called directly, with no real focus change.
    m.txtNum_LostFocus();
    if (!c.message) {
      EXPECT_TRUE(env.prompts.shown.empty()) << c.typed;
      continue;
    }
    ASSERT_EQ(env.prompts.shown.size(), 1u) << c.typed;
    EXPECT_EQ(env.prompts.shown[0].text, c.message);
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(tabs->currentIndex(), 0) << c.typed;
  }
}

TEST(MainWindowChecks, AMessageThatTakesTheFocusIsShownOnce) {
  FakeEnvironment env;
  LoadedWindow w(env);
  MainWindow& m = w.Up();
  m.show();
  m.activateWindow();
  // Focus events are only delivered to an active window, so the test waits for activation before
  // moving the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
  Named<QTabWidget>(&m, "tabGuia")->setCurrentIndex(0);
  QLineEdit* box = Named<QLineEdit>(&m, "txtNum");
  box->setFocus();
  box->setText("xyz");
  // As a real message box does, each message pulls the focus away from the
  // box it is about; the box then gets it back.
  env.prompts.onShown = [&](const testing::ShownPrompt&) { Named<QPushButton>(&m, "cmdClose")->setFocus(); };
  env.prompts.Script(PromptAnswer::Ok);
  // Taking the focus from the box starts the check. The message then takes the focus again, and
  // the window must not answer that second loss with a second message.
  Named<QPushButton>(&m, "cmdClose")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(QApplication::focusWidget(), box);
  // The handler is cleared and a valid value typed, so nothing later in the test prompts again.
  env.prompts.onShown = nullptr;
  box->setText("10");
}

TEST(MainWindowChecks, LeavingConfigurarChecksTheTransmissionProgram) {
  FakeEnvironment env;
  const std::string hov = env.folder() + "/Programas/HOV.EXE";
  std::filesystem::create_directories(env.folder() + "/Programas");
  // An empty file is enough, since the check looks only at where the program is and what it is
  // named.
  WriteFileBytes(hov, "");
  struct Case {
    std::string path;
    const char* message;
  };
  // The last case shows that the name is matched without regard to case: "hov.exe" passes the name
  // check and fails only because the file does not exist.
  const Case cases[] = {
      {"", nullptr},
      {hov, nullptr},
      {env.folder() + "/Programas/outro.exe", "O caminho completo do HOV deve incluir o nome do programa (hov.exe)"},
      {env.folder() + "/Nada/hov.exe", "O HOV não foi encontrado no lugar especificado!"},
  };
  LoadedWindow w(env);
  MainWindow& m = w.Up();
  QTabWidget* tabs = Named<QTabWidget>(&m, "tabGuia");
  for (const Case& c : cases) {
    env.prompts.shown.clear();
    tabs->setCurrentIndex(0);
    Named<FolderBrowser>(&m, "txtPathHOV")->SetText(QString::fromStdString(c.path));
    if (c.message) env.prompts.Script(PromptAnswer::Ok);
    // Switching away from Configurar is what triggers the check; a rejected path sends the user
    // back to tab 0.
    tabs->setCurrentIndex(2);
    if (!c.message) {
      EXPECT_TRUE(env.prompts.shown.empty()) << c.path;
      EXPECT_EQ(tabs->currentIndex(), 2);
      continue;
    }
    ASSERT_EQ(env.prompts.shown.size(), 1u) << c.path;
    EXPECT_EQ(env.prompts.shown[0].text, c.message);
    EXPECT_EQ(tabs->currentIndex(), 0);
  }
}

TEST(MainWindowChecks, TheHiddenKeysRevealTheLabelOnlyOnSobre) {
  FakeEnvironment env;
  LoadedWindow w(env);
  MainWindow& m = w.Up();
  m.show();
  QTabWidget* tabs = Named<QTabWidget>(&m, "tabGuia");
  QWidget* strip = tabs->tabBar();
  QLabel* hidden = Named<QLabel>(&m, "lblEasterEggs");
  // The sequence counts only while Shift, Ctrl and Alt are all held.
  const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  tabs->setCurrentIndex(4);
  // A char cast to Qt::Key works because Qt's key codes for A to Z equal the ASCII codes of the
  // capital letters. Typed on Mídias (index 4), the sequence reveals nothing.
  for (char k : std::string("KAWO")) QTest::keyClick(strip, static_cast<Qt::Key>(k), all);
  EXPECT_FALSE(hidden->isVisible());
  tabs->setCurrentIndex(5);
  // A leading X, then an O typed without Alt, leave the label hidden. The full sequence typed
  // afterwards on Sobre then reveals it.
  for (char k : std::string("XKAW")) QTest::keyClick(strip, static_cast<Qt::Key>(k), all);
  QTest::keyClick(strip, Qt::Key_O, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_FALSE(hidden->isVisible());
  for (char k : std::string("KAWO")) QTest::keyClick(strip, static_cast<Qt::Key>(k), all);
  EXPECT_TRUE(hidden->isVisible());
}

// A notification area that the test can see into.
struct FakeTray final : TrayArea {
  // The available flag decides whether minimising goes to the tray at all.
  bool Available() override { return available; }
  // Counts the icons added and keeps the last tooltip, so the test can check both.
  void AddIcon(const TrayIconData& d) override {
    ++added;
    tip = d.tip;
  }
  void DeleteIcon(const TrayIconData&) override { ++deleted; }
  bool available = true;
  int added = 0, deleted = 0;
  std::string tip;
};

TEST(MainWindowTray, MinimisingHidesEveryWindowAndAClickBringsThemBack) {
  FakeEnvironment env;
  FakeTray tray;
  // The tray area is global state, so it is cleared at the end to keep it from reaching later
  // tests.
  SetTrayArea(&tray);
  LoadedWindow w(env);
  MainWindow& m = *w.window;
  m.show();
  QWidget run;
  run.setWindowTitle("run window");
  run.show();
  // Registering the extra window under a name lets MinimizeToTray hide it together with the main
  // window.
  LoadedWindows::Add(&run, "frmStatus");

  // Minimising from the run window, not the main one, makes that window the one the icon data
  // points back to.
  MinimizeToTray(run, "Tessivar");
  EXPECT_FALSE(m.isVisible());
  EXPECT_FALSE(run.isVisible());
  EXPECT_EQ(tray.added, 1);
  EXPECT_EQ(tray.tip, "Tessivar");
  EXPECT_EQ(CurrentTrayIconData().window, &run);

  // Other clicks on the icon leave everything as it is.
  TrayIconMouse(QSystemTrayIcon::DoubleClick);
  TrayIconMouse(QSystemTrayIcon::MiddleClick);
  EXPECT_FALSE(m.isVisible());
  EXPECT_FALSE(Named<QMenu>(&m, "mnuSystray")->isVisible());
  EXPECT_EQ(tray.deleted, 0);

  // A right click opens the main window's menu, whoever holds the icon.
  TrayIconMouse(QSystemTrayIcon::Context);
  QMenu* menu = Named<QMenu>(&m, "mnuSystray");
  EXPECT_TRUE(menu->isVisible());
  // The menu is closed before the next click so it cannot take the click itself.
  menu->hide();
  // Trigger, a single left click, shows every hidden window again and removes the icon once.
  TrayIconMouse(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(m.isVisible());
  EXPECT_TRUE(run.isVisible());
  EXPECT_EQ(tray.deleted, 1);

  // Both registrations are global, so they are undone before the test ends.
  LoadedWindows::Remove(&run);
  SetTrayArea(nullptr);
}

TEST(MainWindowTray, WithoutANotificationAreaNothingIsHidden) {
  FakeEnvironment env;
  FakeTray tray;
  tray.available = false;
  SetTrayArea(&tray);
  LoadedWindow w(env);
  MainWindow& m = *w.window;
  m.show();
  // Minimising through the window state is what a user's minimise does.
  m.setWindowState(Qt::WindowMinimized);
  // Two passes: one for the state change, one for any work that change queues, before visibility
  // is checked.
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(m.isVisible());
  EXPECT_EQ(tray.added, 0);
  SetTrayArea(nullptr);
}

TEST(MainWindowEnd, FecharSavesWhatIsValid) {
  FakeEnvironment env;
  std::filesystem::create_directories(env.folder() + "/dados");
  WriteFileBytes(env.folder() + "/dados/a.txt", "x");
  // The recent list holds one file that exists and one that does not.
  WriteFileBytes(env.folder() + "/Rol.dat", Scrambled({env.folder() + "/dados/a.txt", "/sumiu/b.txt"}));
  LoadedWindow w(env);
  MainWindow& m = w.Up();
  m.show();
  Named<QLineEdit>(&m, "txtNum")->setText("250");
  Named<QRadioButton>(&m, "optValArq")->setChecked(true);
  m.cmdClose_Click();
  // Only Num and the validation type are rewritten, without spaces around "="; the untouched keys
  // keep their original formatting.
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"),
            "[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum=250\r\n[LISTAR]\r\nOpcao = TUDO\r\n"
            "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue=1\r\n")
      << "only what the user changed is written";
  // The entry whose file is gone is dropped.
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Rol.dat"), Scrambled({env.folder() + "/dados/a.txt"}));
}

// A recent list with a line that cannot be read: the window lists what could
// be read, says so once, and "&Fechar" leaves the file as it is. The lock
// file goes with the window.
TEST(MainWindowEnd, FecharLeavesADamagedRecentListAsItIs) {
  FakeEnvironment env;
  // With answerDefault set, a prompt with no scripted answer gets its default answer instead of
  // failing the test.
  env.prompts.answerDefault = true;
  std::filesystem::create_directories(env.folder() + "/dados");
  WriteFileBytes(env.folder() + "/dados/a.txt", "x");
  // The plain-text line appended is not in the scrambled form, so it cannot be read back as a
  // path.
  const std::string rol = Scrambled({env.folder() + "/dados/a.txt"}) + "linha estragada\r\n";
  WriteFileBytes(env.folder() + "/Rol.dat", rol);
  LoadedWindow w(env);
  MainWindow& m = w.Up();
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  // The single load warning names the damaged file by its full path.
  EXPECT_NE(env.prompts.shown[0].text.find(env.folder() + "/Rol.dat"), std::string::npos);
  EXPECT_EQ(Named<ValidarTab>(&m)->RecentFiles(), std::vector<std::string>{env.folder() + "/dados/a.txt"});
  m.show();
  // The lock files exist while the window lives and must all be gone once it is destroyed.
  const std::vector<std::string> lockFiles = mainwindow::SingleInstanceLock::LockFilePaths(env.folder());
  ASSERT_FALSE(lockFiles.empty());
  for (const std::string& lockFile : lockFiles) EXPECT_TRUE(std::filesystem::exists(lockFile)) << lockFile;
  Named<QLineEdit>(&m, "txtNum")->setText("250");
  // A real click on the button, unlike the direct call in FecharSavesWhatIsValid.
  QTest::mouseClick(Named<QPushButton>(&m, "cmdClose"), Qt::LeftButton);
  EXPECT_NE(ReadFileBytes(env.folder() + "/Config.ini").find("Num=250"), std::string::npos) << "the settings saved";
  EXPECT_EQ(env.prompts.shown.size(), 1u) << "said once";
  // The damaged list is left unchanged, byte for byte, even though one of its lines could not be
  // read.
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Rol.dat"), rol);
  // Destroying the window is what removes the lock files.
  w.window.reset();
  for (const std::string& lockFile : lockFiles) EXPECT_FALSE(std::filesystem::exists(lockFile)) << lockFile;
}

// Unsaved edits in the record viewer are asked about before the program
// ends: "Cancelar" keeps both windows open, "Não" drops them and ends.
TEST(MainWindowEnd, FecharAsksAboutTheViewersUnsavedEditsFirst) {
  FakeEnvironment env;
  const std::string data = env.folder() + "/dados.txt";
  WriteFileBytes(data, "abcd\r\n");
  LoadedWindow w(env);
  MainWindow& m = w.Up();
  m.show();
  QTest::mouseClick(Named<QRadioButton>(&m, "optValArq"), Qt::LeftButton);
  Named<QComboBox>(&m, "cboArqQEM")->setEditText(QString::fromStdString(data));
  QTest::mouseClick(Named<QPushButton>(&m, "cmdVisualiza"), Qt::LeftButton);
  // Without a name, Named finds the viewer by its type.
  auto* viewer = Named<RecordViewer>(&m);
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
  auto* text = Named<RecordTextView>(viewer, "rtbQEMFile");
  text->setFocus();
  // The key is typed at the start of the text, giving "xabcd\r\n", an unsaved edit.
  QTest::keyClick(text, Qt::Key_X);
  ASSERT_EQ(viewer->Core().Text().Content(), "xabcd\r\n");
  // Changing the limit lets the test see whether the settings were saved.
  Named<QLineEdit>(&m, "txtNum")->setText("250");

  // Cancel stops the shutdown: both windows stay open, the edit stays, and Config.ini is not
  // written.
  env.prompts.Script(PromptAnswer::Cancel);
  QTest::mouseClick(Named<QPushButton>(&m, "cmdClose"), Qt::LeftButton);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "O arquivo " + data + " foi alterado. Deseja salvar as alterações ?");
  EXPECT_TRUE(m.isVisible());
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_EQ(viewer->Core().Text().Content(), "xabcd\r\n");
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"), kDefaultConfig) << "nothing ended";

  // No discards the edit (the data file keeps "abcd\r\n"), closes both windows and still saves the
  // settings.
  env.prompts.Script(PromptAnswer::No);
  QTest::mouseClick(Named<QPushButton>(&m, "cmdClose"), Qt::LeftButton);
  EXPECT_EQ(env.prompts.shown.size(), 2u);
  EXPECT_FALSE(m.isVisible());
  EXPECT_FALSE(viewer->isVisible());
  EXPECT_EQ(ReadFileBytes(data), "abcd\r\n");
  EXPECT_NE(ReadFileBytes(env.folder() + "/Config.ini").find("Num=250"), std::string::npos) << "the settings saved";
}

TEST(MainWindowEnd, EncerrarEndsWithoutSaving) {
  FakeEnvironment env;
  LoadedWindow w(env);
  MainWindow& m = w.Up();
  Named<QLineEdit>(&m, "txtNum")->setText("250");
  // In the fake environment, ending the program shows up as a ProgramEnded exception.
  EXPECT_THROW(m.mnuSystrayEncerrar_Click(), testing::ProgramEnded);
  // Encerrar writes neither the changed limit nor a recent list; Rol.dat is never created.
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"), kDefaultConfig);
  EXPECT_FALSE(std::filesystem::exists(env.folder() + "/Rol.dat"));
}

}  // namespace
}  // namespace tessivar::gui
