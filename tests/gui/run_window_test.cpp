// The run window as the user meets it: a file validated from start to end,
// the close box, Esc and "Cancelar" during the run, the tray, and the window
// outliving a request to delete it while the run still uses it.
#include "gui/runwindow/run_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "qem_builder.h"
#include "stored_critiques.h"
#include "geometry_when_made.h"
#include "gui/controls/progress_bar.h"
#include "gui/tray/tray_icon.h"
#include "named.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

using testing::FakeEnvironment;
using testing::QemFile;

// Each call the run makes on the main view is stored in order as a string, so tests compare the
// exact sequence.
struct RecordingMain : validation::MainView {
  void HideResults(const std::string& name) override { calls.push_back("HideResults " + name); }
  void MontaResultado() override { calls.push_back("MontaResultado"); }
  void Reseta() override { calls.push_back("Reseta"); }
  std::vector<std::string> calls;
};

class RunWindowTest : public ::testing::Test {
 protected:
  RunWindowTest() {
    // The validation library is copied into the environment folder before any run; singleFileMode
    // makes SetarArquivoValidar validate just one file.
    testing::CopyBuiltLibraries(env.folder(), {"libDllInscE32.so"});
    session.singleFileMode = true;
  }
  std::string Write(const QemFile& f) {
    // Every test writes to the same dados.txt, which is why HideResults receives that bare name.
    std::string path = dir.File("dados.txt");
    testing::WriteFileBytes(path, f.Bytes());
    return path;
  }
  QString Text(RunWindow& w, const char* label) { return testing::Named<QLabel>(&w, label)->text(); }

  FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession session;
  RecordingMain main;
  // Declared after session and main, so the attachment is made after both and undone before either
  // is destroyed.
  validation::ScopedMainView attached{session, main};
};

TEST_F(RunWindowTest, OneFileIsValidatedShownAndTheWindowCloses) {
  RunWindow w(session);
  w.SetarArquivoValidar(Write(QemFile::Valid()));
  EXPECT_EQ(w.objectName(), "frmStatus");
  EXPECT_EQ(w.windowTitle(), "Validando Arquivo");
  EXPECT_EQ(Text(w, "lblValidando"), "Validando os registros do arquivo...");
  EXPECT_EQ(Text(w, "lblReg"), "Registro:");
  EXPECT_EQ(Text(w, "lblNumRegs"), "");
  EXPECT_EQ(testing::Named<QPushButton>(&w, "cmdClose")->text(), "Cancelar");
  for (const char* name : {"oAnimation", "Picture2", "pbrFormato"}) EXPECT_TRUE(testing::Has(&w, name)) << name;

  // ShowModal runs the whole validation and returns only once the window has closed.
  w.ShowModal();

  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Running());
  EXPECT_TRUE(Text(w, "lblValidando").startsWith(QString::fromUtf8("Validação concluída em ")))
      << Text(w, "lblValidando").toStdString();
  // The valid sample holds 6 records, so the counter ends at 6 of 6 and the record bar at 100.
  EXPECT_EQ(Text(w, "lblNumRegs"), "6 de 6");
  EXPECT_EQ(testing::Named<PBar>(&w, "pbrRegistro")->Value(), 100);
  EXPECT_FALSE(testing::Named<PBar>(&w, "pbrFormato")->isVisibleTo(&w));
  // The results are hidden before the run and built once after it succeeded.
  EXPECT_EQ(main.calls, (std::vector<std::string>{"HideResults dados.txt", "MontaResultado"}));
  // A closed window is no longer in the list of loaded windows.
  for (const LoadedWindows::Entry& e : LoadedWindows::List()) EXPECT_NE(e.window, &w);
}

TEST_F(RunWindowTest, AFileGoneSinceItWasChosenIsReportedByTheRunAndTheProgramGoesOn) {
  const std::string path = Write(QemFile::Valid());
  // The file is removed after it was chosen, so the run itself meets the missing file.
  std::filesystem::remove(path);
  RunWindow w(session);
  w.SetarArquivoValidar(path);
  env.prompts.Script(PromptAnswer::Ok);
  w.ShowModal();

  ASSERT_EQ(env.prompts.shown.size(), 1u);
  const std::string& report = env.prompts.shown[0].text;
  // The report carries the current file and error 53 on consecutive CRLF lines; no MontaResultado
  // follows, and no ProgramEnded is thrown.
  EXPECT_NE(report.find("gsArquivoAtual=" + path + "\r\nErro Nro:53\r\n"), std::string::npos) << report;
  EXPECT_EQ(main.calls, (std::vector<std::string>{"HideResults dados.txt"}));
  EXPECT_FALSE(w.Running());
}

