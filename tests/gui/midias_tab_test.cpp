// The "Mídias" tab: listing a media folder through the media reader,
// removing a medium, the buttons without a selection, and handing a medium
// to the transmission program through the desktop's process service.
#include "gui/mainwindow/midias_tab.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <thread>

#include "gui/controls/folder_browser.h"
#include "gui/services/qt_services.h"
#include "media_window_fake.h"
#include "named.h"
#include "test_support.h"

namespace tessivar::gui {
namespace {

namespace fs = std::filesystem;
using testing::BuiltProgramFolder;
using testing::FakeEnvironment;
using testing::Named;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Both names sit in the media folder. kMedium is the name MidiaGerar gives the generated medium,
// which SetUp checks. kDamaged has the same shape of name, but SetUp writes text into it that is
// not a medium.
const char* const kMedium = "RS_12345678000195_1212202610304500001.ZIP";
const char* const kDamaged = "RS_12345678000195_0101200400000000002.ZIP";

// A media folder (its name has blanks) with one medium from the built
// generator and one damaged medium, and the tab showing it.
class MidiasTabTest : public ::testing::Test {
 protected:
  // Builds one real medium with the generator in a folder whose name has a blank. Beside it go a
  // damaged medium and a .txt file that the listing must leave out, since test one expects two
  // rows. The tab then gets that folder.
  void SetUp() override {
    testing::CopyBuiltLibraries(env.folder(), {"libForvask.so", "libLumadex.so"});
    folder = dir.File("minhas midias");
    fs::create_directory(folder);
    validation::ValidationSession session;
    window.fileMode = false;
    // The generator needs a validated file first: one line of 126 '9' bytes plus CRLF, for "RS".
    testing::PrepareValidatedFile(session, dir.File("dados.txt"), "RS", std::string(126, '9') + "\r\n");
    window.mediaFolder = folder;
    mainwindow::MediaState state;
    ASSERT_TRUE(mainwindow::MidiaGerar(session, window, state));
    ASSERT_EQ(state.gsArquivoMidia, folder + "/" + kMedium);
    WriteFileBytes(folder + "/" + kDamaged, "not a medium");
    WriteFileBytes(folder + "/leia-me.txt", "x");
    // Drops the calls MidiaGerar made on the window, so the last check of the third test sees only
    // what the tab itself did.
    window.calls.clear();
    tab.SetWindow(&window);
    // No listing yet: the list stays empty and "cmdTransMidia" starts disabled until "cmdListar"
    // fills it.
    tab.SetFolder(folder);
  }

  // Looks in column 0 for an exact name match and returns null when no row has that name, which
  // the removal test relies on.
  QTreeWidgetItem* Item(const char* name) {
    auto found = Named<QTreeWidget>(&tab, "lsvMidias")->findItems(QString::fromUtf8(name), Qt::MatchExactly, 0);
    return found.empty() ? nullptr : found[0];
  }

  FakeEnvironment env;
  TempDir dir;
  std::string folder;
  testing::RecordingMediaWindow window;
  MidiasTab tab;
};

TEST_F(MidiasTabTest, ListsTheMediaWithWhatTheReaderFindsInThem) {
  EXPECT_FALSE(Named<QPushButton>(&tab, "cmdTransMidia")->isEnabled());
  Named<QPushButton>(&tab, "cmdListar")->click();
  // Two rows, not three: leia-me.txt is not a medium and is not listed.
  ASSERT_EQ(Named<QTreeWidget>(&tab, "lsvMidias")->topLevelItemCount(), 2);
  QTreeWidgetItem* good = Item(kMedium);
  QTreeWidgetItem* damaged = Item(kDamaged);
  ASSERT_TRUE(good && damaged);
  // The generated medium has empty columns 1 and 2 and "RS - " in column 3. The damaged one has
  // text in column 1 and nothing in column 3.
  EXPECT_EQ(good->text(1), "");
  EXPECT_EQ(good->text(2), "");
  EXPECT_EQ(good->text(3), "RS - ");
  EXPECT_FALSE(damaged->text(1).isEmpty());
  EXPECT_EQ(damaged->text(3), "");
  EXPECT_TRUE(Named<QPushButton>(&tab, "cmdTransMidia")->isEnabled());
  EXPECT_TRUE(Named<QPushButton>(&tab, "cmdDel")->isEnabled());

  // A folder that does not exist leaves the list as it is.
  tab.SetFolder(dir.File("ausente"));
  // The row added by hand shows that listing a missing folder neither clears the list nor fills
  // it. No prompt is shown either.
  Named<QTreeWidget>(&tab, "lsvMidias")->addTopLevelItem(new QTreeWidgetItem(QStringList{"kept"}));
  tab.cmdListar_Click();
  EXPECT_EQ(Named<QTreeWidget>(&tab, "lsvMidias")->topLevelItemCount(), 1);
  EXPECT_TRUE(env.prompts.shown.empty());
}

TEST_F(MidiasTabTest, RemovesTheSelectedMediumOnlyOnYes) {
  tab.cmdListar_Click();
  Named<QTreeWidget>(&tab, "lsvMidias")->setCurrentItem(Item(kDamaged));
  const std::string path = folder + "/" + kDamaged;

  // "No" keeps both the file and its row. The question names the full path, blank included.
  env.prompts.Script(PromptAnswer::No);
  tab.cmdDel_Click();
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(Named<QTreeWidget>(&tab, "lsvMidias")->topLevelItemCount(), 2);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].title, "Remover Mídia");
  EXPECT_EQ(env.prompts.shown[0].text, "Você tem certeza que deseja remover o arquivo de mídia\n" + path + " ?");

