// Start-up and shut-down of the main window as the files see them.
#include "mainwindow/startup_shutdown.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <ostream>

#include "foundation/failure.h"
#include "foundation/file_version_utils.h"
#include "foundation/ini_files.h"
#include "child_with_full_disk.h"
#include "read_only_folder.h"
#include "settings_test_support.h"
#include "test_support.h"

namespace tessivar::mainwindow {

namespace {

using testing::FakeEnvironment;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Collects the text of each prompt shown, in the order shown, so a case can compare the whole
// sequence of messages in one expectation. An empty result means nothing was shown.
std::vector<std::string> ShownTexts(const testing::FakePrompts& prompts) {
  std::vector<std::string> texts;
  for (const auto& p : prompts.shown) texts.push_back(p.text);
  return texts;
}

// With no settings file, start-up writes the default file byte for byte, with spaces round '=' and
// CRLF line ends. It derives its paths from the environment's folder and fills the window with the
// defaults: limit 3000, list everything, fileMode false, no recent entries and no folder selected
// (-1). No message is shown.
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

// One settings file as written before start-up, and what start-up must make of it. `selected` is
// the expected index into the recent folders, where -1 means none. `after` empty means the file
// must be left byte for byte.
struct StartCase {
  const char* name;
  std::string config;
  bool defaultHovExists;
  std::vector<std::string> folders;  // Rol2.dat
  Settings expected;                 // hovPath "DEFAULT" stands for the default path
  int32_t limit;
  int selected;
  std::string after;  // the settings file afterwards; "" when unchanged
};

// In the first case Num is empty: it becomes Num=3000 where it stands, and the sections the file
// lacks are appended after its own lines without spaces round '='. The second case keeps its
// [OUTRA] section and gains only [LISTAR] and [UF CONTRIB] after it. A Num of "12.5" is kept as
// text while the limit counts as 3000. A lower-case "erros" still reads as the errors option.
TEST(Startup, ReadsTheSettingsCompletingAnIncompleteFileInPlace) {
  const StartCase cases[] = {
      {"Num empty: only the missing keys written, then read again",
       "[PATH]\r\nFilePath=/x/hov.exe\r\n[CRITICAS]\r\nNum=\r\n[LISTAR]\r\nOpcao=ERROS\r\n",
       false,
       {},
       {"/x/hov.exe", "3000", ListOption::Erros, false},
       3000,
       -1,
       "[PATH]\r\nFilePath=/x/hov.exe\r\n[CRITICAS]\r\nNum=3000\r\n[LISTAR]\r\nOpcao=ERROS\r\n"
       "[UF CONTRIB]\r\nValue=RS\r\n[TIPO VALIDACAO]\r\nValue=0\r\n"},
      {"Opcao missing in file mode",
       "[CRITICAS]\r\nNum=7\r\n[TIPO VALIDACAO]\r\nValue=1\r\n[OUTRA]\r\nx=1\r\n",
       false,
       {"/d1"},
       {"", "7", ListOption::Tudo, true},
       7,
       -1,
       "[CRITICAS]\r\nNum=7\r\n[TIPO VALIDACAO]\r\nValue=1\r\n[OUTRA]\r\nx=1\r\n"
       "[LISTAR]\r\nOpcao=TUDO\r\n[UF CONTRIB]\r\nValue=RS\r\n"},
      {"Num not a number is kept but counts as 3000",
       "[CRITICAS]\r\nNum=12.5\r\n[LISTAR]\r\nOpcao=erros\r\n",
       false,
       {},
       {"", "12.5", ListOption::Erros, false},
       3000,
       -1,
       ""},
      {"file mode selects no folder",
       "[CRITICAS]\r\nNum=250\r\n[LISTAR]\r\nOpcao=TUDO\r\n[TIPO VALIDACAO]\r\nValue=1\r\n",
       false,
       {"/d1", "/d2"},
       {"", "250", ListOption::Tudo, true},
       250,
       -1,
       ""},
      {"folder mode selects the most recent folder",
       "[CRITICAS]\r\nNum=30000\r\n[LISTAR]\r\nOpcao=TUDO\r\n[TIPO VALIDACAO]\r\nValue=0\r\n",
       false,
       {"/d1", "/d2"},
       {"", "30000", ListOption::Tudo, false},
       30000,
       0,
       ""},
      {"blank path takes the default program when it exists",
       "[PATH]\r\nFilePath=   \r\n[CRITICAS]\r\nNum=1\r\n[LISTAR]\r\nOpcao=TUDO\r\n",
       true,
       {},
       {"DEFAULT", "1", ListOption::Tudo, false},
       1,
       -1,
       ""},
      {"a path already set is kept",
       "[PATH]\r\nFilePath=/a/hov.exe\r\n[CRITICAS]\r\nNum=1\r\n[LISTAR]\r\nOpcao=TUDO\r\n",
       true,
       {},
       {"/a/hov.exe", "1", ListOption::Tudo, false},
       1,
       -1,
       ""},
  };
  // Each case gets a fresh environment, so files from one case never reach the next.
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    // This path is passed to LoadStartupState as the default program. It exists only in cases that
    // create it, and that decides whether a blank or all-blank FilePath is filled with it.
    const std::string defaultHov = env.folder() + "/Kolvane/Hov.exe";
    if (c.defaultHovExists) {
      ::mkdir((env.folder() + "/Kolvane").c_str(), 0755);
      WriteFileBytes(defaultHov, "x");
    }
    WriteFileBytes(env.folder() + "/Config.ini", c.config);
    std::string rol2;
    // Each Rol2.dat line is a scrambled folder path ended by CRLF. The file is written only when
    // the case has folders, so the other cases start without it.
    for (const std::string& f : c.folders) rol2 += Enc(f) + "\r\n";
    if (!c.folders.empty()) WriteFileBytes(env.folder() + "/Rol2.dat", rol2);
    // Every case has the same single recent file, so the expected recent files are always just
    // /f1.txt.
    WriteFileBytes(env.folder() + "/Rol.dat", Enc("/f1.txt") + "\r\n");

    StartupState s = LoadStartupState({defaultHov});
    Settings expected = c.expected;
    // The marker is swapped here because the default program's path depends on the environment's
    // folder, which is known only inside the loop.
    if (expected.hovPath == "DEFAULT") expected.hovPath = defaultHov;
    EXPECT_EQ(s.settings, expected);
    EXPECT_EQ(s.glLimiteCriticas, c.limit);
    EXPECT_EQ(s.recentFolders, c.folders);
    EXPECT_EQ(s.recentFiles, std::vector<std::string>{"/f1.txt"});
    EXPECT_EQ(s.selectedRecentFolder, c.selected);
    // When `after` is empty the file must equal what the case wrote, which proves start-up did not
    // rewrite a file that was already complete.
    EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"), c.after.empty() ? c.config : c.after);
    EXPECT_TRUE(env.prompts.shown.empty());
  }
}

// The file as an earlier run left it, with spaces round '='. The save cases can then tell a
// rewritten key from one that kept its old value, such as /old/hov.exe or 250.
const std::string kSavedConfig =
    "[PATH]\r\nFilePath = /old/hov.exe\r\n[CRITICAS]\r\nNum = 250\r\n[LISTAR]\r\nOpcao = TUDO\r\n"
    "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 0\r\n";

// `path`, `num`, `opcao` and `tipo` are the values read back from the file after shut-down.
// `shown` lists the message texts expected, in order.
struct SaveCase {
  const char* name;
  Settings settings;                   // "HOV" in hovPath stands for an existing program's folder
  std::string path, num, opcao, tipo;  // what the file holds afterwards
  std::vector<std::string> shown;
};

// The limit is saved only as a whole number from 1 to 30000, after trimming blanks: " 42 " becomes
// 42, while "abc", "12,5", "0" and "30001" all leave 250. A path is saved only when it names an
// existing program file the code page can hold and is short enough to read back; otherwise
// /old/hov.exe stays. The last two refusals also show kHovPathNotSaved. In the first case the file
// holds the path in the code page's bytes, not the UTF-8 bytes the settings carry. An empty path
// is saved as empty, and ListOption::None saves an empty Opcao.
TEST(Shutdown, SavesWhatIsValidAndKeepsThePreviousValueOtherwise) {
  const SaveCase cases[] = {
      {"all valid",
       {"HOV/a\xC3\xA7\xC3\xA3o/Hov.exe", "1200", ListOption::Erros, true},
       "HOV/a\xE7\xE3o/Hov.exe",
       "1200",
       "ERROS",
       "1",
       {}},
      {"empty path is saved", {"", "30000", ListOption::Tudo, false}, "", "30000", "TUDO", "0", {}},
      {"path without the program name",
       {"HOV/a\xC3\xA7\xC3\xA3o", "1", ListOption::Advertencias, false},
       "/old/hov.exe",
       "1",
       "ADVERTENCIAS",
       "0",
       {}},
      {"program not there", {"HOV/hov.exe", "1", ListOption::Erros, false}, "/old/hov.exe", "1", "ERROS", "0", {}},
      {"path the code page cannot hold",
       {"HOV/\xE6\x97\xA5/hov.exe", "1", ListOption::Erros, false},
       "/old/hov.exe",
       "1",
       "ERROS",
       "0",
       {std::string(kHovPathNotSaved.text)}},
      {"path too long to read back",
       {"HOV/" + std::string(250, 'p') + "/Hov.exe", "1", ListOption::Erros, false},
       "/old/hov.exe",
       "1",
       "ERROS",
       "0",
       {std::string(kHovPathNotSaved.text)}},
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
    // These folders back the HOV marker: one named with non-ASCII bytes, one whose name the code
    // page cannot hold, and one with a 250-character name. Each gets a program file. hovFolder's
    // own hov.exe is never created, and that absence makes the "program not there" case.
    const std::string hovFolder = env.folder() + "/hov";
    const std::string longSub = "/" + std::string(250, 'p');
    // Each element is copied into a std::string, so the literals and longSub.c_str() become paths
    // the same way; mkdir on the already-existing top folder is harmless.
    for (std::string sub : {"", "/a\xC3\xA7\xC3\xA3o", "/\xE6\x97\xA5", longSub.c_str()})
      ::mkdir((hovFolder + sub).c_str(), 0755);
    WriteFileBytes(hovFolder + longSub + "/Hov.exe", "x");
    WriteFileBytes(hovFolder + "/a\xC3\xA7\xC3\xA3o/Hov.exe", "x");
    WriteFileBytes(hovFolder + "/\xE6\x97\xA5/hov.exe", "x");
    const std::string config = env.folder() + "/Config.ini";
    WriteFileBytes(config, kSavedConfig);

    ShutdownState state{c.settings, {}, {}, {}};
    // HOV is replaced only as a prefix. The expected path below is rewritten the same way, so both
    // name the real folder.
    if (state.settings.hovPath.rfind("HOV", 0) == 0) state.settings.hovPath.replace(0, 3, hovFolder);
    SaveAtShutdown(state);

    std::string path = c.path;
    if (path.rfind("HOV", 0) == 0) path.replace(0, 3, hovFolder);
    // Reading back through IniFiles compares values rather than bytes, so the spacing the save
    // chooses does not matter here. UF CONTRIB must keep RS, since the Settings passed have no
    // field for it.
    IniFiles ini;
    EXPECT_EQ(ini.GetKeyVal(config, "PATH", "FilePath"), path);
    EXPECT_EQ(ini.GetKeyVal(config, "CRITICAS", "Num"), c.num);
    EXPECT_EQ(ini.GetKeyVal(config, "LISTAR", "Opcao"), c.opcao);
    EXPECT_EQ(ini.GetKeyVal(config, "TIPO VALIDACAO", "Value"), c.tipo);
    EXPECT_EQ(ini.GetKeyVal(config, "UF CONTRIB", "Value"), "RS");
    EXPECT_EQ(ShownTexts(env.prompts), c.shown);
    // Every message these saves show carries the critical icon and the program's title.
    for (const auto& p : env.prompts.shown) {
      EXPECT_EQ(p.icon, PromptIcon::Critical);
      EXPECT_EQ(p.title, "Tessivar");
    }
  }
}

// With no settings file, shut-down first creates one and then saves. The keys it sets carry no
// spaces, while UF CONTRIB, which it does not set, keeps the default file's spaced form. fileMode
// true is saved as Value=1.
TEST(Shutdown, CreatesAMissingFileBeforeSaving) {
  FakeEnvironment env;
  SaveAtShutdown({{"", "77", ListOption::Erros, true}, {}, {}, {}});
  EXPECT_EQ(ReadFileBytes(env.folder() + "/Config.ini"),
            "[PATH]\r\nFilePath=\r\n[CRITICAS]\r\nNum=77\r\n[LISTAR]\r\nOpcao=ERROS\r\n"
            "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue=1\r\n");
}

// A recent entry is kept only while its path still exists, and it is written with its bytes
// unchanged, non-UTF-8 bytes included. The missing file and folder, the empty string and the path
// with an embedded NUL are dropped. A folder in the file list is dropped, and so is a file in the
// folder list, so each list keeps only its own kind: six file entries leave two, and three folder
// entries leave one.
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
                      {dir1, f + "/gone", file1},
                      {}};
  SaveAtShutdown(state);
  EXPECT_EQ(ReadFileBytes(f + "/Rol.dat"), Enc(file1) + "\r\n" + Enc(file2) + "\r\n");
  EXPECT_EQ(ReadFileBytes(f + "/Rol2.dat"), Enc(dir1) + "\r\n");
  // Loading the lists back proves the round trip. With fileMode false, start-up selects the first
  // recent folder (index 0).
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
  // Declared outside the block so the state outlives the read-only scope and can be checked
  // afterwards.
  StartupState s;
  {
    testing::ReadOnlyFolder readOnly(f);
    // GTEST_SKIP ends the test where making the folder read-only has no effect.
    if (!readOnly.Effective()) GTEST_SKIP() << "the folder stays writable here";
    s = LoadStartupState({f + "/no/Hov.exe"});
  }
  // The failure to write the settings is shown; the program goes on.
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  // The report names the procedure in its Tessivar.frmMain form, the same form the Reports test
  // looks for after "Rotina:".
  EXPECT_NE(env.prompts.shown[0].text.find("Tessivar.frmMain.CreateFileConfig"), std::string::npos);
  EXPECT_EQ(s.settings, (Settings{"", "3000", ListOption::Tudo, false}));
  EXPECT_EQ(s.glLimiteCriticas, 3000);
  // Rol2.dat is still read even though nothing could be written.
  EXPECT_EQ(s.recentFolders, std::vector<std::string>{"/entrada"});
  EXPECT_FALSE(FileExists(f + "/Config.ini"));
}