TEST_F(RunWindowTest, ItsWindowIsMadeWhereTheToolkitPlacesIt) {
  QWidget owner;
  owner.setGeometry(140, 90, 760, 560);
  owner.show();
  RunWindow w(session, &owner);
  w.SetarArquivoValidar(Write(QemFile::Operations(1000)));
  testing::GeometryWhenMade made("frmStatus");
  QRect shown;
  // At the first yield the window is already on screen, so its geometry is captured there.
  env.yield.onYield = [&] {
    if (shown.isNull()) shown = w.geometry();
  };
  w.ShowModal();
  env.yield.onYield = nullptr;
  // Made where and as large as it shows: never moved or resized on the
  // display afterwards.
  EXPECT_EQ(made.geometry, shown);

  // Where the toolkit itself places a window of that size over the owner.
  QDialog placed(&owner);
  placed.setFixedSize(shown.size());
  placed.show();
  EXPECT_EQ(shown, placed.geometry());
  EXPECT_NE(shown.topLeft(), QPoint(0, 0));
}

TEST_F(RunWindowTest, CloseBoxEscAndCancelarAskFirst) {
  struct Case {
    const char* name;
    std::function<void(RunWindow&)> press;
    PromptAnswer answer;
    bool cancelled;
  };
  // Close box and Esc answered No let the run finish; Cancelar answered Yes stops it.
  const Case cases[] = {
      {"close box, no", [](RunWindow& w) { w.close(); }, PromptAnswer::No, false},
      {"Esc, no", [](RunWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }, PromptAnswer::No, false},
      {"Cancelar, yes", [](RunWindow& w) { testing::Named<QPushButton>(&w, "cmdClose")->click(); }, PromptAnswer::Yes,
       true},
  };
  // Operations(1000) gives a file the window counts as 1.004 records, written with Brazilian
  // thousands dots.
  const std::string path = Write(QemFile::Operations(1000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main.calls.clear();
    env.prompts.shown.clear();
    RunWindow w(session);
    w.SetarArquivoValidar(path);
    bool stillOpen = false;
    // Only the first yield acts: once a prompt has been shown, later yields return at once.
    env.yield.onYield = [&] {
      if (!env.prompts.shown.empty()) return;
      env.prompts.Script(c.answer);
      c.press(w);
      // Read right after the answer, to show that the window stays open while the question is
      // asked.
      stillOpen = w.isVisible();
    };
    w.ShowModal();
    env.yield.onYield = nullptr;

    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].text, "Deseja realmente cancelar a validação do arquivo?");
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(session.run.bCancelado, c.cancelled);
    if (c.cancelled) {
      // A cancelled run resets the main window instead of building results and keeps no critiques.
      EXPECT_EQ(main.calls, (std::vector<std::string>{"HideResults dados.txt", "Reseta"}));
      EXPECT_EQ(session.critiques.GetQtdCriticas(), 0);
    } else {
      EXPECT_TRUE(Text(w, "lblValidando").startsWith(QString::fromUtf8("Validação concluída em ")));
      EXPECT_EQ(Text(w, "lblNumRegs"), "1.004 de 1.004");
    }
  }
}