  // "Yes" deletes the file and its row. Both buttons go disabled because no row is current any
  // more.
  env.prompts.Script(PromptAnswer::Yes);
  tab.cmdDel_Click();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Named<QTreeWidget>(&tab, "lsvMidias")->topLevelItemCount(), 1);
  EXPECT_EQ(Item(kDamaged), nullptr);
  EXPECT_FALSE(Named<QPushButton>(&tab, "cmdDel")->isEnabled());
  EXPECT_FALSE(Named<QPushButton>(&tab, "cmdTransMidia")->isEnabled());

  // A click on a medium enables the buttons again.
  Named<QTreeWidget>(&tab, "lsvMidias")->setCurrentItem(Item(kMedium));
  // The click handler is called directly after the current item is set, as a user's click would
  // do.
  tab.lsvMidias_Click();
  EXPECT_TRUE(Named<QPushButton>(&tab, "cmdDel")->isEnabled());
  EXPECT_TRUE(Named<QPushButton>(&tab, "cmdTransMidia")->isEnabled());
}

TEST_F(MidiasTabTest, WithNothingSelectedTheButtonsDoNothing) {
  // An empty file is set as the transmission program, so a failed start here cannot come from a
  // missing program.
  const std::string hov = dir.File("Hov.exe");
  WriteFileBytes(hov, "");
  window.hovPath = hov;
  tab.cmdListar_Click();
  Named<QTreeWidget>(&tab, "lsvMidias")->setCurrentItem(nullptr);
  Named<QTreeWidget>(&tab, "lsvMidias")->clearSelection();
  // After the listing the buttons are enabled, yet with no current item neither click may prompt,
  // start a process or call the window.
  ASSERT_TRUE(Named<QPushButton>(&tab, "cmdDel")->isEnabled());
  Named<QPushButton>(&tab, "cmdTransMidia")->click();
  Named<QPushButton>(&tab, "cmdDel")->click();
  EXPECT_TRUE(env.processes.started.empty());
  EXPECT_TRUE(env.prompts.shown.empty());  // a question would have failed the test
  EXPECT_EQ(Named<QTreeWidget>(&tab, "lsvMidias")->topLevelItemCount(), 2);
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(MidiasTabTest, StartsTheTransmissionProgramWithTheMediumAsOneArgument) {
  const std::string record = dir.File("arguments");
  const testing::ScopedEnvironmentVariable recordTo("TESSIVAR_HOV_RECORD", record.c_str());
  // The recorder program writes its arguments into the file named by TESSIVAR_HOV_RECORD. The real
  // Qt process service replaces the fake one for this scope.
  window.hovPath = HOV_RECORDER;
  QtProcesses desktop;
  ScopedServices real{Services{.processes = &desktop}};
  tab.cmdListar_Click();
  Named<QTreeWidget>(&tab, "lsvMidias")->setCurrentItem(Item(kMedium));
  tab.cmdTransMidia_Click();

  // The program starts asynchronously, so this polls every 20 ms for up to 60 000 ms, 60 s in all,
  // for the record to appear.
  for (int waited = 0; waited < 60000 && !fs::exists(record); waited += 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(record)) << "the stand-in was not started";
  // A single argument, the full path followed by one NUL, shows that the blank in "minhas midias"
  // did not split the path in two.
  EXPECT_EQ(ReadFileBytes(record), folder + "/" + kMedium + std::string(1, '\0'));
  EXPECT_TRUE(env.prompts.shown.empty());
}

}  // namespace
}  // namespace tessivar::gui
