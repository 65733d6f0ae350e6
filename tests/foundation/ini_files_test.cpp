#include "foundation/ini_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "foundation/own_files.h"
#include "child_with_full_disk.h"
#include "read_only_folder.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

const std::string kConfig =
    "; settings\r\n"
    "[PATH]\r\n"
    "FilePath = \r\n"
    "\r\n"
    "[CRITICAS]\r\n"
    "Num = 3000\r\n"
    "Number=5\r\n"
    "\r\n"
    "[LISTAR]\r\n"
    "Opcao=1";  // the last line has no line end

TEST(IniFiles, ReadsValuesThroughTheService) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  IniFiles ini;
  EXPECT_EQ(ini.GetKeyVal(path, "CRITICAS", "Num"), "");
  EXPECT_FALSE(IsRegularFile(path));  // a read creates nothing
  WriteFileBytes(path, kConfig);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"CRITICAS", "Num", "3000"}, {"critICAS", "NUM", "3000"},  // names match regardless of case
      {"CRITICAS", "Number", "5"}, {"LISTAR", "Opcao", "1"},
      {"PATH", "FilePath", ""},    {"PATH", "Num", ""},  // a key of another section
      {"NADA", "Num", ""},         {"settings", "x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.GetKeyVal(path, c.section, c.key), c.value) << c.section << "." << c.key;
  EXPECT_EQ(ini.GetKeyVal(dir.path(), "PATH", "FilePath"), "");
}

// A name given twice: reads, rewrites and removals all go to its first
// occurrence, the first section of that name and the first key in it.
TEST(IniFiles, RepeatedNamesUseTheirFirstOccurrence) {
  const std::string repeated =
      "[A]\r\n"
      "k=1\r\n"
      "K = 2\r\n"
      "[B]\r\n"
      "k=3\r\n"
      "[a]\r\n"
      "k=4\r\n"
      "only=5\r\n";
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  IniFiles ini;
  WriteFileBytes(path, repeated);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case reads[] = {
      {"A", "k", "1"},
      {"a", "K", "1"},  // the first key, whatever the case asked
      {"B", "k", "3"},
      {"A", "only", ""},  // a key of the second section of that name is not seen
  };
  for (const Case& c : reads) EXPECT_EQ(ini.GetKeyVal(path, c.section, c.key), c.value) << c.section << "." << c.key;

  ASSERT_TRUE(ini.AddToIni(path, "a", "K", "9"));
  std::string expected = repeated;
  expected.replace(expected.find("k=1"), 3, "K=9");
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(ini.GetKeyVal(path, "A", "k"), "9");

  ASSERT_TRUE(ini.DeleteKey(path, "A", "K"));
  expected.erase(expected.find("K=9\r\n"), 5);
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(ini.GetKeyVal(path, "A", "k"), "2");  // the second one now comes first
}

TEST(IniFiles, WritesInPlaceKeepingEveryOtherByte) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  IniFiles ini;
  WriteFileBytes(path, kConfig);
  // A present key: its line becomes key=value.
  ASSERT_TRUE(ini.AddToIni(path, "CRITICAS", "Num", "500"));
  std::string expected = kConfig;
  expected.replace(expected.find("Num = 3000"), 10, "Num=500");
  EXPECT_EQ(ReadFileBytes(path), expected);
  // A missing key goes after the section's last line, before its blank lines.
  ASSERT_TRUE(ini.AddToIni(path, "PATH", "Extra", "x y"));
  expected.insert(expected.find("\r\n\r\n[CRITICAS]") + 2, "Extra=x y\r\n");
  EXPECT_EQ(ReadFileBytes(path), expected);
  // A missing key in the last section, whose last line has no line end.
  ASSERT_TRUE(ini.AddToIni(path, "LISTAR", "Mais", "2"));
  expected += "\r\nMais=2\r\n";
  EXPECT_EQ(ReadFileBytes(path), expected);
  // A missing section goes at the end.
  ASSERT_TRUE(ini.AddToIni(path, "UF CONTRIB", "Value", "SP"));
  expected += "[UF CONTRIB]\r\nValue=SP\r\n";
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(ini.GetKeyVal(path, "UF CONTRIB", "Value"), "SP");
  EXPECT_EQ(ini.GetKeyVal(path, "PATH", "Extra"), "x y");

  // A file with LF line ends keeps them.
  WriteFileBytes(path, "[A]\nk=1\n");
  ASSERT_TRUE(ini.AddToIni(path, "A", "j", "2"));
  EXPECT_EQ(ReadFileBytes(path), "[A]\nk=1\nj=2\n");
}