// `shown` lists, in order, either whole message texts or the procedure a report names. Its last
// entry is also looked for in the log.
struct ReadOnlyCase {
  const char* name;
  bool configExists;
  std::vector<std::string> shown;  // message texts, or the procedure an error report names
};

// With the settings file there, shut-down shows one message each for the path, the limit and the
// list option, then a report naming Form_Unload. Without the file, only the CreateFileConfig
// report appears. The last one shown is also appended to the log, and neither the folder's names
// nor any file's bytes change.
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
    // The log is created before the folder is locked, because a read-only folder still allows
    // appending to an existing file but not creating a new one.
    WriteFileBytes(f + "/QEM_ERROS.txt", "");  // the log can still be appended to
    // Taking the folder's names beforehand lets the test prove that no new or temporary file was
    // left behind.
    const std::vector<std::string> before = FolderNames(f);
    {
      testing::ReadOnlyFolder readOnly(f);
      // A skip here ends the whole test, so the remaining cases are not run either.
      if (!readOnly.Effective()) GTEST_SKIP() << "the folder stays writable here";
      // Both lists name existing paths (the log file and the folder itself), so shut-down has
      // entries to write to Rol.dat and Rol2.dat.
      SaveAtShutdown({{"", "1200", ListOption::Erros, true}, {f + "/QEM_ERROS.txt"}, {f}, {}});
    }
    ASSERT_EQ(env.prompts.shown.size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_NE(env.prompts.shown[i].text.find(c.shown[i]), std::string::npos) << env.prompts.shown[i].text;
      EXPECT_EQ(env.prompts.shown[i].icon, PromptIcon::Critical);
    }
    const std::string log = ReadFileBytes(f + "/QEM_ERROS.txt");
    // The log must hold the last shown procedure after "Rotina:", together with "Erro Nro:70".
    EXPECT_NE(log.find("Rotina:" + c.shown.back()), std::string::npos) << log;
    EXPECT_NE(log.find("Erro Nro:70"), std::string::npos) << log;
    EXPECT_EQ(FolderNames(f), before) << "no file added, none half-written";
    if (c.configExists) {
      EXPECT_EQ(ReadFileBytes(f + "/Config.ini"), kSavedConfig);
    }
    // Rol.dat keeps its old line even though shut-down was given a different list.
    EXPECT_EQ(ReadFileBytes(f + "/Rol.dat"), Enc("/old.txt") + "\r\n");
  }
}