TEST_F(RunWindowTest, CancelarWhileTheWatchWaitsClosesWithoutAQuestion) {
  // Directory mode waits for files; a Cancelar while waiting needs no confirmation.
  session.singleFileMode = false;
  // A critique left from before: the cancelled watch keeps none.
  testing::StoreCritique(session, 1, 2, 5, "10", 0);
  RunWindow w(session);
  w.SetarDiretorioValidar(dir.path());
  // Every yield would click Cancelar, yet only one yield occurs before the watch ends.
  env.yield.onYield = [&] { QTest::mouseClick(testing::Named<QPushButton>(&w, "cmdClose"), Qt::LeftButton); };
  w.ShowModal();
  env.yield.onYield = nullptr;

  EXPECT_EQ(env.yield.yields, 1);
  EXPECT_TRUE(env.prompts.shown.empty());
  EXPECT_TRUE(session.run.bCancelado);
  EXPECT_EQ(session.critiques.GetQtdCriticas(), 0);
  EXPECT_FALSE(w.isVisible());
  // The status label keeps the waiting text, as no file was ever validated.
  EXPECT_EQ(Text(w, "lblValidando"), "Aguardando arquivos para validar...");
}

// What each label showed each time it was painted.
class PaintedTexts : public QObject {
 public:
  void Watch(QLabel* label) { label->installEventFilter(this); }
  // Returning false lets each label still paint; only its text at each paint is stored.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) texts[o].push_back(static_cast<QLabel*>(o)->text());
    return false;
  }
  std::map<QObject*, std::vector<QString>> texts;
};

// No second frame fits in a run: only the steps that repaint at once and the
// end are painted, however often the pass reports.
constexpr int kOneHourMs = 3600 * 1000;

// Operations(20 * 775) gives 15.504 records with a report every 775, and the paint interval of one
// hour lets no timed repaint happen during the run.
TEST_F(RunWindowTest, ProgressIsPaintedAtTheScreensPaceAndTheEndIsPainted) {
  RunWindow w(session);
  w.SetarArquivoValidar(Write(QemFile::Operations(20 * 775)));
  w.SetPaintInterval(kOneHourMs);
  PaintedTexts painted;
  auto* counter = testing::Named<QLabel>(&w, "lblNumRegs");
  auto* status = testing::Named<QLabel>(&w, "lblValidando");
  auto* bar = testing::Named<QLabel>(testing::Named<PBar>(&w, "pbrRegistro"), "lblPerc2");
  for (QLabel* l : {counter, status, bar}) painted.Watch(l);
  std::vector<QString> counterTexts;
  // The desktop's yield: the window's queued events are handled.
  env.yield.onYield = [&] {
    // The counter text is captured before the queued events are handled at this yield.
    counterTexts.push_back(counter->text());
    QApplication::processEvents();
  };
  w.ShowModal();
  env.yield.onYield = nullptr;

  // The texts still change at every report, in order (those of the points
  // passed while the lines were still counted are told together as soon as
  // the count is known)...
  ASSERT_GE(counterTexts.size(), 20u);
  std::vector<QString> reports;
  for (int k = 1; k <= 20; ++k)
    reports.push_back(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(775 * k) + " de 15.504");
  auto last = reports.begin();
  // Each non-empty text of the first 20 yields must match a report at or after the previous match,
  // so the order holds while repeats are allowed; empty texts come before the count is known.
  for (size_t k = 0; k < 20; ++k) {
    if (counterTexts[k].isEmpty()) continue;
    auto at = std::find(last, reports.end(), counterTexts[k]);
    ASSERT_NE(at, reports.end()) << k << ": " << counterTexts[k].toStdString();
    last = at;
  }
  // ...but the counter is painted when the window system first shows the
  // window and at the end, with its last text.
  std::vector<QString> paintedCounts;
  for (const QString& t : painted.texts[counter])
    if (!t.isEmpty()) paintedCounts.push_back(t);
  ASSERT_FALSE(paintedCounts.empty());
  // At most two non-empty paints: when the window first shows and at the end.
  EXPECT_LE(paintedCounts.size(), 2u);
  EXPECT_EQ(paintedCounts.back().toStdString(), "15.504 de 15.504");
  ASSERT_FALSE(painted.texts[status].empty());
  EXPECT_TRUE(painted.texts[status].back().startsWith(QString::fromUtf8("Validação concluída em ")))
      << painted.texts[status].back().toStdString();
  ASSERT_FALSE(painted.texts[bar].empty());
  EXPECT_TRUE(painted.texts[bar].back().endsWith("100%")) << painted.texts[bar].back().toStdString();
}