TEST(IniFiles, CreatesMissingFiles) {
  TempDir dir;
  const std::string path = dir.File("new.ini");
  IniFiles ini;
  ASSERT_TRUE(ini.AddToIni(path, "TIPO VALIDACAO", "Value", "1"));
  EXPECT_EQ(ReadFileBytes(path), "[TIPO VALIDACAO]\r\nValue=1\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0200, 0200u);
}

// Every answer says what the file holds afterwards: a value that would read
// back as another is refused, and a removal that could not be written is
// false with the key still there.
TEST(IniFiles, AnswersTellWhatTheFileHolds) {
  enum class Op { Add, Delete };
  struct Case {
    const char* name;
    Op op;
    std::string value;
    bool readOnlyFolder;
    bool result;
    std::string after;  // the file's bytes afterwards
  };
  const std::string before = "[A]\r\nk=1\r\n";
  const std::string longest(IniFiles::kMaxValueLength, 'v');
  const Case cases[] = {
      {"plain value", Op::Add, "x y", false, true, "[A]\r\nk=x y\r\n"},
      {"longest value", Op::Add, longest, false, true, "[A]\r\nk=" + longest + "\r\n"},
      {"value too long to read back", Op::Add, longest + "v", false, false, before},
      {"leading blank", Op::Add, " x", false, false, before},
      {"trailing blank", Op::Add, "x ", false, false, before},
      {"trailing tab", Op::Add, "x\t", false, false, before},
      {"delete", Op::Delete, "", false, true, "[A]\r\n"},
      {"delete in a read-only folder", Op::Delete, "", true, false, before},
      {"add in a read-only folder", Op::Add, "2", true, false, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("Config.ini");
    WriteFileBytes(path, before);
    IniFiles ini;
    bool result;
    {
      std::optional<testing::ReadOnlyFolder> readOnly;
      if (c.readOnlyFolder) {
        readOnly.emplace(dir.path());
        if (!readOnly->Effective()) GTEST_SKIP() << "the folder stays writable here";
      }
      result = c.op == Op::Add ? ini.AddToIni(path, "A", "k", c.value) : ini.DeleteKey(path, "A", "k");
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(ReadFileBytes(path), c.after);
    if (c.result && c.op == Op::Add) {
      EXPECT_EQ(ini.GetKeyVal(path, "A", "k"), c.value);
    }
  }
}

// Two processes adding their own keys to one file: every key of both is
// there afterwards.
TEST(IniFiles, WritersInTwoProcessesKeepEachOthersKeys) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  constexpr int kKeys = 40;
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      IniFiles ini;
      int failed = 0;
      for (int k = 0; k < kKeys; ++k)
        if (!ini.AddToIni(path, "S", "w" + std::to_string(w) + "k" + std::to_string(k), std::to_string(k))) ++failed;
      ::_exit(failed == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  IniFiles ini;
  int lost = 0;
  for (int w = 0; w < 2; ++w)
    for (int k = 0; k < kKeys; ++k)
      if (ini.GetKeyVal(path, "S", "w" + std::to_string(w) + "k" + std::to_string(k)) != std::to_string(k)) ++lost;
  EXPECT_EQ(lost, 0);
}

TEST(IniFiles, RefusedWritesReturnFalseAndChangeNothing) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  WriteFileBytes(path, kConfig);
  IniFiles ini;
  EXPECT_FALSE(ini.AddToIni(dir.path(), "A", "k", "v"));                    // a folder
  EXPECT_FALSE(ini.AddToIni(dir.File("no/such.ini"), "A", "k", "v"));       // a missing folder
  EXPECT_FALSE(ini.AddToIni(path, "PATH", "FilePath", "a\r\n[X]\r\nb=c"));  // would add lines
  EXPECT_FALSE(ini.AddToIni(path, "PA]TH", "k", "v"));
  EXPECT_FALSE(ini.AddToIni(path, "PATH", "k=j", "v"));
  EXPECT_FALSE(ini.AddToIni(path, "PATH", std::string("k\0j", 3), "v"));
  // A path with a NUL never stands for the file named before it.
  EXPECT_FALSE(ini.AddToIni(path + std::string(1, '\0') + "x", "CRITICAS", "Num", "1"));
  EXPECT_FALSE(ini.CreateIniFile(path + std::string(1, '\0') + "x"));
  EXPECT_EQ(ReadFileBytes(path), kConfig);
  EXPECT_FALSE(IsRegularFile(dir.File("no/such.ini")));
  if (geteuid() != 0) {  // the superuser writes anything
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(ini.AddToIni(path, "CRITICAS", "Num", "1"));
    EXPECT_EQ(ReadFileBytes(path), kConfig);
  }
  // No temporary file is left behind.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(IniFiles, LinesAsTheExistenceTestsSeeThem) {
  IniFiles ini;
  EXPECT_FALSE(ini.IsSection(""));
  EXPECT_FALSE(ini.IsSection("["));
  EXPECT_FALSE(ini.IsSection("]"));
  EXPECT_TRUE(ini.IsSection("[]"));
  EXPECT_TRUE(ini.IsSection("[a=b]"));
  EXPECT_FALSE(ini.IsSection(" [PATH]"));
  EXPECT_TRUE(ini.IsKey("="));
  EXPECT_FALSE(ini.IsKey(""));
  EXPECT_FALSE(ini.IsKey("; comment"));
  EXPECT_TRUE(ini.IsKey(std::string(32766, 'k') + "="));
  EXPECT_FALSE(ini.IsKey("k=" + std::string(32766, 'v')));  // beyond a 16-bit position
}

TEST(IniFiles, ExistenceTestsCompareWholeExactLines) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  IniFiles ini;
  EXPECT_FALSE(ini.SectionExists(path, "PATH"));
  EXPECT_FALSE(ini.KeyExists(path, "PATH", "FilePath"));
  WriteFileBytes(path,
                 "[path]\r\n[ PATH]\r\n[PATH ]\r\n[PA TH]\r\n"
                 "[CRITICAS]\r\n Lead=1\r\nNumber=5\r\nNum=5\r\n[x=y]\r\nInside=1\r\n"
                 "[OUTRA]\r\nLater=1\r\n[CRITICAS]\r\nAgain=1\r\n[VAZIA]\r\n");
  EXPECT_FALSE(ini.SectionExists(path, "PATH"));
  EXPECT_TRUE(ini.SectionExists(path, "path"));
  EXPECT_TRUE(ini.SectionExists(path, "OUTRA"));
  struct Case {
    const char* section;
    const char* key;
    bool exists;
  };
  const Case cases[] = {
      {"CRITICAS", "Num", true},     // first line beginning with "Num" is Number=5
      {"CRITICAS", "num", false},    // capitals count
      {"CRITICAS", "Lead", false},   // the line begins with a blank
      {"CRITICAS", "Inside", true},  // a bracketed line holding "=" is a key line
      {"CRITICAS", "Later", false},  // stands in a later section
      {"CRITICAS", "Again", false},  // only the first header of a section counts
      {"CRITICAS", "", true},        // the empty key: any key line
      {"VAZIA", "", false},         {"NADA", "Num", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.KeyExists(path, c.section, c.key), c.exists) << c.key;
}

// The existence tests read lines as the rest of the program does: CR LF or a
// lone CR ends a line, a lone LF is an ordinary character of it.
TEST(IniFiles, ExistenceTestsEndLinesAtCarriageReturns) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  IniFiles ini;
  struct Case {
    const char* text;
    const char* key;
    bool section, key_exists;
  };
  const Case cases[] = {
      {"[A]\nk=1\n", "k", false, false},  // one line, ending in LF: no header
      {"[A]\rk=1", "k", true, true},
      {"[A]\r\nj=1\nk=2\r\n", "j", true, true},
      {"[A]\r\nj=1\nk=2\r\n", "k", true, false},  // "k=2" is inside the line of "j"
      {"[A]\r\n[B]\nk=1\r\n", "k", true, false},  // "[B]\nk=1" holds "=": a key line of A
      {"[A]\r\n[B]\nk=1\r\n", "[B]", true, true},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path, c.text);
    EXPECT_EQ(ini.SectionExists(path, "A"), c.section) << c.text;
    EXPECT_EQ(ini.KeyExists(path, "A", c.key), c.key_exists) << c.text << " " << c.key;
  }
  WriteFileBytes(path, "[A]\nk=1\n");
  EXPECT_FALSE(ini.DeleteKey(path, "A", "k"));
  EXPECT_EQ(ReadFileBytes(path), "[A]\nk=1\n");
}