// The program's own files, each with a usable content, and what shut-down is
// asked to save over them.
struct OwnFiles {
  // qem is an existing plain file and pasta an existing folder, so lists naming them survive
  // shut-down's existence check.
  std::string folder, config, rol, rol2, qem, pasta;
  // Writes a complete settings file and one recent list of each kind, each holding a single
  // existing entry, so start-up reads them without any message.
  explicit OwnFiles(const std::string& f)
      : folder(f),
        config(f + "/Config.ini"),
        rol(f + "/Rol.dat"),
        rol2(f + "/Rol2.dat"),
        qem(f + "/a.txt"),
        pasta(f + "/pasta") {
    WriteFileBytes(config, kSavedConfig);
    WriteFileBytes(rol, Enc(qem) + "\r\n");
    WriteFileBytes(rol2, Enc(pasta) + "\r\n");
    WriteFileBytes(qem, "x");
    ::mkdir(pasta.c_str(), 0755);
  }
  // Differs from kSavedConfig in path, limit, list option and fileMode. It lists each entry twice,
  // so a rewritten list is told apart from the file on disk by its two lines. s.files is passed
  // through from start-up; the tests here show that shut-down uses it to tell what the user
  // changed from what changed on disk.
  ShutdownState Changed(const StartupState& s) const {
    return {{"", "1200", ListOption::Erros, true}, {qem, qem}, {pasta, pasta}, s.files};
  }
};

