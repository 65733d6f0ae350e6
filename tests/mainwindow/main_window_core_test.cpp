// The main window's decisions without its widgets: what a change of tab
// sets off, the guards against checking twice, and the session it prepares.
#include "mainwindow/main_window_core.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/failure.h"
#include "mainwindow/file_choice.h"
#include "stored_critiques.h"
#include "test_support.h"

namespace tessivar::mainwindow {
namespace {

using T = MainTab;

TEST(MainWindowCore, WhatAChangeOfTabSetsOff) {
  struct Case {
    T from, to;
    bool hasCritiques;
    const char* limitText;
    bool listShown;
    bool checking;
    TabActions expected;  // with 3000 in force
  };
  const Case cases[] = {
      // Entering "Críticas": listed again when the list is not on screen or
      // the box asks for another limit; a box that is not a valid limit
      // means 3000.
      {T::Validar, T::Criticas, true, "3000", false, false, {.relistCritiques = true, .limit = 3000}},
      {T::Resumo, T::Criticas, true, "3000", true, false, {.limit = 3000}},
      {T::Resumo, T::Criticas, true, "250", true, false, {.relistCritiques = true, .limit = 250}},
      {T::Resumo, T::Criticas, true, "abc", true, false, {.limit = 3000}},
      {T::Resumo, T::Criticas, true, "0", false, false, {.relistCritiques = true, .limit = 3000}},
      // Without critiques nothing is listed and the limit stays.
      {T::Resumo, T::Criticas, false, "250", false, false, {.limit = 3000}},
      // Leaving "Configurar" checks the transmission program, unless the
      // change is a check sending the user back.
      {T::Configurar,
       T::Criticas,
       true,
       "250",
       true,
       false,
       {.relistCritiques = true, .limit = 250, .checkHovPath = true}},
      {T::Configurar, T::Resumo, true, "250", true, false, {.limit = 3000, .checkHovPath = true}},
      {T::Configurar, T::Validar, false, "", false, true, {.limit = 3000}},
      // "Mídias" lists the media of its folder.
      {T::Validar, T::Midias, true, "250", true, false, {.limit = 3000, .listMedia = true}},
      {T::Configurar, T::Midias, false, "", false, false, {.limit = 3000, .listMedia = true, .checkHovPath = true}},
      // Leaving "Críticas" hides the offending line.
      {T::Criticas, T::Configurar, true, "250", true, false, {.limit = 3000, .hideLine = true}},
      {T::Criticas, T::Midias, true, "250", true, true, {.limit = 3000, .listMedia = true, .hideLine = true}},
      // The others set off nothing.
      {T::Validar, T::Resumo, true, "250", false, false, {.limit = 3000}},
      {T::Resumo, T::Sobre, true, "250", false, false, {.limit = 3000}},
      {T::Sobre, T::Configurar, true, "250", false, false, {.limit = 3000}},
  };
  for (const Case& c : cases) {
    const TabActions got = DecideTabChange({c.from, c.to, c.hasCritiques, c.limitText, c.listShown}, 3000, c.checking);
    EXPECT_EQ(got, c.expected) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to) << " box " << c.limitText
                               << (c.listShown ? " shown" : "") << (c.checking ? " checking" : "");
  }
}

TEST(MainWindowCore, TheLimitInForceFollowsTheListing) {
  validation::ValidationSession s;
  testing::StoreCritique(s, 1, 2, 5, "10", 0);
  MainWindowCore core(s);
  core.SetCurrentTab(T::Validar);
  // Before the window is loaded a change sets off nothing, but counts.
  EXPECT_EQ(core.TabChanged(T::Configurar, "250", false), TabActions{});
  EXPECT_EQ(core.PreviousTab(), T::Configurar);
  core.Loaded(3000);
  EXPECT_TRUE(core.IsLoaded());

  EXPECT_EQ(core.TabChanged(T::Criticas, "250", false),
            (TabActions{.relistCritiques = true, .limit = 250, .checkHovPath = true}));
  EXPECT_EQ(core.Limit(), 250);
  EXPECT_EQ(core.PreviousTab(), T::Criticas);
  EXPECT_EQ(core.TabChanged(T::Resumo, "250", true), (TabActions{.limit = 250, .hideLine = true}));
  // The same limit with the list on screen: not listed again.
  EXPECT_EQ(core.TabChanged(T::Criticas, "250", true), TabActions{.limit = 250});
  EXPECT_EQ(core.TabChanged(T::Resumo, "30000", true), (TabActions{.limit = 250, .hideLine = true}));
  EXPECT_EQ(core.TabChanged(T::Criticas, "30000", true), (TabActions{.relistCritiques = true, .limit = 30000}));
  EXPECT_EQ(core.Limit(), 30000);
}

TEST(MainWindowCore, ACheckOnScreenIsNotCheckedAgain) {
  validation::ValidationSession s;
  MainWindowCore core(s);
  core.SetCurrentTab(T::Configurar);
  core.Loaded(3000);
  EXPECT_EQ(core.LimitBoxLeft("0"), kLimitOutOfRange);
  EXPECT_EQ(core.LimitBoxLeft("12"), std::nullopt);
  try {
    MainWindowCore::CheckScope checking(core);
    EXPECT_TRUE(core.Checking());
    // The message takes the focus from the box, and the window goes back
    // to "Configurar": neither is the user's doing.
    EXPECT_EQ(core.LimitBoxLeft("0"), std::nullopt);
    EXPECT_EQ(core.TabChanged(T::Resumo, "0", false), TabActions{.limit = 3000});
    EXPECT_EQ(core.TabChanged(T::Configurar, "0", false), TabActions{.limit = 3000});
    throw Failure(5, "x");
  } catch (const Failure&) {
  }
  // However the check ended, the next leave is checked.
  EXPECT_FALSE(core.Checking());
  EXPECT_EQ(core.LimitBoxLeft("0"), kLimitOutOfRange);
  EXPECT_TRUE(core.TabChanged(T::Resumo, "", false).checkHovPath);
}

TEST(MainWindowCore, TheFileBoxChecksEveryLeave) {
  testing::FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession s;
  MainWindowCore core(s);
  const std::string missing = dir.File("nada.txt");
  // A refusal holds nothing back: the next leave is checked again.
  EXPECT_EQ(core.FileBoxLeft(missing), kFileNotFound);
  EXPECT_EQ(core.FileBoxLeft(missing), kFileNotFound);
  // An empty box is taken without a check.
  EXPECT_EQ(core.FileBoxLeft(""), std::nullopt);
}

TEST(MainWindowCore, TheSessionItPrepares) {
  testing::FakeEnvironment env;
  testing::TempDir dir;
  validation::ValidationSession s;
  MainWindowCore core(s);
  s.run.gbPararMonitor = false;
  for (int line : {1, 2, 3}) testing::StoreCritique(s, line, 2, 5, "10", 0);
  core.StartSession();
  EXPECT_TRUE(s.run.gbPararMonitor) << "no folder is watched at the start";
  EXPECT_EQ(s.critiques.gaCriticas.size(), 1u) << "the list made anew";

  const std::string file = dir.File("dados.txt");
  testing::WriteFileBytes(file, "x");
  struct Case {
    bool fileMode;
    std::string path;
    std::optional<Notice> notice;
  } cases[] = {
      {true, dir.File("nada.txt"), kFileNotFound}, {true, dir.path(), kFileNotFound},
      {false, dir.File("nada"), kFolderNotFound},  {true, file, std::nullopt},
      {false, dir.path(), std::nullopt},
  };
  for (const Case& c : cases) {
    s.singleFileMode = !c.fileMode;
    EXPECT_EQ(core.PrepareRun(c.fileMode, c.path), c.notice) << c.path;
    // A refused run leaves the session as it was.
    EXPECT_EQ(s.singleFileMode, c.notice ? !c.fileMode : c.fileMode) << c.path;
  }

  s.file.gsArquivoAtual = file;
  testing::StoreCritique(s, 1, 2, 5, "10", 0);
  core.ResetSession();
  EXPECT_EQ(s.file.gsArquivoAtual, "");
  EXPECT_FALSE(s.critiques.HasErr());
}

}  // namespace
}  // namespace tessivar::mainwindow