// The operations that look for the file first find normal files only: a
// hidden file is not there for them.
TEST(IniFiles, HiddenFileIsNotFound) {
  TempDir dir;
  const std::string path = dir.File(".Config.ini");
  const std::string text = "[A]\r\nk=1\r\n";
  WriteFileBytes(path, text);
  IniFiles ini;
  EXPECT_EQ(ini.GetKeyVal(path, "A", "k"), "");
  EXPECT_FALSE(ini.SectionExists(path, "A"));
  EXPECT_FALSE(ini.KeyExists(path, "A", "k"));
  EXPECT_FALSE(ini.DeleteKey(path, "A", "k"));
  EXPECT_EQ(ReadFileBytes(path), text);
}

TEST(IniFiles, DeleteKeyAsksTheServiceOnlyForFoundKeys) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  IniFiles ini;
  const std::string text = "[CRITICAS]\r\nNumber=5\r\n[B]\r\nNum=5\r\nk = 1\r\nz=2";
  WriteFileBytes(path, text);
  // Found by prefix, but the service knows no key "Num" there.
  EXPECT_TRUE(ini.DeleteKey(path, "CRITICAS", "Num"));
  EXPECT_EQ(ReadFileBytes(path), text);
  EXPECT_FALSE(ini.DeleteKey(path, "B", "num"));
  EXPECT_EQ(ReadFileBytes(path), text);
  EXPECT_TRUE(ini.DeleteKey(path, "B", "k"));
  EXPECT_EQ(ReadFileBytes(path), "[CRITICAS]\r\nNumber=5\r\n[B]\r\nNum=5\r\nz=2");
  EXPECT_FALSE(ini.DeleteKey(dir.File("missing"), "B", "z"));
}

