// The main window's handlers reached the way the user reaches them: keys,
// clicks and focus moves on the shown window, and an assistive tool's
// actions.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QMenu>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <memory>

#include "gui/controls/folder_browser.h"
#include "gui/mainwindow/configurar_tab.h"
#include "gui/mainwindow/criticas_tab.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/validar_tab.h"
#include "gui/services/qt_services.h"
#include "gui/tray/tray_icon.h"
#include "qem_builder.h"
#include "stored_critiques.h"
#include "named.h"
#include "on_modal.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

using testing::FakeEnvironment;
using testing::WriteFileBytes;

const char* const kNotFound =
    "O Aquivo informado não foi encontrado. Informe o caminho de um arquivo válido e tente novamente.";

// The window as the program starts it, shown and active, in the mode given.
class ShownWindow : public ::testing::Test {
 protected:
  void Start(bool fileMode) {
    testing::CopyBuiltLibraries(env.folder(), {"libDllInscE32.so"});
    WriteFileBytes(env.folder() + "/Config.ini",
                   std::string("[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = ERROS\r\n"
                               "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = ") +
                       (fileMode ? "1" : "0") + "\r\n");
    good = dir.File("dados.txt");
    WriteFileBytes(good, testing::QemFile::Valid().Bytes());
    window = std::make_unique<MainWindow>(session);
    ASSERT_TRUE(window->Load());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QApplication::processEvents();  // the other tabs are built
  }
  // A control of the window by its name.
  template <typename T = QWidget>
  T* W(const char* name) {
    return testing::Named<T>(window.get(), name);
  }
  ValidarTab* v() { return testing::Named<ValidarTab>(window.get()); }
  QComboBox* fileBox() { return W<QComboBox>("cboArqQEM"); }
  // The user is in the file box with `text` in it.
  void InFileBox(const std::string& text) {
    QApplication::processEvents();  // what the last action left queued
    W<QTabWidget>("tabGuia")->setCurrentIndex(1);
    fileBox()->setFocus(Qt::TabFocusReason);
    fileBox()->setEditText(Q(text));
    ASSERT_EQ(QApplication::focusWidget(), fileBox()->lineEdit() ? fileBox()->focusWidget() : fileBox());
  }
  static void Key(int key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& p : env.prompts.shown) texts.push_back(p.text);
    return texts;
  }

  FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession session;
  std::unique_ptr<MainWindow> window;
  std::string good;
};

TEST_F(ShownWindow, LeavingTheFileBoxChecksTheFileWhicheverWayTheFocusGoes) {
  Start(true);
  QTabBar* bar = W<QTabWidget>("tabGuia")->tabBar();
  struct Way {
    const char* name;
    std::function<void()> leave;
  } ways[] = {
      {"Tab", [] { Key(Qt::Key_Tab); }},
      {"Shift+Tab", [] { Key(Qt::Key_Backtab, Qt::ShiftModifier); }},
      {"a click on another control", [this] { QTest::mouseClick(W<QRadioButton>("optValArq"), Qt::LeftButton); }},
      {"a click on another tab", [bar] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center()); }},
  };
  for (const Way& way : ways) {
    // A missing file: the message, and the user back in the box.
    env.prompts.shown.clear();
    InFileBox(dir.File("nada.txt"));
    env.prompts.Script(PromptAnswer::Ok);
    way.leave();
    EXPECT_EQ(Shown(), std::vector<std::string>{kNotFound}) << way.name;
    EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 1) << way.name;
    EXPECT_TRUE(fileBox()->hasFocus()) << way.name;

    // The user types a file that is there and leaves the same way, before
    // anything else happened: its header is read and shown at once.
    env.prompts.shown.clear();
    Key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), Q(good));
    way.leave();
    EXPECT_TRUE(env.prompts.shown.empty()) << way.name;
    EXPECT_EQ(session.file.gsArquivoAtual, good) << way.name;
    EXPECT_EQ(W<QLabel>("lblArquivo")->text(), "dados.txt") << way.name;
    EXPECT_EQ(W<QLabel>("lblVl(6)")->text(), "SP") << way.name;
  }
}