TEST_F(RunWindowTest, CancelarClickedWhilePaintsWaitIsTaken) {
  RunWindow w(session);
  w.SetarArquivoValidar(Write(QemFile::Operations(20 * 775)));
  w.SetPaintInterval(kOneHourMs);
  auto* cmdClose = testing::Named<QPushButton>(&w, "cmdClose");
  int yields = 0;
  env.yield.onYield = [&] {
    // At the fifth yield a press and release are posted, then handled by processEvents in that
    // same yield.
    if (++yields == 5) {
      // A click as the window system queues it: taken at the next yield.
      env.prompts.Script(PromptAnswer::Yes);
      const QPointF at = QRectF(cmdClose->rect()).center();
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            cmdClose,
            new QMouseEvent(type, at, cmdClose->mapToGlobal(at), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
    }
    QApplication::processEvents();
  };
  w.ShowModal();
  env.yield.onYield = nullptr;

  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "Deseja realmente cancelar a validação do arquivo?");
  EXPECT_TRUE(session.run.bCancelado);
  // Taken at the yield that found it queued: the pass read no further. Its
  // progress shows, unless the count was still under way.
  EXPECT_EQ(yields, 5);
  const QString counter = Text(w, "lblNumRegs");
  // Five reports of 775 give 3.875; the counter is empty if the line count had not yet finished.
  EXPECT_TRUE(counter == "3.875 de 15.504" || counter.isEmpty()) << counter.toStdString();
  EXPECT_EQ(main.calls, (std::vector<std::string>{"HideResults dados.txt", "Reseta"}));
  EXPECT_FALSE(w.isVisible());
}

// A notification area that is there and remembers its icon.
struct FakeTray : TrayArea {
  // The area always reports itself present; each added icon's tip and each deletion are counted.
  bool Available() override { return true; }
  void AddIcon(const TrayIconData& data) override { tips.push_back(data.tip); }
  void DeleteIcon(const TrayIconData&) override { ++deleted; }
  std::vector<std::string> tips;
  int deleted = 0;
};

TEST_F(RunWindowTest, MinimisedToTheTrayAndBackTheRunGoesOnOnce) {
  FakeTray tray;
  SetTrayArea(&tray);
  RunWindow w(session);
  w.SetarArquivoValidar(Write(QemFile::Operations(1000)));
  bool hidden = false;
  env.yield.onYield = [&] {
    // Only until the first icon is added: minimise, which should send the window to the tray, then
    // trigger the icon to bring it back.
    if (!tray.tips.empty()) return;
    w.showMinimized();
    QApplication::processEvents();
    hidden = !w.isVisible();
    TrayIconMouse(QSystemTrayIcon::Trigger);
    QApplication::processEvents();
  };
  w.ShowModal();
  env.yield.onYield = nullptr;
  // Cleared so no later code reaches this local tray after the test.
  SetTrayArea(nullptr);

  // One icon with the program's tip, and one MontaResultado: the run went on once after the window
  // came back.
  EXPECT_EQ(tray.tips, std::vector<std::string>{"Tessivar"});
  EXPECT_TRUE(hidden);
  EXPECT_EQ(main.calls, (std::vector<std::string>{"HideResults dados.txt", "MontaResultado"}));
  EXPECT_FALSE(w.isVisible());
}

TEST_F(RunWindowTest, DeletingTheWindowWaitsForTheEndOfTheRun) {
  QPointer<RunWindow> w = new RunWindow(session);
  w->SetarArquivoValidar(Write(QemFile::Operations(1000)));
  bool aliveAfterRequest = false;
  env.yield.onYield = [&] {
    // After the window is gone the remaining yields do nothing.
    if (!w) return;
    w->deleteLater();
    // The deferred delete is handled at once, yet the window must still exist while the run uses
    // it.
    QCoreApplication::sendPostedEvents(w, QEvent::DeferredDelete);
    aliveAfterRequest = !w.isNull();
  };
  w->ShowModal();
  env.yield.onYield = nullptr;
  EXPECT_TRUE(aliveAfterRequest);
  EXPECT_EQ(main.calls, (std::vector<std::string>{"HideResults dados.txt", "MontaResultado"}));
  // Once the run is over the pending deletion goes through and the pointer becomes null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
}

}  // namespace
}  // namespace tessivar::gui