TEST(IniFiles, CreateIniFileEmptiesOrRefuses) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  IniFiles ini;
  WriteFileBytes(path, kConfig);
  EXPECT_TRUE(ini.CreateIniFile(path));
  EXPECT_EQ(ReadFileBytes(path), "");
  EXPECT_TRUE(ini.AddToIni(path, "A", "k", "v"));
  EXPECT_FALSE(ini.CreateIniFile(dir.path()));
  EXPECT_FALSE(ini.CreateIniFile(dir.File("no/such.ini")));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ini.CreateIniFile(dir.File("fifo")));  // refused without blocking
}

TEST(IniFiles, AFileTooLargeToReadIsAFailureOnlyForSectionExists) {
  TempDir dir;
  const std::string path = dir.File("huge.ini");
  WriteFileBytes(path, "[A]\r\nk=1\r\n");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(IniFiles::kMaxFileSize) + 1), 0);
  IniFiles ini;
  EXPECT_THROW(ini.SectionExists(path, "A"), Failure);
  EXPECT_FALSE(ini.KeyExists(path, "A", "k"));
  EXPECT_EQ(ini.GetKeyVal(path, "A", "k"), "");
  EXPECT_FALSE(ini.AddToIni(path, "A", "k", "2"));
}

// The settings file is the program's own: a link or anything but a regular
// file at its path is never written, nor what a link names.
TEST(IniFiles, NeverWritesThroughALinkOrOverANonRegularFile) {
  enum class Kind { LinkToFile, DanglingLink, Fifo, Folder };
  for (Kind kind : {Kind::LinkToFile, Kind::DanglingLink, Kind::Fifo, Kind::Folder}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir dir;
    const std::string path = dir.File("Config.ini");
    const std::string target = dir.File("notes.txt");
    if (kind == Kind::LinkToFile) WriteFileBytes(target, kConfig);
    int made = 0;
    if (kind == Kind::LinkToFile || kind == Kind::DanglingLink) made = symlink(target.c_str(), path.c_str());
    if (kind == Kind::Fifo) made = mkfifo(path.c_str(), 0600);
    if (kind == Kind::Folder) made = mkdir(path.c_str(), 0755);
    ASSERT_EQ(made, 0);
    const std::vector<std::string> before = testing::FolderNames(dir.path());
    IniFiles ini;
    EXPECT_FALSE(ini.AddToIni(path, "CRITICAS", "Num", "1"));
    EXPECT_EQ(SetIniValue(path, "CRITICAS", "Num", "1"), ELOOP);
    EXPECT_FALSE(ini.DeleteKey(path, "CRITICAS", "Num"));
    EXPECT_FALSE(ini.CreateIniFile(path));
    EXPECT_EQ(testing::FolderNames(dir.path()), before) << "nothing created, nothing left aside";
    EXPECT_EQ(LookAtOwnFile(path).kind, OwnFileKind::NotOurs);
    if (kind == Kind::LinkToFile) {
      EXPECT_EQ(ReadFileBytes(target), kConfig);
    }
  }
}