TEST_F(ShownWindow, OnlyAFocusThatLeavesTheBoxChecksIt) {
  Start(true);
  fileBox()->addItem(Q(good));  // a recent file: its own list has something to show
  InFileBox(dir.File("nada.txt"));
  // Its own list opened and closed, its context menu opened and closed, and
  // another window coming to the front and going, are not the user leaving
  // the box.
  Key(Qt::Key_F4);
  QApplication::processEvents();
  ASSERT_TRUE(fileBox()->view()->isVisible());
  QTest::keyClick(fileBox()->view(), Qt::Key_Escape);  // the open list has the keyboard
  QApplication::processEvents();
  EXPECT_FALSE(fileBox()->view()->isVisible());
  EXPECT_EQ(fileBox()->currentText(), Q(dir.File("nada.txt")));
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4));
  QApplication::sendEvent(QApplication::focusWidget(), &menuKey);
  QWidget* menu = QApplication::activePopupWidget();
  ASSERT_NE(menu, nullptr);
  QTest::keyClick(menu, Qt::Key_Escape);
  QApplication::processEvents();
  QWidget other;
  other.setWindowTitle("other");
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  other.close();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Typing in it neither.
  QTest::keyClicks(QApplication::focusWidget(), "x");
  EXPECT_TRUE(env.prompts.shown.empty());
  // Leaving it does, once.
  env.prompts.Script(PromptAnswer::Ok);
  Key(Qt::Key_Tab);
  EXPECT_EQ(Shown(), std::vector<std::string>{kNotFound});
}

TEST_F(ShownWindow, TheModeFollowsTheKeyboardAndAnAssistiveTool) {
  Start(true);
  auto fileModeShown = [this](bool fileMode) {
    return W<QRadioButton>("optValArq")->isChecked() == fileMode && fileBox()->isEnabled() == fileMode &&
           W<QComboBox>("cboDirQEM")->isEnabled() == !fileMode && W<QPushButton>("cmdPath2")->isEnabled() == fileMode &&
           W<QPushButton>("cmdPath3")->isEnabled() == !fileMode;
  };
  ASSERT_TRUE(fileModeShown(true));
  // The arrow keys move between the two options.
  W<QRadioButton>("optValArq")->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Down);
  EXPECT_TRUE(fileModeShown(false));
  Key(Qt::Key_Up);
  EXPECT_TRUE(fileModeShown(true));
  // A screen reader's action checks the option without a click.
  auto toggle = [](QWidget* option) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(option);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  };
  toggle(W<QRadioButton>("optValDir"));
  EXPECT_TRUE(fileModeShown(false));
  toggle(W<QRadioButton>("optValArq"));
  EXPECT_TRUE(fileModeShown(true));
}

TEST_F(ShownWindow, EditingOrChoosingAPathDropsTheResult) {
  WriteFileBytes(env.folder() + "/Rol.dat", "");
  Start(true);
  for (const std::string& path : {good, dir.path() + "/outro.txt"}) ValidarTab::AddItemTopo(fileBox(), path);
  struct Case {
    const char* name;
    bool fileMode;
    std::function<void()> act;
  } cases[] = {
      {"typing in the file box", true, [] { QTest::keyClicks(QApplication::focusWidget(), "x"); }},
      {"choosing from the file list", true, [] { Key(Qt::Key_Down); }},
      {"typing in the folder box", false, [] { QTest::keyClicks(QApplication::focusWidget(), "x"); }},
      {"choosing from the folder list", false, [] { Key(Qt::Key_Down); }},
  };
  ValidarTab::AddItemTopo(W<QComboBox>("cboDirQEM"), dir.path());
  ValidarTab::AddItemTopo(W<QComboBox>("cboDirQEM"), env.folder());
  for (const Case& c : cases) {
    v()->SelectMode(c.fileMode);
    QComboBox* box = c.fileMode ? fileBox() : W<QComboBox>("cboDirQEM");
    box->setCurrentIndex(0);
    box->setFocus(Qt::TabFocusReason);
    session.file.gsArquivoAtual = good;
    W<QLabel>("lblArquivo")->setText("dados.txt");
    c.act();
    EXPECT_EQ(session.file.gsArquivoAtual, "") << c.name;
    EXPECT_EQ(W<QLabel>("lblArquivo")->text(), "") << c.name;
  }
}

