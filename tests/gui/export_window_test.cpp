// The export window as the user meets it: the export with its progress and
// the offer to open the file, "&Cancela", the close box and Esc during the
// export, and targets that cannot be written.
#include "gui/export/export_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <sstream>

#include "read_only_folder.h"
#include "codepage/windows1252.h"
#include "gui/controls/progress_bar.h"
#include "reports/critique_export.h"
#include "named.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

using testing::FakeEnvironment;
using testing::ReadFileBytes;

// Each test starts with an existing data file, 1000 rejection critiques and a target path that
// nothing has written yet.
class ExportWindowTest : public ::testing::Test {
 protected:
  ExportWindowTest() {
    session.file.gsArquivoAtual = dir.File("dados.txt");
    testing::WriteFileBytes(session.file.gsArquivoAtual, "dados");
    // With 1000 critiques, the bar's quarters fall at 250, 500, 750 and 1000 critiques.
    for (int i = 1; i <= 1000; ++i)
      session.critiques.AddErr(i, 0, validation::CritiqueKind::Rejection, 34, "65", "", 0);
    target = dir.File("criticas.txt");
  }
  std::string Expected() {
    std::ostringstream out;
    // The reference is the export written directly from the same session and fake clock. The
    // window's file must match it byte for byte.
    reports::WriteCritiqueExport(out, session, env.clock.now);
    return out.str();
  }
  std::vector<std::string> Prompts() {
    std::vector<std::string> out;
    // Each prompt is flattened to "title: text" so a whole sequence can be compared at once.
    for (const auto& p : env.prompts.shown) out.push_back(p.title + ": " + p.text);
    return out;
  }

  FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession session;
  std::string target;
};

TEST_F(ExportWindowTest, ExportsEveryCritiqueWithProgressAndOffersTheEditor) {
  ExportWindow w(session);
  EXPECT_EQ(w.objectName(), "frmExport");
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Exporta Relatório de Críticas"));
  EXPECT_EQ(testing::Named<QLabel>(&w, "lblStatus")->text(), QString::fromUtf8("Criando relatório de críticas..."));
  EXPECT_EQ(testing::Named<QPushButton>(&w, "cmdCancela")->text(), "&Cancela");
  PBar* bar = testing::Named<PBar>(&w, "pbrStatus");
  ASSERT_NE(bar, nullptr);
  std::vector<int> shown;
  // With input pending, the export yields at its checks. Each yield records the bar, giving 25,
  // 50, 75 and 100.
  env.yield.inputPending = true;
  env.yield.onYield = [&] { shown.push_back(bar->Value()); };
  // The scripted answers are the save dialog's path, then the offer to view the file.
  env.dialogs.Next(target);
  env.prompts.Script(PromptAnswer::Yes);

  w.ShowModal();

  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.LastEnd(), reports::ExportEnd::Finished);
  EXPECT_EQ(shown, (std::vector<int>{25, 50, 75, 100}));
  EXPECT_EQ(bar->Value(), 100);
  ASSERT_EQ(env.dialogs.shown.size(), 1u);
  EXPECT_EQ(env.dialogs.shown[0].title, "Save File");
  EXPECT_EQ(ReadFileBytes(target), Expected());
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Relatório de Críticas: O arquivo " + target +
                                                " foi criado com sucesso! Deseja visualizá-lo ?"});
  EXPECT_EQ(env.processes.opened, std::vector<std::string>{target});  // the path as one argument

  // "Não": nothing is opened.
  ExportWindow again(session);
  env.dialogs.Next(target);
  env.prompts.Script(PromptAnswer::No);
  again.ShowModal();
  EXPECT_EQ(env.processes.opened.size(), 1u);

  // "Sim" where the desktop cannot open it: the user is told so.
  env.processes.startSucceeds = false;
  env.prompts.shown.clear();
  ExportWindow unopened(session);
  env.dialogs.Next(target);
  env.prompts.Script(PromptAnswer::Yes);
  env.prompts.Script(PromptAnswer::Ok);
  unopened.ShowModal();
  ASSERT_EQ(env.prompts.shown.size(), 2u);
  EXPECT_EQ(env.prompts.shown[1].text, "Não foi possível abrir o arquivo " + target + ".");
  EXPECT_EQ(env.prompts.shown[1].title, "Tessivar");
  EXPECT_EQ(env.prompts.shown[1].icon, PromptIcon::Information);
}