// readlink does not end its result with a NUL, so the returned length builds the string. Any
// failure, including a path that is not a link, gives "", which never equals a planted target.
std::string LinkTarget(const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// A link (to a file or to nothing) or a FIFO in place of one of the
// program's own files: neither it nor what it names is ever written; the
// user is told once that the settings cannot be saved there, at start-up
// when it was there, else at shut-down.
TEST(OwnFiles, ALinkOrNonRegularFileIsLeftAsItIsAndSaidOnce) {
  enum class Kind { LinkToNotes, DanglingLink, Fifo };
  struct Case {
    const char* name;
    const char* file;
    Kind kind;
    bool duringSession;  // put there after start-up
  };
  const Case cases[] = {
      {"Config.ini link to notes", "Config.ini", Kind::LinkToNotes, false},
      {"Config.ini dangling link", "Config.ini", Kind::DanglingLink, false},
      {"Config.ini FIFO", "Config.ini", Kind::Fifo, false},
      {"Rol.dat link to notes", "Rol.dat", Kind::LinkToNotes, false},
      {"Rol.dat dangling link", "Rol.dat", Kind::DanglingLink, false},
      {"Rol2.dat FIFO", "Rol2.dat", Kind::Fifo, false},
      {"Config.ini link made during the session", "Config.ini", Kind::LinkToNotes, true},
      {"Rol.dat link made during the session", "Rol.dat", Kind::LinkToNotes, true},
      {"Rol2.dat dangling link made during the session", "Rol2.dat", Kind::DanglingLink, true},
  };
  // The bytes planted in the link's target, checked afterwards to prove nothing was written
  // through the link.
  const std::string notes = "notas que ninguem perde";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    env.prompts.answerDefault = true;
    OwnFiles own(env.folder());
    const std::string path = env.folder() + "/" + c.file;
    // LinkToNotes points at notas.txt, which plant fills with the notes. The other kinds point at
    // sumiu.txt, which is never created, so a dangling link stays dangling unless something writes
    // through it.
    const std::string target = env.folder() + (c.kind == Kind::LinkToNotes ? "/notas.txt" : "/sumiu.txt");
    // plant removes the program's own file first, since symlink and mkfifo fail on an existing
    // name. An ASSERT inside the lambda returns only from the lambda, not from the test.
    auto plant = [&] {
      ::unlink(path.c_str());
      if (c.kind == Kind::Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      } else {
        if (c.kind == Kind::LinkToNotes) WriteFileBytes(target, notes);
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
      }
    };
    // Planted before start-up, the message comes at start-up; planted during the session, it comes
    // at shut-down. Either way exactly one message is expected in all.
    if (!c.duringSession) plant();
    StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
    if (c.duringSession) plant();
    SaveAtShutdown(own.Changed(s));

    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].text, NotOursText(path));
    // These warnings use the exclamation icon, unlike failure reports, which are critical.
    EXPECT_EQ(env.prompts.shown[0].icon, PromptIcon::Exclamation);
    EXPECT_EQ(env.prompts.shown[0].title, "Tessivar");
    struct stat st {};
    // lstat inspects the name itself rather than what a link points to, so this proves the FIFO or
    // link is still in place.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    if (c.kind == Kind::Fifo) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      EXPECT_EQ(LinkTarget(path), target);
    }
    if (c.kind == Kind::LinkToNotes) {
      EXPECT_EQ(ReadFileBytes(target), notes);
    }
    if (c.kind == Kind::DanglingLink) {
      // The dangling link's target must still be absent, showing that nothing was created through
      // the link.
      EXPECT_FALSE(FileExists(target));
    }
    // The other files are saved as usual.
    IniFiles ini;
    // Config.ini is checked only when it was left a regular file; otherwise the link or FIFO
    // checks above stand.
    if (std::string(c.file) != "Config.ini") {
      EXPECT_EQ(ini.GetKeyVal(own.config, "CRITICAS", "Num"), "1200");
    }
    if (std::string(c.file) != "Rol.dat") {
      // Two copies of the entry, the shape Changed gives, prove the list was rewritten.
      EXPECT_EQ(ReadFileBytes(own.rol), Enc(own.qem) + "\r\n" + Enc(own.qem) + "\r\n");
    }
    if (std::string(c.file) != "Rol2.dat") {
      EXPECT_EQ(ReadFileBytes(own.rol2), Enc(own.pasta) + "\r\n" + Enc(own.pasta) + "\r\n");
    }
  }
}