TEST_F(ShownWindow, TheButtonsOfValidarAnswerClicksAndKeys) {
  Start(false);
  // "..." of the folder box, by the space bar: the folder dialog.
  env.dialogs.Next(dir.path());
  W<QPushButton>("cmdPath3")->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Space);
  ASSERT_EQ(env.dialogs.shown.size(), 1u);
  EXPECT_EQ(env.dialogs.shown[0].title, "Selecione uma Pasta");
  EXPECT_EQ(S(W<QComboBox>("cboDirQEM")->currentText()), dir.path());

  // Alt+V and Alt+S in folder mode, with a folder that is not there and
  // nothing validated yet.
  W<QComboBox>("cboDirQEM")->setEditText(Q(dir.File("nada")));
  env.prompts.Script(PromptAnswer::Ok);
  Key(Qt::Key_V, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return env.prompts.shown.size() == 1; }, 5000));
  EXPECT_EQ(env.prompts.shown[0].text,
            "O Diretório informado não existe. Informe um diretório válido e tente novamente.");
  env.prompts.Script(PromptAnswer::Ok);
  Key(Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return env.prompts.shown.size() == 2; }, 5000));
  EXPECT_EQ(env.prompts.shown[1].text,
            "Não há arquivos abertos para visualização. Neste modo de validação só é possível visualizar arquivos "
            "após serem validados.");

  // "..." of the file box, by a click, once in file mode.
  QTest::mouseClick(W<QRadioButton>("optValArq"), Qt::LeftButton, {},
                    QPoint(8, W<QRadioButton>("optValArq")->height() / 2));
  env.dialogs.Next(good);
  QTest::mouseClick(W<QPushButton>("cmdPath2"), Qt::LeftButton);
  ASSERT_EQ(env.dialogs.shown.size(), 2u);
  EXPECT_EQ(env.dialogs.shown[1].title, "Abrir Arquivo QEM");
  EXPECT_EQ(S(fileBox()->currentText()), good);
}

TEST_F(ShownWindow, ConfigurarIsCheckedWhenTheUserLeavesIt) {
  Start(true);
  QTabBar* bar = W<QTabWidget>("tabGuia")->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  ASSERT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 0);
  // The limit box, left with a wrong number by the keyboard or by a click
  // on any other tab: the message, then "Configurar" with the user in the
  // box and the number as typed.
  QLineEdit* num = W<QLineEdit>("txtNum");
  struct Way {
    const char* name;
    const char* typed;
    const char* message;
    std::function<void()> leave;
  } ways[] = {
      {"Tab", "0", "Número de críticas deve estar entre 1 e 30000.", [] { Key(Qt::Key_Tab); }},
      {"Shift+Tab", "abc", "Número de críticas inválido. Digite um número.",
       [] { Key(Qt::Key_Backtab, Qt::ShiftModifier); }},
      {"a click on \"Validar\"", "1.5", "Número de críticas deve ser um valor inteiro.",
       [bar] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center()); }},
      {"a click on \"Resumo\"", "30001", "Número de críticas deve estar entre 1 e 30000.",
       [bar] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center()); }},
      {"a click on \"Críticas\"", "abc", "Número de críticas inválido. Digite um número.",
       [bar] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center()); }},
      {"a click on \"Mídias\"", "abc", "Número de críticas inválido. Digite um número.",
       [bar] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center()); }},
      {"a click on \"Sobre\"", "0", "Número de críticas deve estar entre 1 e 30000.",
       [bar] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(5).center()); }},
  };
  for (const Way& way : ways) {
    env.prompts.shown.clear();
    num->setFocus(Qt::TabFocusReason);
    num->selectAll();
    QTest::keyClicks(num, way.typed);
    env.prompts.Script(PromptAnswer::Ok);
    way.leave();
    EXPECT_EQ(Shown(), std::vector<std::string>{way.message}) << way.name;
    EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 0) << way.name;
    EXPECT_TRUE(num->hasFocus()) << way.name;
    EXPECT_EQ(num->text(), way.typed) << way.name;
  }
  env.prompts.shown.clear();
  num->selectAll();
  QTest::keyClicks(num, "250");

  // The tab, left by a click on another one.
  W<FolderBrowser>("txtPathHOV")->SetText(Q(dir.File("outro.exe")));
  env.prompts.Script(PromptAnswer::Ok);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
  EXPECT_EQ(Shown(), std::vector<std::string>{"O caminho completo do HOV deve incluir o nome do programa (hov.exe)"});
  EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 0);
  W<FolderBrowser>("txtPathHOV")->SetText("");
  // With both boxes right, a click on a tab opens it.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
  EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 3);

  // "&Fechar", clicked, saves what is valid.
  QTest::mouseClick(testing::Named<QPushButton>(window.get(), "cmdClose"), Qt::LeftButton);
  EXPECT_NE(testing::ReadFileBytes(env.folder() + "/Config.ini").find("Num=250\r\n"), std::string::npos);
  QApplication::processEvents();  // the program's end closes every window
  EXPECT_FALSE(window->isVisible());
}

