// The choice of what to validate: which files and folders can be taken, the
// recent lists, and when leaving the file box checks the header.
#include "mainwindow/file_choice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "qem_builder.h"
#include "test_support.h"

namespace tessivar::mainwindow {
namespace {

using testing::FakeEnvironment;
using testing::QemFile;
using testing::R10;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(FileChoice, OnlyAReadableFileCanBeValidatedAndOnlyAFolderWatched) {
  TempDir dir;
  WriteFileBytes(dir.File("data.txt"), QemFile::Valid().Bytes());
  ASSERT_EQ(::mkfifo(dir.File("pipe.txt").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.File("folder.txt"));
  // A symlink to a regular file counts as that file.
  std::filesystem::create_symlink(dir.File("data.txt"), dir.File("link.txt"));

  struct Case {
    const char* name;
    std::optional<Notice> file;
    std::optional<Notice> folder;
  } cases[] = {
      {"data.txt", std::nullopt, kFolderNotFound},
      {"link.txt", std::nullopt, kFolderNotFound},
      // A FIFO exists but is never opened: reading it would wait for a writer.
      {"pipe.txt", kFileUnavailable, kFolderNotFound},
      {"folder.txt", kFileNotFound, std::nullopt},
      {"missing.txt", kFileNotFound, kFolderNotFound},
      {"", kFileNotFound, kFolderNotFound},
  };
  for (const Case& c : cases) {
    // An empty name stays empty rather than becoming the temp folder, to test an empty box.
    std::string path = *c.name ? dir.File(c.name) : "";
    // A FIFO gives kFileUnavailable, not kFileNotFound, because it exists; a folder is not found
    // as a file but is accepted as a folder to watch.
    EXPECT_EQ(CheckFileToValidate(path), c.file) << c.name;
    EXPECT_EQ(CheckFolderToWatch(path), c.folder) << c.name;
  }
}

TEST(FileChoice, AddItemTopoKeepsOneEntryPerPathInItsNewLetterCase) {
  struct Case {
    const char* name;
    std::vector<std::string> before;
    std::string text;
    std::vector<std::string> after;
  } cases[] = {
      {"new path", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
      {"already first", {"/a", "/b"}, "/a", {"/a", "/b"}},
      {"other case moves up", {"/a", "/Dados/X.txt"}, "/dados/x.TXT", {"/dados/x.TXT", "/a"}},
      {"only the first twin goes", {"/x", "/a", "/X"}, "/x", {"/x", "/a", "/X"}},
      {"empty list", {}, "/a", {"/a"}},
  };
  for (Case& c : cases) {
    // Letter case is ignored when matching, and the first match is removed before the text goes on
    // top in its new case. So with "/x" in {"/x","/a","/X"}, only the first "/x" moves, and "/X"
    // stays as a separate entry.
    AddItemTopo(c.before, c.text);
    EXPECT_EQ(c.before, c.after) << c.name;
  }
}

TEST(FileChoice, TheViewerOpensTheBoxsFileElseTheOneValidatedLast) {
  TempDir dir;
  WriteFileBytes(dir.File("caixa.txt"), "x");
  WriteFileBytes(dir.File("ultimo.txt"), "x");
  struct Case {
    const char* name;
    std::string box, current;
    bool fileMode;
    std::string path;
    std::optional<Notice> notice;
  } cases[] = {
      {"the box's file", dir.File("caixa.txt"), dir.File("ultimo.txt"), true, dir.File("caixa.txt"), std::nullopt},
      {"the last validated", "", dir.File("ultimo.txt"), false, dir.File("ultimo.txt"), std::nullopt},
      {"a missing box file falls back", dir.File("nada.txt"), dir.File("ultimo.txt"), true, dir.File("ultimo.txt"),
       std::nullopt},
      {"nothing in file mode", dir.File("nada.txt"), "", true, "", kFileNotFound},
      {"nothing in folder mode", "", "", false, "", kNothingToView},
  };
  for (const Case& c : cases) {
    // In file mode the box's file wins if it exists, and otherwise the last validated file is
    // used. With neither, the notice depends on the mode: kFileNotFound in file mode,
    // kNothingToView in folder mode.
    FileToView v = ChooseFileToView(c.box, c.current, c.fileMode);
    EXPECT_EQ(v.path, c.path) << c.name;
    EXPECT_EQ(v.notice, c.notice) << c.name;
  }
}

struct ChosenFile : ::testing::Test {
  // Prompts answer with their default, so no test blocks on a question; the fake environment
  // records each prompt shown.
  ChosenFile() { env.prompts.answerDefault = true; }
  FakeEnvironment env;
  TempDir dir;
  validation::ValidationSession session;
};

TEST_F(ChosenFile, LeavingTheBoxUnchangedDoesNotCheckTheHeaderAgain) {
  // A bad second record: its message shows each time the header is checked.
  QemFile f = QemFile::Valid();
  // Replacing the first two characters gives the second line a record type of 12, which the header
  // check rejects.
  f.lines[1] = "12" + f.lines[1].substr(2);
  WriteFileBytes(dir.File("bad.txt"), f.Bytes());

  // A header problem is shown as a prompt, not returned as a notice, and the checked path is
  // stored as the current file.
  EXPECT_EQ(CheckChosenFile(session, dir.File("bad.txt")), std::nullopt);
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_EQ(env.prompts.shown[0].text, "A segunda linha do arquivo deve conter um registro tipo 11!");
  EXPECT_EQ(session.file.gsArquivoAtual, dir.File("bad.txt"));

  // The path equals gsArquivoAtual, so the check is skipped.
  CheckChosenFile(session, dir.File("bad.txt"));
  EXPECT_EQ(env.prompts.shown.size(), 1u) << "unchanged box, no second check";

  session.file.gsArquivoAtual.clear();  // what any edit of the box does
  CheckChosenFile(session, dir.File("bad.txt"));
  EXPECT_EQ(env.prompts.shown.size(), 2u);
}

TEST_F(ChosenFile, AMissingFileIsSaidAndAnEmptyBoxIsLeftAlone) {
  // A missing file is returned as a notice with no prompt; an empty box is neither checked nor
  // stored.
  EXPECT_EQ(CheckChosenFile(session, dir.File("none.txt")), kFileNotFound);
  EXPECT_EQ(CheckChosenFile(session, ""), std::nullopt);
  EXPECT_TRUE(env.prompts.shown.empty());
  EXPECT_EQ(session.file.gsArquivoAtual, "");
}

TEST_F(ChosenFile, TheHeaderCritiquesShowEvenAfterACancelledRun) {
  // What a cancelled run with rejections leaves behind.
  session.run.bCancelado = true;
  // A rejection on record 5 and a summary filled with 7 stand for what the earlier run left
  // behind.
  session.critiques.AddErr(5, 0, validation::CritiqueKind::Rejection, 1, "65", "", 0);
  session.critiques.gaResumo.fill(7);

  QemFile f = QemFile::Valid();
  f.lines[0] = testing::Rec("").Put(1, R10()).Put(3, "11222333000182").str();  // wrong check digit
  WriteFileBytes(dir.File("cnpj.txt"), f.Bytes());
  CheckChosenFile(session, dir.File("cnpj.txt"));

  // Afterwards only this header's critiques, all on record 1, may remain.
  ASSERT_GE(session.critiques.GetQtdCriticas(), 1);
  for (int32_t i = 1; i <= session.critiques.GetQtdCriticas(); ++i)
    EXPECT_EQ(session.critiques[i].Registro, 1) << "only this file's header critiques, critique " << i;
  // gaResumo holds three values per record type; index 2 of row 0 counts records 10 read, and row
  // 2 must be back to zero.
  EXPECT_EQ(session.critiques.gaResumo[0 * 3 + 2], 1) << "records 10 read";
  EXPECT_EQ(session.critiques.gaResumo[2 * 3 + 2], 0) << "nothing left of the earlier run";
}

}  // namespace
}  // namespace tessivar::mainwindow