// A recent list that start-up could not read, or read only in part, does not
// end the program: the list shows what could be read, the user is told once,
// and shut-down leaves the file as it is, even when it became readable.
TEST(OwnFiles, AnUnreadableOrDamagedRecentListIsKeptAsItIs) {
  enum class Damage { Unreadable, UndecodableLine };
  for (Damage damage : {Damage::Unreadable, Damage::UndecodableLine}) {
    SCOPED_TRACE(damage == Damage::Unreadable ? "unreadable" : "undecodable line");
    FakeEnvironment env;
    env.prompts.answerDefault = true;
    OwnFiles own(env.folder());
    // The undecodable case follows a good line with one that is not in the scrambled form, so
    // start-up reads one entry and reports the rest.
    const std::string content =
        damage == Damage::Unreadable ? Enc(own.qem) + "\r\n" : Enc(own.qem) + "\r\nnao e uma linha\r\n";
    WriteFileBytes(own.rol, content);
    StartupState s;
    if (damage == Damage::Unreadable) {
      ::chmod(own.rol.c_str(), 0);
      testing::ReadOnlyFolder readOnly(env.folder());
      if (!readOnly.Effective()) GTEST_SKIP() << "permissions are not enforced here";
      s = LoadStartupState({env.folder() + "/no/Hov.exe"});
    } else {
      s = LoadStartupState({env.folder() + "/no/Hov.exe"});
    }
    ::chmod(own.rol.c_str(), 0644);
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    // The single message names Rol.dat in quotes.
    EXPECT_NE(env.prompts.shown[0].text.find("\"" + own.rol + "\""), std::string::npos) << env.prompts.shown[0].text;
    EXPECT_EQ(s.recentFiles,
              damage == Damage::Unreadable ? std::vector<std::string>{} : std::vector<std::string>{own.qem});
    EXPECT_EQ(s.recentFolders, std::vector<std::string>{own.pasta});

    SaveAtShutdown(own.Changed(s));
    EXPECT_EQ(env.prompts.shown.size(), 1u) << "said once";
    // Rol.dat keeps its exact bytes, while Rol2.dat, read without trouble, is rewritten with two
    // lines.
    EXPECT_EQ(ReadFileBytes(own.rol), content);
    EXPECT_EQ(ReadFileBytes(own.rol2), Enc(own.pasta) + "\r\n" + Enc(own.pasta) + "\r\n");
  }
}

