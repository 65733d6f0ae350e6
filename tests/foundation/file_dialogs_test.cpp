/*
 * Tests the file dialog helpers. ParseDialogFilter splits a bar-separated filter text into
 * description and pattern pairs. ShowOpenDialog, ShowSaveDialog and BrowseForFolder show dialogs
 * through the fake environment, which hands out queued answers in order and records each dialog
 * shown.
 */
#include "foundation/file_dialogs.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tessivar {
namespace {

using testing::FakeEnvironment;
using testing::ShownDialog;

TEST(FileDialogs, FilterTextsBecomePairs) {
  struct Case {
    const char* name;
    std::string filter;
    std::vector<FileFilter> pairs;
  };
  // Items pair up in order; a trailing bar is optional, and parsing stops at an empty item or a
  // description left without a pattern.
  const Case cases[] = {
      {"main window's data file",
       "Arquivos Texto|*.txt|Arquivos QEM|*.qem|Todos os Arquivos|*.*|",
       {{"Arquivos Texto", "*.txt"}, {"Arquivos QEM", "*.qem"}, {"Todos os Arquivos", "*.*"}}},
      {"no trailing bar", "HOV|hov.exe|Exe Files|*.exe", {{"HOV", "hov.exe"}, {"Exe Files", "*.exe"}}},
      {"default", kDefaultDialogFilter, {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}}},
      {"description without pattern", "Texto|*.txt|Solto", {{"Texto", "*.txt"}}},
      {"empty item ends the list", "A|*.a||B|*.b|", {{"A", "*.a"}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDialogFilter(c.filter), c.pairs) << c.name;
}

TEST(FileDialogs, AnswersAreTrimmedAndCancelIsEmpty) {
  FakeEnvironment env;
  // Each dialog call takes the next queued answer in order; an empty answer means the user
  // cancelled.
  env.dialogs.Next("  /dados/arquivo com espaço.txt  ");
  env.dialogs.Next("");
  env.dialogs.Next("/saida/criticas.txt");
  env.dialogs.Next("/pasta/escolhida");
  env.dialogs.Next("");

  // Surrounding spaces are trimmed, but the spaces inside the path stay.
  EXPECT_EQ(ShowOpenDialog("Abrir Arquivo QEM", "Arquivos Texto|*.txt|Arquivos QEM|*.qem|Todos os Arquivos|*.*|"),
            "/dados/arquivo com espaço.txt");
  EXPECT_EQ(ShowOpenDialog("Abrir Arquivo QEM", ""), "");
  EXPECT_EQ(ShowSaveDialog("Save File", ""), "/saida/criticas.txt");
  EXPECT_EQ(BrowseForFolder("Selecione uma Pasta"), "/pasta/escolhida");
  EXPECT_EQ(BrowseForFolder("Selecione uma Pasta"), "");

  ASSERT_EQ(env.dialogs.shown.size(), 5u);
  EXPECT_EQ(env.dialogs.shown[0].kind, ShownDialog::Kind::Open);
  EXPECT_EQ(env.dialogs.shown[0].filters.size(), 3u);
  // No start folder is passed.
  EXPECT_EQ(env.dialogs.shown[0].startFolder, "");
  // An empty filter offers the default pairs, text files first.
  EXPECT_EQ(env.dialogs.shown[1].filters, ParseDialogFilter(kDefaultDialogFilter));
  EXPECT_EQ(env.dialogs.shown[2].kind, ShownDialog::Kind::Save);
  EXPECT_EQ(env.dialogs.shown[2].title, "Save File");
  EXPECT_EQ(env.dialogs.shown[3].kind, ShownDialog::Kind::Folder);
  EXPECT_EQ(env.dialogs.shown[3].title, "Selecione uma Pasta");
}

// A path of more than 300 characters comes back whole.
TEST(FileDialogs, LongPathsAreReturnedWhole) {
  FakeEnvironment env;
  std::string longPath = "/" + std::string(300, 'p') + "/arquivo.txt";
  env.dialogs.Next(longPath);
  EXPECT_EQ(ShowOpenDialog("Abrir Arquivo QEM", ""), longPath);
}

}  // namespace
}  // namespace tessivar
