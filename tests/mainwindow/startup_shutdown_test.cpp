// Start-up and shut-down of the main window as the files see them.
#include "mainwindow/startup_shutdown.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <ostream>

#include "foundation/file_version_utils.h"
#include "foundation/ini_files.h"
#include "read_only_folder.h"
#include "settings_test_support.h"
#include "test_support.h"

namespace tessivar::mainwindow {

namespace {

using testing::FakeEnvironment;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

std::vector<std::string> ShownTexts(const testing::FakePrompts& prompts) {
  std::vector<std::string> texts;
  for (const auto& p : prompts.shown) texts.push_back(p.text);
  return texts;
}

TEST(Startup, FirstStartCreatesTheDefaultsAndFillsTheWindow) {
  FakeEnvironment env;
  StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"), kDefaultConfigBytes);
  EXPECT_EQ(s.gsArqConfig, env.folder() + "/Config.ini");
  EXPECT_EQ(s.mediaFolder, env.folder() + "/Midias");
  EXPECT_EQ(s.buildText, BuildText());
  EXPECT_EQ(s.versionText, VersionText());
  EXPECT_EQ(s.settings, (Settings{"", "3000", ListOption::Tudo, false}));
  EXPECT_EQ(s.glLimiteCriticas, 3000);
  EXPECT_TRUE(s.recentFiles.empty());
  EXPECT_TRUE(s.recentFolders.empty());
  EXPECT_EQ(s.selectedRecentFolder, -1);
  EXPECT_TRUE(env.prompts.shown.empty());
}

struct StartCase {
  const char* name;
  std::string config;
  bool defaultHovExists;
  std::vector<std::string> folders;  // Rol2.dat
  Settings expected;                 // hovPath "DEFAULT" stands for the default path
  int32_t limit;
  int selected;
  bool recreated;
};

TEST(Startup, ReadsTheSettingsRecreatingAnIncompleteFile) {
  const StartCase cases[] = {
      {"Num empty: defaults written and read again",
       "[PATH]\r\nFilePath=/x/hov.exe\r\n[CRITICAS]\r\nNum=\r\n[LISTAR]\r\nOpcao=ERROS\r\n", false, {},
       {"", "3000", ListOption::Tudo, false}, 3000, -1, true},
      {"Num not a number is kept but counts as 3000",
       "[CRITICAS]\r\nNum=12.5\r\n[LISTAR]\r\nOpcao=erros\r\n", false, {},
       {"", "12.5", ListOption::Erros, false}, 3000, -1, false},
      {"file mode selects no folder",
       "[CRITICAS]\r\nNum=250\r\n[LISTAR]\r\nOpcao=TUDO\r\n[TIPO VALIDACAO]\r\nValue=1\r\n", false, {"/d1", "/d2"},
       {"", "250", ListOption::Tudo, true}, 250, -1, false},
      {"folder mode selects the most recent folder",
       "[CRITICAS]\r\nNum=30000\r\n[LISTAR]\r\nOpcao=TUDO\r\n[TIPO VALIDACAO]\r\nValue=0\r\n", false, {"/d1", "/d2"},
       {"", "30000", ListOption::Tudo, false}, 30000, 0, false},
      {"blank path takes the default program when it exists",
       "[PATH]\r\nFilePath=   \r\n[CRITICAS]\r\nNum=1\r\n[LISTAR]\r\nOpcao=TUDO\r\n", true, {},
       {"DEFAULT", "1", ListOption::Tudo, false}, 1, -1, false},
      {"a path already set is kept",
       "[PATH]\r\nFilePath=/a/hov.exe\r\n[CRITICAS]\r\nNum=1\r\n[LISTAR]\r\nOpcao=TUDO\r\n", true, {},
       {"/a/hov.exe", "1", ListOption::Tudo, false}, 1, -1, false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    const std::string defaultHov = env.folder() + "/Kolvane/Hov.exe";
    if (c.defaultHovExists) {
      ::mkdir((env.folder() + "/Kolvane").c_str(), 0755);
      WriteFileBytes(defaultHov, "x");
    }
    WriteFileBytes(env.folder() + "/Config.ini", c.config);
    std::string rol2;
    for (const std::string& f : c.folders) rol2 += Enc(f) + "\r\n";
    if (!c.folders.empty()) WriteFileBytes(env.folder() + "/Rol2.dat", rol2);
    WriteFileBytes(env.folder() + "/Rol.dat", Enc("/f1.txt") + "\r\n");

    StartupState s = LoadStartupState({defaultHov});
    Settings expected = c.expected;
    if (expected.hovPath == "DEFAULT") expected.hovPath = defaultHov;
    EXPECT_EQ(s.settings, expected);
    EXPECT_EQ(s.glLimiteCriticas, c.limit);
    EXPECT_EQ(s.recentFolders, c.folders);
    EXPECT_EQ(s.recentFiles, std::vector<std::string>{"/f1.txt"});
    EXPECT_EQ(s.selectedRecentFolder, c.selected);
    EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini") == kDefaultConfigBytes, c.recreated);
  }
}

const std::string kSavedConfig =
    "[PATH]\r\nFilePath = /old/hov.exe\r\n[CRITICAS]\r\nNum = 250\r\n[LISTAR]\r\nOpcao = TUDO\r\n"
    "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 0\r\n";

struct SaveCase {
  const char* name;
  Settings settings;  // "HOV" in hovPath stands for an existing program's folder
  std::string path, num, opcao, tipo;  // what the file holds afterwards
  std::vector<std::string> shown;
};

TEST(Shutdown, SavesWhatIsValidAndKeepsThePreviousValueOtherwise) {
  const SaveCase cases[] = {
      {"all valid", {"HOV/a\xC3\xA7\xC3\xA3o/Hov.exe", "1200", ListOption::Erros, true},
       "HOV/a\xE7\xE3o/Hov.exe", "1200", "ERROS", "1", {}},
      {"empty path is saved", {"", "30000", ListOption::Tudo, false}, "", "30000", "TUDO", "0", {}},
      {"path without the program name", {"HOV/a\xC3\xA7\xC3\xA3o", "1", ListOption::Advertencias, false},
       "/old/hov.exe", "1", "ADVERTENCIAS", "0", {}},
      {"program not there", {"HOV/hov.exe", "1", ListOption::Erros, false}, "/old/hov.exe", "1", "ERROS", "0", {}},
      {"path the code page cannot hold", {"HOV/\xE6\x97\xA5/hov.exe", "1", ListOption::Erros, false},
       "/old/hov.exe", "1", "ERROS", "0", {std::string(kHovPathNotSaved.text)}},
      {"path too long to read back", {"HOV/" + std::string(250, 'p') + "/Hov.exe", "1", ListOption::Erros, false},
       "/old/hov.exe", "1", "ERROS", "0", {std::string(kHovPathNotSaved.text)}},
      {"limit with blanks", {"", " 42 ", ListOption::Erros, false}, "", "42", "ERROS", "0", {}},
      {"limit not a number", {"", "abc", ListOption::Erros, false}, "", "250", "ERROS", "0", {}},
      {"limit decimal", {"", "12,5", ListOption::Erros, false}, "", "250", "ERROS", "0", {}},
      {"limit zero", {"", "0", ListOption::Erros, false}, "", "250", "ERROS", "0", {}},
      {"limit too large", {"", "30001", ListOption::Erros, false}, "", "250", "ERROS", "0", {}},
      {"no option", {"", "1", ListOption::None, false}, "", "1", "", "0", {}},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    env.prompts.answerDefault = true;
    const std::string hovFolder = env.folder() + "/hov";
    const std::string longSub = "/" + std::string(250, 'p');
    for (std::string sub : {"", "/a\xC3\xA7\xC3\xA3o", "/\xE6\x97\xA5", longSub.c_str()})
      ::mkdir((hovFolder + sub).c_str(), 0755);
    WriteFileBytes(hovFolder + longSub + "/Hov.exe", "x");
    WriteFileBytes(hovFolder + "/a\xC3\xA7\xC3\xA3o/Hov.exe", "x");
    WriteFileBytes(hovFolder + "/\xE6\x97\xA5/hov.exe", "x");
    const std::string config = env.folder() + "/Config.ini";
    WriteFileBytes(config, kSavedConfig);

    ShutdownState state{c.settings, {}, {}};
    if (state.settings.hovPath.rfind("HOV", 0) == 0) state.settings.hovPath.replace(0, 3, hovFolder);
    SaveAtShutdown(state);

    std::string path = c.path;
    if (path.rfind("HOV", 0) == 0) path.replace(0, 3, hovFolder);
    IniFiles ini;
    EXPECT_EQ(ini.GetKeyVal(config, "PATH", "FilePath"), path);
    EXPECT_EQ(ini.GetKeyVal(config, "CRITICAS", "Num"), c.num);
    EXPECT_EQ(ini.GetKeyVal(config, "LISTAR", "Opcao"), c.opcao);
    EXPECT_EQ(ini.GetKeyVal(config, "TIPO VALIDACAO", "Value"), c.tipo);
    EXPECT_EQ(ini.GetKeyVal(config, "UF CONTRIB", "Value"), "RS");
    EXPECT_EQ(ShownTexts(env.prompts), c.shown);
    for (const auto& p : env.prompts.shown) {
      EXPECT_EQ(p.icon, PromptIcon::Critical);
      EXPECT_EQ(p.title, "Tessivar");
    }
  }
}

TEST(Shutdown, CreatesAMissingFileBeforeSaving) {
  FakeEnvironment env;
  SaveAtShutdown({{"", "77", ListOption::Erros, true}, {}, {}});
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"),
            "[PATH]\r\nFilePath=\r\n[CRITICAS]\r\nNum=77\r\n[LISTAR]\r\nOpcao=ERROS\r\n"
            "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue=1\r\n");
}

TEST(Shutdown, RecentListsKeepOnlyWhatStillExistsByteForByte) {
  FakeEnvironment env;
  const std::string f = env.folder();
  const std::string file1 = f + "/dados \xE7.txt";  // not UTF-8: bytes as the system gives them
  const std::string file2 = f + "/b.txt";
  const std::string dir1 = f + "/pasta";
  WriteFileBytes(file1, "x");
  WriteFileBytes(file2, "x");
  ::mkdir(dir1.c_str(), 0755);
  ShutdownState state{{"", "1", ListOption::Erros, false},
                      {file1, f + "/gone.txt", dir1, "", file2, file2 + std::string("\0x", 2)},
                      {dir1, f + "/gone", file1}};
  SaveAtShutdown(state);
  EXPECT_EQ(ReadFileBytes(f + "/Rol.dat"), Enc(file1) + "\r\n" + Enc(file2) + "\r\n");
  EXPECT_EQ(ReadFileBytes(f + "/Rol2.dat"), Enc(dir1) + "\r\n");
  StartupState s = LoadStartupState({f + "/no/Hov.exe"});
  EXPECT_EQ(s.recentFiles, (std::vector<std::string>{file1, file2}));
  EXPECT_EQ(s.recentFolders, std::vector<std::string>{dir1});
  EXPECT_EQ(s.selectedRecentFolder, 0);
}

TEST(Startup, AReadOnlyFolderStillStartsWithTheDefaults) {
  FakeEnvironment env;
  env.prompts.answerDefault = true;
  const std::string f = env.folder();
  WriteFileBytes(f + "/Rol2.dat", Enc("/entrada") + "\r\n");
  StartupState s;
  {
    testing::ReadOnlyFolder readOnly(f);
    if (!readOnly.Effective()) GTEST_SKIP() << "the folder stays writable here";
    s = LoadStartupState({f + "/no/Hov.exe"});
  }
  // The failure to write the settings is shown; the program goes on.
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_NE(env.prompts.shown[0].text.find("Tessivar.frmMain.CreateFileConfig"), std::string::npos);
  EXPECT_EQ(s.settings, (Settings{"", "3000", ListOption::Tudo, false}));
  EXPECT_EQ(s.glLimiteCriticas, 3000);
  EXPECT_EQ(s.recentFolders, std::vector<std::string>{"/entrada"});
  EXPECT_FALSE(FileExists(f + "/Config.ini"));
}

struct ReadOnlyCase {
  const char* name;
  bool configExists;
  std::vector<std::string> shown;  // message texts, or the procedure an error report names
};

TEST(Shutdown, AReadOnlyFolderShowsAndLogsTheFailuresAndChangesNothing) {
  const ReadOnlyCase cases[] = {
      {"settings file there",
       true,
       {std::string(kHovPathNotSaved.text), std::string(kLimitNotSaved.text), std::string(kListOptionNotSaved.text),
        "Tessivar.frmMain.Form_Unload"}},
      {"settings file missing", false, {"Tessivar.frmMain.CreateFileConfig"}},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    env.prompts.answerDefault = true;
    const std::string f = env.folder();
    if (c.configExists) WriteFileBytes(f + "/Config.ini", kSavedConfig);
    WriteFileBytes(f + "/Rol.dat", Enc("/old.txt") + "\r\n");
    WriteFileBytes(f + "/QEM_ERROS.txt", "");  // the log can still be appended to
    const std::vector<std::string> before = FolderNames(f);
    {
      testing::ReadOnlyFolder readOnly(f);
      if (!readOnly.Effective()) GTEST_SKIP() << "the folder stays writable here";
      SaveAtShutdown({{"", "1200", ListOption::Erros, true}, {f + "/QEM_ERROS.txt"}, {f}});
    }
    ASSERT_EQ(env.prompts.shown.size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_NE(env.prompts.shown[i].text.find(c.shown[i]), std::string::npos) << env.prompts.shown[i].text;
      EXPECT_EQ(env.prompts.shown[i].icon, PromptIcon::Critical);
    }
    const std::string log = ReadFileBytes(f + "/QEM_ERROS.txt");
    EXPECT_NE(log.find("Rotina:" + c.shown.back()), std::string::npos) << log;
    EXPECT_NE(log.find("Erro Nro:70"), std::string::npos) << log;
    EXPECT_EQ(FolderNames(f), before) << "no file added, none half-written";
    if (c.configExists) {
      EXPECT_EQ(ReadFileBytes(f + "/Config.ini"), kSavedConfig);
    }
    EXPECT_EQ(ReadFileBytes(f + "/Rol.dat"), Enc("/old.txt") + "\r\n");
  }
}

}  // namespace
}  // namespace tessivar::mainwindow