// Another program rewrites the file while a value is being set: its change
// stays, and the value is set on top of it.
TEST(IniFiles, AChangeOnDiskDuringAWriteIsKept) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  WriteFileBytes(path, "[A]\r\nk=1\r\n");
  int calls = 0;
  SetOwnFileBeforeRenameHook([&] {
    if (calls++ == 0) {
      // Written aside and renamed, as an editor saves.
      WriteFileBytes(dir.File("edit"), "[A]\r\nk=1\r\n[OUTRA]\r\nx=9\r\n");
      ASSERT_EQ(rename(dir.File("edit").c_str(), path.c_str()), 0);
    }
  });
  IniFiles ini;
  const bool written = ini.AddToIni(path, "A", "k", "2");
  SetOwnFileBeforeRenameHook(nullptr);
  EXPECT_TRUE(written);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFileBytes(path), "[A]\r\nk=2\r\n[OUTRA]\r\nx=9\r\n");
  EXPECT_EQ(testing::FolderNames(dir.path()), std::vector<std::string>{"Config.ini"});
}

// A disk that fills up while the new content is written: false, the file as
// it was, no temporary file left.
TEST(IniFiles, AFullDiskLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir.File("Config.ini");
  const std::string text = "[A]\r\nk=1\r\n[NOTAS]\r\nn=" + std::string(8000, 'n') + "\r\n";
  WriteFileBytes(path, text);
  const int code = testing::RunWithFullDisk(4096, [&] { return SetIniValue(path, "A", "k", "2") == EFBIG ? 0 : 1; });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFileBytes(path), text);
  EXPECT_EQ(testing::FolderNames(dir.path()), std::vector<std::string>{"Config.ini"});
}

}  // namespace
}  // namespace tessivar
