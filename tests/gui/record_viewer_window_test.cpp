// The record viewer as the user meets it: a file shown when the window
// becomes active, a click that shows and selects the field under the glyph
// clicked, the editing keys, typing and "&Salvar" (asking when the file
// changed on disk), Alt chords left to the menus, closing over unsaved
// edits, and the file chosen again from the main window.
#include "gui/viewer/record_viewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "qem_builder.h"
#include "gui/viewer/record_text_view.h"
#include "named.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

// The viewer's text box, by its name.
RecordTextView* TextBox(const RecordViewer& w) { return testing::Named<RecordTextView>(&w, "rtbQEMFile"); }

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
    RecordTextView* box = TextBox(w);
    QPoint p = box->PointOf({line, column}) + QPoint(1, 2);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, p);
  }
  QStringList Panels(RecordViewer& w) { return {w.Panel(1), w.Panel(2), w.Panel(3), w.Panel(4)}; }
  // The view's font gets a fractional advance: on a whole one a grid of
  // whole pixels would look right.
  static qreal FractionalAdvance(RecordTextView* box) {
    QFont f = box->font();
    const auto advance = [&] { return QFontMetricsF(f).horizontalAdvance(QLatin1Char('0')); };
    if (std::abs(advance() - std::round(advance())) < 0.1) {
      f.setHintingPreference(QFont::PreferNoHinting);
      f.setPointSizeF(9.3);
      box->setFont(f);
    }
    return advance();
  }
  // Shows `bytes` as the file "dados.txt" in the viewer, made active as
  // the user finds it (shortcuts and mnemonics need an active window).
  void Show(const std::string& bytes) {
    path = dir.File("dados.txt");
    testing::WriteFileBytes(path, bytes);
    w.SetQEMFileName(path);
    w.ShowModeless();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  // Shows a file in a window wide enough for whole records.
  void ShowWide(const std::string& bytes) {
    w.resize(1400, 400);
    Show(bytes);
  }

  FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession session;
  RecordViewer w{session};
  std::string path;
};