// Another program writes the files while the program runs: its lines of the
// settings file stay (only the program's keys are rewritten), and a recent
// list it rewrote is not written over, which the user is told.
TEST(OwnFiles, ChangesMadeOnDiskDuringTheSessionAreKept) {
  FakeEnvironment env;
  env.prompts.answerDefault = true;
  OwnFiles own(env.folder());
  StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
  ASSERT_TRUE(env.prompts.shown.empty());
  // After start-up, another program adds a section to the settings file and a line to Rol.dat.
  const std::string config = kSavedConfig + "[OUTRA]\r\nchave = de outro programa\r\n";
  WriteFileBytes(own.config, config);
  const std::string rol = Enc(own.qem) + "\r\n" + Enc(env.folder() + "/outro.txt") + "\r\n";
  WriteFileBytes(own.rol, rol);

  SaveAtShutdown(own.Changed(s));
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  // Only the recent list gets a message; the merged settings file does not.
  EXPECT_EQ(env.prompts.shown[0].text, ChangedOnDiskText(own.rol));
  EXPECT_EQ(ReadFileBytes(own.rol), rol);
  // Only what the user changed is written; the list option, which the user
  // left alone, keeps what the other program wrote.
  std::string saved = config;
  // The lengths match the replaced text: 23 for "FilePath = /old/hov.exe", and 9 for "Num = 250"
  // and "Value = 0". The first "Value = 0" belongs to TIPO VALIDACAO, since UF CONTRIB's holds RS.
  saved.replace(saved.find("FilePath = /old/hov.exe"), 23, "FilePath=");
  saved.replace(saved.find("Num = 250"), 9, "Num=1200");
  saved.replace(saved.find("Value = 0"), 9, "Value=1");
  EXPECT_EQ(ReadFileBytes(own.config), saved);
  // Rol2.dat, which nobody else touched, is rewritten as usual.
  EXPECT_EQ(ReadFileBytes(own.rol2), Enc(own.pasta) + "\r\n" + Enc(own.pasta) + "\r\n");
}

