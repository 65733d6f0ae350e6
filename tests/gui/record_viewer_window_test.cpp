// The record viewer as the user meets it: a file shown when the window
// becomes active, a click that shows and selects the field, typing and
// "&Salvar", and the file chosen again from the main window.
#include "gui/viewer/record_viewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include "../validation/qem_builder.h"
#include "gui/viewer/record_text_view.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

using testing::FakeEnvironment;
using testing::QemFile;
using testing::ReadFileBytes;

class RecordViewerTest : public ::testing::Test {
 protected:
  void Activate(RecordViewer& w) {
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &e);
  }
  void ClickAt(RecordViewer& w, int64_t line, int64_t column) {
    RecordTextView* box = w.TextBox();
    QPoint p = box->PointOf({line, column}) + QPoint(1, 2);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, p);
  }
  QStringList Panels(RecordViewer& w) { return {w.Panel(1), w.Panel(2), w.Panel(3), w.Panel(4)}; }

  FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession session;
};

TEST_F(RecordViewerTest, AClickShowsAndSelectsTheFieldUnderTheCaret) {
  const std::string path = dir.File("dados.txt");
  testing::WriteFileBytes(path, QemFile::Valid().Bytes());
  RecordViewer w(session);
  EXPECT_EQ(w.objectName(), "frmShowFile");
  EXPECT_EQ(w.windowTitle(), "Visualiza Registros");
  EXPECT_EQ(Panels(w), (QStringList{"", "Tipo: ", "Pos:", "Desc.:"}));
  QAction* salvar = w.findChild<QAction*>("mnuSalvar");
  ASSERT_NE(salvar, nullptr);
  EXPECT_EQ(salvar->text(), "&Salvar");
  EXPECT_EQ(salvar->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(w.findChild<QAction*>("mnuFechar")->text(), "&Fechar");

  w.SetQEMFileName(path);
  w.ShowModeless();
  Activate(w);
  ASSERT_EQ(w.TextBox()->objectName(), "rtbQEMFile");
  EXPECT_TRUE(salvar->isEnabled());

  ClickAt(w, 2, 60);  // "Valor da Operação" of the first record 65
  EXPECT_EQ(Panels(w), (QStringList{"Lin: 3   Col: 61", "Tipo: 65", "Pos: 59 a 71",
                                    QString::fromUtf8("Desc: Valor da Operação")}));
  EXPECT_EQ(w.TextBox()->SelectedBytes(), std::string(testing::R65()).substr(58, 13));

  ClickAt(w, 0, 126);  // after the last character
  EXPECT_EQ(Panels(w)[0], "Lin: 1   Col: 127");
  EXPECT_EQ(Panels(w)[3], QString::fromUtf8("Desc: Critério não definido para esta posição"));
  EXPECT_FALSE(w.TextBox()->HasSelection());
}

TEST_F(RecordViewerTest, TypedTextIsSavedAndKeptWhenTheWindowComesBack) {
  const std::string path = dir.File("dados.txt");
  const std::string bytes = QemFile::Valid().Bytes();
  testing::WriteFileBytes(path, bytes);
  RecordViewer w(session);
  w.SetQEMFileName(path);
  w.ShowModeless();
  Activate(w);
  w.TextBox()->setFocus();
  ClickAt(w, 6, 0);  // the empty line after the last line end
  QTest::keyClicks(w.TextBox(), "Fim ");
  for (const char* typed : {"ç", "€", "中"}) {  // the last one has no byte in the code page
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(typed));
    QApplication::sendEvent(w.TextBox(), &key);
  }
  QTest::keyClick(w.TextBox(), Qt::Key_Return);
  Activate(w);  // back from the main window: the edit stays
  EXPECT_EQ(w.Core().Text().Line(6), "Fim \xe7\x80");

  w.findChild<QAction*>("mnuSalvar")->trigger();
  EXPECT_EQ(ReadFileBytes(path), bytes + "Fim \xe7\x80\r\n");

  // Closing drops the text; the next showing reads the file afresh.
  w.findChild<QAction*>("mnuFechar")->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Core().Text().LineCount(), 1);
  w.SetQEMFileName(path);
  w.ShowModeless();
  Activate(w);
  EXPECT_EQ(w.Core().Text().LineCount(), 8);
}

TEST_F(RecordViewerTest, AFileThatCannotBeReadLeavesNothingToSave) {
  RecordViewer w(session);
  w.SetQEMFileName(dir.File("falta.txt"));
  w.ShowModeless();
  env.prompts.Script(PromptAnswer::Ok);
  Activate(w);
  Activate(w);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].title, "Load File");
  EXPECT_FALSE(w.findChild<QAction*>("mnuSalvar")->isEnabled());
  EXPECT_TRUE(w.TextBox()->ReadOnly());
  ClickAt(w, 0, 0);
  EXPECT_EQ(w.Panel(1), QString::fromUtf8("Arquivo Inválido!"));
  EXPECT_EQ(w.Panel(4), "Desc.:");
}

}  // namespace
}  // namespace tessivar::gui