TEST_F(RecordViewerTest, AClickShowsAndSelectsTheFieldUnderTheCaret) {
  EXPECT_EQ(w.objectName(), "frmShowFile");
  EXPECT_EQ(w.windowTitle(), "Visualiza Registros");
  EXPECT_EQ(Panels(w), (QStringList{"", "Tipo: ", "Pos:", "Desc.:"}));
  QAction* salvar = testing::Named<QAction>(&w, "mnuSalvar");
  ASSERT_NE(salvar, nullptr);
  EXPECT_EQ(salvar->text(), "&Salvar");
  EXPECT_EQ(salvar->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(testing::Named<QAction>(&w, "mnuFechar")->text(), "&Fechar");

  Show(QemFile::Valid().Bytes());
  ASSERT_EQ(TextBox(w)->objectName(), "rtbQEMFile");
  EXPECT_TRUE(salvar->isEnabled());

  ClickAt(w, 2, 60);  // "Valor da Operação" of the first record 65
  EXPECT_EQ(Panels(w), (QStringList{"Lin: 3   Col: 61", "Tipo: 65", "Pos: 59 a 71",
                                    QString::fromUtf8("Desc: Valor da Operação")}));
  EXPECT_EQ(TextBox(w)->SelectedBytes(), std::string(testing::R65()).substr(58, 13));

  ClickAt(w, 0, 126);  // after the last character
  EXPECT_EQ(Panels(w)[0], "Lin: 1   Col: 127");
  EXPECT_EQ(Panels(w)[3], QString::fromUtf8("Desc: Critério não definido para esta posição"));
  EXPECT_FALSE(TextBox(w)->HasSelection());
}

TEST_F(RecordViewerTest, GlyphsLieInTheCellsThatClicksTheCaretAndTheSelectionUse) {
  // Wide glyphs at columns 1, 64 and 126, on a line of ASCII and on one
  // that holds an accented byte (drawn another way by a lazy view).
  std::string ascii(126, ' ');
  for (int column : {1, 64, 126}) ascii[static_cast<size_t>(column - 1)] = 'M';
  std::string accented = ascii;
  accented[31] = '\xc9';  // É at column 32
  // Lines apart: an accent may reach the line above.
  ShowWide(ascii + "\r\n\r\n" + accented + "\r\n");
  RecordTextView* box = TextBox(w);
  const qreal advance = FractionalAdvance(box);
  ASSERT_GT(std::abs(advance - std::round(advance)), 0.1) << advance;
  ASSERT_EQ(box->horizontalScrollBar()->value(), 0);
  ASSERT_GT(box->viewport()->width(), box->PointOf({0, 127}).x()) << "the window shows whole lines";

  box->clearFocus();  // no caret among the glyphs
  const QImage image = box->viewport()->grab().toImage();
  ASSERT_EQ(image.width(), box->viewport()->width());  // one image pixel a widget pixel
  const QRgb base = box->palette().color(QPalette::Base).rgb();
  for (int64_t line : {0, 2}) {
    SCOPED_TRACE(line);
    // The inked spans of the line, left to right.
    const int top = box->PointOf({line, 0}).y(), bottom = box->PointOf({line + 1, 0}).y();
    std::vector<std::pair<int, int>> spans;
    for (int x = 0; x < image.width(); ++x) {
      bool ink = false;
      for (int y = top; y < bottom && !ink; ++y) ink = qGray(image.pixel(x, y)) < qGray(base) - 80;
      if (!ink) continue;
      // A glyph's strokes may leave a faint gap; glyphs here lie columns apart.
      if (!spans.empty() && x - spans.back().second < advance / 2)
        spans.back().second = x;
      else
        spans.push_back({x, x});
    }
    std::vector<int> columns = {1, 64, 126};
    if (line == 2) columns = {1, 32, 64, 126};
    ASSERT_EQ(spans.size(), columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
      const int64_t column = columns[k];
      SCOPED_TRACE(column);
      const auto [left, right] = spans[k];
      const int cellLeft = box->PointOf({line, column - 1}).x(), cellRight = box->PointOf({line, column}).x();
      EXPECT_GE(left, cellLeft - 1);
      EXPECT_LE(right, cellRight + 1);
      // The left part of the glyph puts the caret before it, the right part after it.
      const int y = (top + bottom) / 2;
      EXPECT_EQ(box->PosAt({left + 1, y}), (viewer::TextPos{line, column - 1}));
      EXPECT_EQ(box->PosAt({right - 1, y}), (viewer::TextPos{line, column}));
      // Selected, the glyph is covered by its highlight, which stays in the cell.
      box->Select(line, column - 1, 1);
      const QImage selected = box->viewport()->grab().toImage();
      const QRgb highlight = box->palette().color(QPalette::Highlight).rgb();
      int from = image.width(), to = -1;
      for (int x = 0; x < selected.width(); ++x) {
        if (selected.pixel(x, top + 1) != highlight) continue;  // above the glyphs' ink
        from = std::min(from, x);
        to = std::max(to, x);
      }
      EXPECT_LE(from, left);
      EXPECT_GE(to, right);
      EXPECT_GE(from, cellLeft - 1);
      EXPECT_LE(to, cellRight);
    }
  }
}

TEST_F(RecordViewerTest, AClickOnAGlyphNamesItsColumnAndSelectsTheFieldItIsIn) {
  ShowWide(QemFile::Valid().Bytes());
  RecordTextView* box = TextBox(w);
  const qreal advance = FractionalAdvance(box);
  ASSERT_GT(std::abs(advance - std::round(advance)), 0.1) << advance;
  struct Case {
    int column;
    const char *pos, *desc;
  };
  const Case cases[] = {
      {10, "Pos: 3 a 16", "Desc: CNPJ/CPF"},
      {104, "Pos: 104 a 105", "Desc: UF do contribuinte"},
      {120, "Pos: ", "Desc: Critério não definido para esta posição"},
      {126, "Pos: ", "Desc: Critério não definido para esta posição"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // A third into the glyph, placed as the font lays out a line.
    const QPoint start = box->PointOf({2, 0});
    const QPoint at(start.x() + static_cast<int>(std::lround((c.column - 1 + 0.35) * advance)), start.y() + 2);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w.Panel(1).toStdString(), "Lin: 3   Col: " + std::to_string(c.column));
    EXPECT_EQ(w.Panel(3).toStdString(), c.pos);
    EXPECT_EQ(w.Panel(4).toStdString(), c.desc);
  }
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                    box->PointOf({2, 0}) + QPoint(static_cast<int>(std::lround(103.35 * advance)), 2));
  EXPECT_EQ(box->SelectedBytes(), "SP");
}