TEST_F(ShownWindow, TheCritiqueListAnswersClicksAndKeys) {
  Start(true);
  // A validated file with critiques on its lines 1 and 3.
  const std::string path = dir.File("criticado.txt");
  WriteFileBytes(path, "primeira\r\nsegunda\r\nterceira\r\n");
  session.file.gsArquivoAtual = path;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  session.file.gdtModificacao = OwnFileStampOf(st);
  testing::StoreCritique(session, 1, 2, 5, "10", 0);
  testing::StoreCritique(session, 3, 2, 5, "65", 0);

  // Entering "Críticas" by a click lists them.
  QTabBar* bar = W<QTabWidget>("tabGuia")->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
  QTreeView* list = W<QTreeView>("lsvErro");
  ASSERT_TRUE(list->isVisible());
  ASSERT_EQ(list->model()->rowCount(), 2);
  QTextEdit* line = W<QTextEdit>("rtbRow");
  QLabel* caption = W<QLabel>("lblRow");

  // A click on a critique, then the arrow keys: each shows its line.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
  EXPECT_EQ(line->toPlainText(), "primeira");
  EXPECT_EQ(caption->text(), "Linha: 1");
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(line->toPlainText(), "terceira");
  EXPECT_EQ(caption->text(), "Linha: 3");
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(caption->text(), "Linha: 1");

  // A click on the critique already shown fetches its line again, once:
  // a file changed meanwhile is said once.
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  env.prompts.Script(PromptAnswer::Ok);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 1)).center());
  EXPECT_EQ(Shown(), std::vector<std::string>{"O arquivo foi modificado! Voce deve validá-lo novamente."});

  // "Exportar" and "&Imprimir", clicked, open their windows.
  env.dialogs.Next("");  // the export's file dialog, cancelled
  QTest::mouseClick(W<QPushButton>("cmdExport"), Qt::LeftButton);
  ASSERT_EQ(env.dialogs.shown.size(), 1u);
  EXPECT_EQ(env.dialogs.shown[0].title, "Save File");
  QString printTitle;
  OnModal([&](QWidget* modal) {
    printTitle = modal->windowTitle();
    modal->close();
  });
  QTest::mouseClick(W<QPushButton>("cmdPrint"), Qt::LeftButton);
  EXPECT_EQ(printTitle, QString::fromUtf8("Imprimir Relatório"));

  // Leaving "Críticas" hides the line.
  QTest::keyClick(bar, Qt::Key_Left);
  EXPECT_EQ(W<QTabWidget>("tabGuia")->currentIndex(), 2);
  EXPECT_TRUE(line->isHidden());
}

TEST_F(ShownWindow, TypingAnotherMediaFolderEmptiesTheList) {
  Start(true);
  QTabBar* bar = W<QTabWidget>("tabGuia")->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
  QTreeWidget* media = testing::Named<QTreeWidget>(window.get(), "lsvMidias");
  media->addTopLevelItem(new QTreeWidgetItem(QStringList{"RS_1.ZIP"}));
  testing::Named<QPushButton>(window.get(), "cmdDel")->setEnabled(true);
  QLineEdit* box = testing::Named<QLineEdit>(testing::Named<FolderBrowser>(window.get(), "txtPathMidias"), "txtFolder");
  box->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(box, "x");
  EXPECT_EQ(media->topLevelItemCount(), 0);
  EXPECT_FALSE(testing::Named<QPushButton>(window.get(), "cmdDel")->isEnabled());
}

TEST_F(ShownWindow, TheTrayMenuAnswersTheKeyboard) {
  Start(true);
  struct Tray final : TrayArea {
    bool Available() override { return true; }
    void AddIcon(const TrayIconData&) override {}
    void DeleteIcon(const TrayIconData&) override { ++deleted; }
    int deleted = 0;
  } tray;
  SetTrayArea(&tray);
  MinimizeToTray(*window, "Tessivar");
  ASSERT_FALSE(window->isVisible());
  TrayIconMouse(QSystemTrayIcon::Context);
  QMenu* menu = W<QMenu>("mnuSystray");
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
  QTest::keyClick(menu, Qt::Key_Down);  // "Abrir Tessivar"
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 5000));
  EXPECT_EQ(tray.deleted, 1);
  SetTrayArea(nullptr);
}

}  // namespace
}  // namespace tessivar::gui