// A disk that fills up while the settings are written: every failure is
// reported, and every file stays as it was, with nothing left aside.
TEST(OwnFiles, AFullDiskLeavesEveryFileAsItWas) {
  FakeEnvironment env;
  env.prompts.answerDefault = true;
  OwnFiles own(env.folder());
  const std::string big = std::string(8000, 'n');
  // The settings file lacks keys and carries a note of 8000 bytes, more than the 4096 given to
  // RunWithFullDisk, so it cannot be rewritten with the missing keys.
  const std::string config = "[PATH]\r\nFilePath=\r\n[CRITICAS]\r\nNum=\r\n[NOTAS]\r\nn=" + big + "\r\n";
  WriteFileBytes(own.config, config);
  std::string rol;
  // 100 copies of one existing entry make a Rol.dat large enough for the later rewrite to hit the
  // limit.
  for (int i = 0; i < 100; ++i) rol += Enc(own.qem) + "\r\n";
  WriteFileBytes(own.rol, rol);
  WriteFileBytes(env.folder() + "/QEM_ERROS.txt", "");
  const std::vector<std::string> before = FolderNames(env.folder());

  // Start-up cannot add the missing keys: reported, and it goes on with the
  // defaults. The child tells what it saw in its exit status.
  const int started = testing::RunWithFullDisk(4096, [&] {
    // This runs in the child, so its prompts are judged there. It returns 0 only when the one
    // report names CreateFileConfig and calls Config.ini too large, the limit is the default 3000,
    // and all 100 recent files were read.
    StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
    const bool shown =
        env.prompts.shown.size() == 1 &&
        env.prompts.shown[0].text.find("Tessivar.frmMain.CreateFileConfig") != std::string::npos &&
        env.prompts.shown[0].text.find("\"" + own.config + "\" (arquivo grande demais)") != std::string::npos;
    return shown && s.settings.limitText == "3000" && s.recentFiles.size() == 100 ? 0 : 1;
  });
  EXPECT_EQ(started, 0);
  // Shut-down: the limit the user changed not saved, and the recent list's
  // failure.
  const int saved = testing::RunWithFullDisk(4096, [&] {
    StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
    // The first child changed nothing, so this one starts from the same files. Clearing start-up's
    // message leaves only shut-down's to count.
    env.prompts.shown.clear();
    ShutdownState state = own.Changed(s);
    // 200 lines, twice what Rol.dat holds.
    state.recentFiles.assign(200, own.qem);  // more than the disk takes
    SaveAtShutdown(state);
    const std::vector<std::string> texts = ShownTexts(env.prompts);
    // Exactly two messages: kLimitNotSaved, then a Form_Unload report saying Rol.dat could not be
    // written. There is no message for the path, the list option or fileMode.
    const bool shown = texts.size() == 2 && texts[0] == kLimitNotSaved.text &&
                       texts[1].find("Tessivar.frmMain.Form_Unload") != std::string::npos &&
                       texts[1].find("Não foi possível gravar o arquivo \"" + own.rol + "\"") != std::string::npos;
    return shown ? 0 : 1;
  });
  EXPECT_EQ(saved, 0);
  // After both children, every file keeps its bytes and no name was added.
  EXPECT_EQ(ReadFileBytes(own.config), config);
  EXPECT_EQ(ReadFileBytes(own.rol), rol);
  EXPECT_EQ(FolderNames(env.folder()), before);
}