TEST_F(RecordViewerTest, TypedTextIsSavedAndKeptWhenTheWindowComesBack) {
  const std::string bytes = QemFile::Valid().Bytes();
  Show(bytes);
  TextBox(w)->setFocus();
  ClickAt(w, 6, 0);  // the empty line after the last line end
  QTest::keyClicks(TextBox(w), "Fim ");
  for (const char* typed : {"ç", "€", "中"}) {  // the last one has no byte in the code page
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(typed));
    QApplication::sendEvent(TextBox(w), &key);
  }
  QTest::keyClick(TextBox(w), Qt::Key_Return);
  Activate(w);  // back from the main window: the edit stays
  EXPECT_EQ(w.Core().Text().Line(6), "Fim \xe7\x80");

  testing::Named<QAction>(&w, "mnuSalvar")->trigger();
  EXPECT_EQ(ReadFileBytes(path), bytes + "Fim \xe7\x80\r\n");

  // Closing drops the text; the next showing reads the file afresh.
  testing::Named<QAction>(&w, "mnuFechar")->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Core().Text().LineCount(), 1);
  w.SetQEMFileName(path);
  w.ShowModeless();
  Activate(w);
  EXPECT_EQ(w.Core().Text().LineCount(), 8);
}

TEST_F(RecordViewerTest, EditingKeysReachTheTextAsTheUserPressesThem) {
  Show("abcd\r\nefgh\r\n");
  RecordTextView* box = TextBox(w);
  box->setFocus();
  ClickAt(w, 0, 0);
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(box, key, modifiers); };
  press(Qt::Key_End);
  press(Qt::Key_Left, Qt::ShiftModifier);
  press(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(box->SelectedBytes(), "cd");
  press(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "cd");
  press(Qt::Key_Delete);  // the line end: both of its bytes
  press(Qt::Key_Home, Qt::ControlModifier);
  press(Qt::Key_Right);
  press(Qt::Key_Backspace);
  press(Qt::Key_V, Qt::ControlModifier);
  press(Qt::Key_Down);
  press(Qt::Key_Return);
  EXPECT_EQ(w.Core().Text().Content(), "cdbefgh\r\n\r\n");
  EXPECT_EQ(box->Caret(), (viewer::TextPos{2, 0}));
  press(Qt::Key_Up);
  press(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(box->SelectedBytes(), "cdbefgh\r\n");
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(box->SelectedBytes(), "cdbefgh\r\n\r\n");
}

// Dead keys and input methods hand over what they compose as a commit, not
// as a key press: an accented letter typed that way reaches the line.
TEST_F(RecordViewerTest, LettersComposedByAnInputMethodAreTyped) {
  Show(QemFile::Valid().Bytes());
  TextBox(w)->setFocus();
  ClickAt(w, 6, 0);
  // The platform asks the object with the focus, and sends it the commits.
  QObject* focus = QGuiApplication::focusObject();
  ASSERT_EQ(focus, TextBox(w));
  QInputMethodQueryEvent query(Qt::ImEnabled);
  QApplication::sendEvent(focus, &query);
  ASSERT_TRUE(query.value(Qt::ImEnabled).toBool());
  QInputMethodEvent composing(QStringLiteral("~"), {});
  QApplication::sendEvent(focus, &composing);
  EXPECT_EQ(w.Core().Text().Line(6), "") << "text still being composed is not typed";
  for (const char* committed : {"ã", "o", "中"}) {  // the last one has no byte in the code page
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(committed));
    QApplication::sendEvent(focus, &commit);
  }
  EXPECT_EQ(w.Core().Text().Line(6), "\xe3o");
}

TEST_F(RecordViewerTest, CtrlSAsksBeforeWritingOverAFileChangedOnDisk) {
  Show(QemFile::Valid().Bytes());  // the shortcut needs an active window
  TextBox(w)->setFocus();
  ClickAt(w, 6, 0);
  QTest::keyClicks(TextBox(w), "Fim");
  testing::WriteFileBytes(path + ".novo", "outro programa");
  std::filesystem::rename(path + ".novo", path);
  env.prompts.Script(PromptAnswer::No);
  QTest::keyClick(TextBox(w), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "O arquivo " + path +
                                           " foi alterado no disco depois de aberto nesta janela. Deseja "
                                           "substituí-lo pelo texto desta janela ?");
  EXPECT_EQ(ReadFileBytes(path), "outro programa");
  EXPECT_EQ(w.Core().Text().Line(6), "Fim");
}