TEST_F(ExportWindowTest, CancelaCloseBoxAndEscStopTheExport) {
  struct Case {
    const char* name;
    std::function<void(ExportWindow&)> press;
    std::vector<PromptAnswer> answers;  // the cancel question, then the final one
    bool cancelled;
  };
  // "Cancela" asks first. "Yes" stops the export. "No" lets it finish, and the second "No"
  // declines viewing. The close box and Esc stop it without asking, so no prompt is shown.
  const Case cases[] = {
      {"Cancela, yes",
       [](ExportWindow& w) { testing::Named<QPushButton>(&w, "cmdCancela")->click(); },
       {PromptAnswer::Yes},
       true},
      {"Cancela, no",
       [](ExportWindow& w) { testing::Named<QPushButton>(&w, "cmdCancela")->click(); },
       {PromptAnswer::No, PromptAnswer::No},
       false},
      {"close box", [](ExportWindow& w) { w.close(); }, {}, true},
      {"Esc", [](ExportWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    env.prompts.shown.clear();
    ExportWindow w(session);
    env.dialogs.Next(target);
    for (PromptAnswer a : c.answers) env.prompts.Script(a);
    bool openDuring = false;
    int presses = 0;
    env.yield.inputPending = true;
    // The press happens only at the first yield. The window must still be visible afterwards: the
    // export stops at a later check, not at the press.
    env.yield.onYield = [&] {
      if (presses++ > 0) return;
      c.press(w);
      openDuring = w.isVisible();
    };
    w.ShowModal();
    // The handler captures this iteration's window, so it is cleared before the window is
    // destroyed.
    env.yield.onYield = nullptr;

    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.LastEnd(), c.cancelled ? reports::ExportEnd::Cancelled : reports::ExportEnd::Finished);
    const std::string written = ReadFileBytes(target);
    if (c.cancelled) {
      // The head lines and the critiques up to the check that saw the flag.
      const std::string whole = Expected();
      size_t end = 0;
      // The first yield comes at 250 critiques, and the flag is seen at the next check, at 500.
      // The file thus ends after 502 CR LF lines: 2 head lines and 500 critiques.
      for (int k = 0; k < 2 + 500; ++k) end = whole.find("\r\n", end) + 2;
      EXPECT_EQ(written, whole.substr(0, end));
    } else {
      EXPECT_EQ(written, Expected());
    }
    EXPECT_EQ(env.prompts.shown.size(), c.answers.size());
    if (!c.answers.empty()) {
      EXPECT_EQ(Prompts()[0], "Cancelar: Deseja cancelar o processo ?");
    }
  }
  // No case opened the file: the cancelled runs never offer it, and the finished run declined.
  EXPECT_TRUE(env.processes.opened.empty());
}

TEST_F(ExportWindowTest, TargetsThatCannotBeWrittenAreReportedAndLeftAlone) {
  struct Case {
    const char* name;
    std::string target;
    const char* description;
  };
  const std::string folder = dir.File("somente-leitura");
  std::filesystem::create_directory(folder);
  // The second case names the data file itself: the export must refuse it and leave its "dados"
  // untouched.
  const Case cases[] = {
      {"read-only folder", folder + "/criticas.txt", "Permissão negada"},
      {"the validated file", session.file.gsArquivoAtual,
       "O arquivo validado não pode ser substituído pelo relatório de críticas."},
  };
  testing::ReadOnlyFolder ro(folder);
  // The read-only case only means something where writes into the folder really fail.
  ASSERT_TRUE(ro.Effective());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.prompts.shown.clear();
    ExportWindow w(session);
    env.dialogs.Next(c.target);
    env.prompts.Script(PromptAnswer::Ok);
    w.ShowModal();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.LastEnd(), reports::ExportEnd::Failed);
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Critical);
    // The error text names the failing routine and the system's or program's description.
    EXPECT_NE(env.prompts.shown[0].text.find("Rotina:Tessivar.frmExport.Exporta"), std::string::npos);
    EXPECT_NE(env.prompts.shown[0].text.find(c.description), std::string::npos) << env.prompts.shown[0].text;
  }
  // Neither case left a partial file behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(ReadFileBytes(session.file.gsArquivoAtual), "dados");
  EXPECT_TRUE(env.processes.opened.empty());
}

TEST_F(ExportWindowTest, AMissingDataFileOrACancelledDialogWritesNothing) {
  ExportWindow cancelled(session);
  // A blank path counts as a cancelled dialog: NoTarget, with no prompt.
  env.dialogs.Next("  ");
  cancelled.ShowModal();
  EXPECT_EQ(cancelled.LastEnd(), reports::ExportEnd::NoTarget);
  EXPECT_TRUE(env.prompts.shown.empty());

  // With the data file gone, the export stops before its save dialog: only the first window's
  // dialog was shown, and the target is never created.
  std::filesystem::remove(session.file.gsArquivoAtual);
  ExportWindow missing(session);
  env.prompts.Script(PromptAnswer::Ok);
  missing.ShowModal();
  EXPECT_EQ(missing.LastEnd(), reports::ExportEnd::MissingFile);
  EXPECT_EQ(Prompts(),
            std::vector<std::string>{"Arquivo Inválido: Arquivo " + session.file.gsArquivoAtual + " não encontrado!"});
  EXPECT_TRUE(env.dialogs.shown.size() == 1u);
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace tessivar::gui