// A failure at start-up or shut-down is reported from its procedure at the
// step it had reached. Where the program goes on, a report whose box cannot
// be shown goes no further; at start-up the program ends all the same.
TEST(Reports, AFailureIsReportedFromItsProcedureAtItsStep) {
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> put;  // before the folder is made read-only
    bool readOnly;                                       // the program folder cannot be written
    bool boxesFail;                                      // no box can be shown
    std::function<void(const std::string& folder)> run;
    const char* procedure;  // the one the report names
    int step;
    bool ends;
  };
  // The settings file is a link to one that lacks the limit.
  auto linkedConfig = [](const std::string& f) {
    // Config.ini is a link to a file without a limit. Completing it would have to go through the
    // link, which the OwnFiles tests show is never written.
    WriteFileBytes(f + "/outro.ini", "[CRITICAS]\r\nNum=\r\n");
    ASSERT_EQ(::symlink((f + "/outro.ini").c_str(), (f + "/Config.ini").c_str()), 0);
  };
  auto savedConfig = [](const std::string& f) { WriteFileBytes(f + "/Config.ini", kSavedConfig); };
  // Nothing to save in the settings, so the recent lists come next.
  auto shutDown = [](bool filesKept) {
    // Settings equal to files.loaded leave nothing to write in the settings. recentFiles.keep
    // decides whether the file list is written: with false the failure comes at step 60, and with
    // true the folders' step 70 is reached.
    return [filesKept](const std::string&) {
      const Settings unchanged{"", "1200", ListOption::Erros, false};
      ShutdownState state{unchanged, {}, {}, {}};
      state.files.loaded = unchanged;
      state.files.recentFiles.keep = filesKept;
      SaveAtShutdown(state);
    };
  };
  const auto nothing = [](const std::string&) {};
  // At start-up a CreateFileConfig failure ends the program, and so does the Form_Load note that
  // cannot be shown. The other cases go on after their report.
  const Case cases[] = {
      {"settings file without a name", nothing, false, false, [](auto&) { CreateFileConfig("", false); },
       "CreateFileConfig", 10, false},
      {"settings file without a name, at start-up", nothing, false, false, [](auto&) { CreateFileConfig("", true); },
       "CreateFileConfig", 10, true},
      {"settings file without a name, no box", nothing, false, true, [](auto&) { CreateFileConfig("", false); },
       "CreateFileConfig", 10, false},
      {"settings file completed through a link", linkedConfig, false, false,
       [](const std::string& f) { CompleteFileConfig(f + "/Config.ini"); }, "CreateFileConfig", 20, false},
      {"settings file completed through a link, no box", linkedConfig, false, true,
       [](const std::string& f) { CompleteFileConfig(f + "/Config.ini"); }, "CreateFileConfig", 20, false},
      {"start-up's note cannot be shown", linkedConfig, false, true,
       [](const std::string& f) { LoadStartupState({f + "/no/Hov.exe"}); }, "Form_Load", 100, true},
      {"recent files cannot be written", savedConfig, true, false, shutDown(false), "Form_Unload", 60, false},
      {"recent folders cannot be written, no box", savedConfig, true, true, shutDown(true), "Form_Unload", 70, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    env.prompts.answerDefault = true;
    const std::string f = env.folder();
    c.put(f);
    // Every prompt then throws a device I/O Failure. The report is still recorded before the
    // throw, since the checks below read shown.back().
    if (c.boxesFail)
      env.prompts.onShown = [](const testing::ShownPrompt&) {
        throw Failure(err::kDeviceIo, StandardDescription(err::kDeviceIo), kAppTitle);
      };
    bool ended = false;
    {
      // Optional, so only the cases that need it make the folder read-only, and only until the
      // block ends. A skip here ends the whole test.
      std::optional<testing::ReadOnlyFolder> readOnly;
      if (c.readOnly) {
        readOnly.emplace(f);
        if (!readOnly->Effective()) GTEST_SKIP() << "the folder stays writable here";
      }
      // ProgramEnded marks the program ending. A Failure reaching here means a report was passed
      // on rather than handled, which fails the case.
      try {
        c.run(f);
      } catch (const testing::ProgramEnded&) {
        ended = true;
      } catch (const Failure& failure) {
        ADD_FAILURE() << "passed on: " << failure.Description();
      }
    }
    EXPECT_EQ(ended, c.ends);
    ASSERT_FALSE(env.prompts.shown.empty());
    const std::string& report = env.prompts.shown.back().text;
    // The CRLFs on both sides make each match a whole line, for example
    // "\r\nRotina:Tessivar.frmMain.Form_Unload\r\n" and "\r\nErro Linha:60\r\n".
    EXPECT_NE(report.find("\r\nRotina:Tessivar.frmMain." + std::string(c.procedure) + "\r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\r\nErro Linha:" + std::to_string(c.step) + "\r\n"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace tessivar::mainwindow