// Alt and Meta chords are the window's (the menus' mnemonics), never typed;
// a character composed with AltGr, which comes without Alt, is typed.
TEST_F(RecordViewerTest, AltChordsGoToTheMenusAndAltGrCharactersAreTyped) {
  Show("abcd\r\n");  // mnemonics need an active window
  RecordTextView* box = TextBox(w);
  box->setFocus();
  ClickAt(w, 0, 4);
  QTest::keyClick(box, Qt::Key_S, Qt::AltModifier);
  QTest::keyClick(box, Qt::Key_S, Qt::MetaModifier);
  QTest::keyClick(box, Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.Core().Text().Content(), "abcd\r\n");

  QTest::keyClick(box, Qt::Key_A, Qt::AltModifier);  // "&Arquivo"
  QMenu* arquivo = testing::Named<QMenu>(&w, "mnuArquivo");
  ASSERT_NE(arquivo, nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), arquivo);
  QTest::keyClick(arquivo, Qt::Key_Escape);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(w.Core().Text().Content(), "abcd\r\n");

  box->setFocus();
  QTest::keyClick(box, Qt::Key_Q);
  QTest::sendKeyEvent(QTest::Click, box, Qt::Key(0x20ac), QString::fromUtf8("€"), Qt::GroupSwitchModifier);
  EXPECT_EQ(w.Core().Text().Content(), "abcdq\x80\r\n");
}

// Closing with unsaved edits asks first, through "&Fechar" and through the
// window's close box alike; the answer decides whether the edits go.
class ClosingTheViewer : public RecordViewerTest {
 protected:
  // A shown viewer with "Fim" typed on the line after the records.
  void ShowEdited() {
    Show(bytes);
    TextBox(w)->setFocus();
    ClickAt(w, 6, 0);
    QTest::keyClicks(TextBox(w), "Fim");
    ASSERT_EQ(w.Core().Text().Line(6), "Fim");
  }
  // "Arquivo" → "&Fechar", by the keys a user presses.
  void PressFechar(RecordViewer& w) {
    QTest::keyClick(TextBox(w), Qt::Key_A, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_F);
  }
  // The window system's close box: a close event for the window.
  void PressCloseBox(RecordViewer& w) {
    QCloseEvent e;
    QApplication::sendEvent(w.windowHandle(), &e);
  }
  void ExpectAsked() {
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Question);
    EXPECT_EQ(env.prompts.shown[0].title, "Visualiza Registros");
    EXPECT_EQ(env.prompts.shown[0].text, "O arquivo " + path + " foi alterado. Deseja salvar as alterações ?");
    EXPECT_EQ(env.prompts.shown[0].buttons, PromptButtons::YesNoCancel);
    env.prompts.shown.clear();
  }

  const std::string bytes = QemFile::Valid().Bytes();
};

TEST_F(ClosingTheViewer, FecharAsksCancelKeepsTheEditsAndSimSavesThemAndCloses) {
  ShowEdited();
  env.prompts.Script(PromptAnswer::Cancel);
  PressFechar(w);
  ExpectAsked();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Core().Text().Line(6), "Fim");
  EXPECT_EQ(ReadFileBytes(path), bytes);

  env.prompts.Script(PromptAnswer::Yes);
  PressFechar(w);
  ExpectAsked();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(ReadFileBytes(path), bytes + "Fim");
}

TEST_F(ClosingTheViewer, TheCloseBoxAsksAndNaoDropsTheEdits) {
  ShowEdited();
  env.prompts.Script(PromptAnswer::No);
  PressCloseBox(w);
  ExpectAsked();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(ReadFileBytes(path), bytes);
  // Shown again, it reads the file afresh; closed without edits, it asks nothing.
  w.SetQEMFileName(path);
  w.ShowModeless();
  Activate(w);
  EXPECT_EQ(w.Core().Text().Content(), bytes);
  PressCloseBox(w);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(RecordViewerTest, AFileThatCannotBeReadLeavesNothingToSave) {
  w.SetQEMFileName(dir.File("falta.txt"));
  w.ShowModeless();
  env.prompts.Script(PromptAnswer::Ok);
  Activate(w);
  Activate(w);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].title, "Load File");
  EXPECT_FALSE(testing::Named<QAction>(&w, "mnuSalvar")->isEnabled());
  EXPECT_TRUE(TextBox(w)->ReadOnly());
  ClickAt(w, 0, 0);
  EXPECT_EQ(w.Panel(1), QString::fromUtf8("Arquivo Inválido!"));
  EXPECT_EQ(w.Panel(4), "Desc.:");
}

}  // namespace
}  // namespace tessivar::gui
