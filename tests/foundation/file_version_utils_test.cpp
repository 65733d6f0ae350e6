/*
 * Tests the file helpers. FileExists matches wildcards against ordinary, non-hidden files and
 * writes a number through its out parameter. CanOpenTextFile refuses anything it cannot open and
 * read at once. AddToTotal adds without wrapping. The version texts, the generator version and the
 * path splitting are checked against fixed expectations. Each case table is walked in a loop that
 * tags any failure with the path tried.
 */
#include "foundation/file_version_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <string>

#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "foundation/program_folder.h"
#include "tessivar_version.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

TEST(FileVersionUtils, FileExists) {
  TempDir dir;
  WriteFileBytes(dir.File("a.txt"), "x");
  WriteFileBytes(dir.File("README"), "x");
  WriteFileBytes(dir.File(".hidden.csv"), "x");
  WriteFileBytes(dir.File("*b.log"), "x");
  WriteFileBytes(dir.File("ro.dat"), "x");
  // A read-only file still counts as existing, since only its mode changes and not its type.
  ASSERT_EQ(::chmod(dir.File("ro.dat").c_str(), 0444), 0);
  ASSERT_EQ(::mkdir(dir.File("sub.dir").c_str(), 0755), 0);
  // The folder and the pipe give the wildcard cases below names that would match if entries other
  // than regular files were taken.
  ASSERT_EQ(::mkfifo(dir.File("pipe.fifo").c_str(), 0644), 0);

  struct Case {
    std::string path;
    bool found;
    // The number FileExists writes back: 0 when found, 53 when nothing matches, and 52 for a path
    // holding a NUL byte.
    int32_t number;
  };
  const Case cases[] = {
      {dir.File("a.txt"), true, 0},
      {dir.File("ro.dat"), true, 0},
      {dir.File("b.txt"), false, 53},
      {dir.path(), false, 53},  // a folder
      {dir.path() + "/", false, 53},
      {dir.File("sub.dir"), false, 53},
      {dir.File("pipe.fifo"), false, 53},  // not a normal file
      {dir.File(".hidden.csv"), false, 53},
      {dir.File("*.txt"), true, 0},
      {dir.File("?.txt"), true, 0},
      {dir.File("a.*"), true, 0},
      {dir.File("*.*"), true, 0},
      {dir.File("READ*.*"), true, 0},  // ".*" also takes a name without extension
      {dir.File("*.csv"), false, 53},  // only a hidden file matches
      {dir.File("sub*"), false, 53},   // only a folder matches
      {dir.File("*.fifo"), false, 53},
      {dir.File("[a].txt"), false, 53},
      {dir.File("*.log"), true, 0},  // a star in the name is an ordinary character
      {dir.File("nowhere/*.txt"), false, 53},
      {dir.File("nowhere/a.txt"), false, 53},
      {dir.File("a.txt/b"), false, 53},
      {"", false, 53},
      {std::string("a\0b", 3), false, 52},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that every call writes the number, on success as well as on failure.
    int32_t number = -1;
    EXPECT_EQ(FileExists(c.path, number), c.found) << c.path;
    EXPECT_EQ(number, c.number) << c.path;
  }
}

TEST(FileVersionUtils, CanOpenTextFile) {
  TempDir dir;
  WriteFileBytes(dir.File("empty.txt"), "");
  WriteFileBytes(dir.File("locked.txt"), "x");
  // Mode 0 makes the file unreadable for any user but the superuser, who opens files whatever
  // their mode; so the locked case below is checked only for other users.
  ASSERT_EQ(::chmod(dir.File("locked.txt").c_str(), 0), 0);
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);  // no writer: must not hang

  EXPECT_TRUE(CanOpenTextFile(dir.File("empty.txt")));
  EXPECT_FALSE(CanOpenTextFile(dir.File("missing.txt")));
  EXPECT_FALSE(CanOpenTextFile(dir.path()));
  EXPECT_FALSE(CanOpenTextFile(dir.File("pipe")));
  if (::geteuid() != 0) {
    EXPECT_FALSE(CanOpenTextFile(dir.File("locked.txt")));
  }
}

TEST(FileVersionUtils, AddToTotal) {
  int32_t total = 41;
  AddToTotal(total, 1);
  EXPECT_EQ(total, 42);
  total = -1;
  AddToTotal(total, 1);
  EXPECT_EQ(total, 0);

  // At the type's maximum the sum would overflow, so AddToTotal throws a Failure numbered
  // err::kOverflow and leaves the total as it was, which is checked after the catch.
  total = std::numeric_limits<int32_t>::max();
  try {
    AddToTotal(total, 1);
    // Reached only if no Failure was thrown.
    ADD_FAILURE() << "no overflow";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::kOverflow);
  }
  EXPECT_EQ(total, std::numeric_limits<int32_t>::max());

  // The same function works on int16_t. 32766 + 1 fits, 32767 + 1 throws, and -32768 - 1 throws at
  // the lower bound; each failure leaves the value unchanged.
  int16_t small = 32766;
  AddToTotal(small, 1);
  EXPECT_EQ(small, 32767);
  EXPECT_THROW(AddToTotal(small, 1), Failure);
  EXPECT_EQ(small, 32767);
  small = -32768;
  EXPECT_THROW(AddToTotal(small, -1), Failure);
  EXPECT_EQ(small, -32768);
}

TEST(FileVersionUtils, VersionTexts) {
  // The three version numbers joined by dots, e.g. 1.2.3 for major 1, minor 2 and revision 3; each
  // text puts only a fixed word before them.
  const std::string numbers =
      std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
  EXPECT_EQ(VersionText(), "Versão " + numbers);
  EXPECT_EQ(BuildText(), "Build " + numbers);
}

TEST(FileVersionUtils, MediaGeneratorVersion) {
  // Without the generator in the program folder (nor on the search path)
  // the answer is the description of the failure to load it.
  {
    // The fake environment points the program folder elsewhere, so the generator library cannot be
    // loaded; the answer must name the library, and no prompt may be shown.
    testing::FakeEnvironment env;
    const std::string text = MediaGeneratorVersion();
    EXPECT_NE(text.find("libForvask.so"), std::string::npos) << text;
    EXPECT_TRUE(env.prompts.shown.empty());
  }
  const std::string built = testing::BuiltProgramFolder();
  // The rest needs a built generator library; without one the test is skipped rather than failed.
  if (!IsRegularFile(built + "/libForvask.so")) GTEST_SKIP() << "no generator built";
  const std::string saved = ProgramFolder();
  SetProgramFolder(built);
  const std::string text = MediaGeneratorVersion();
  // The folder is restored before any expectation is checked, so later tests see the saved one.
  SetProgramFolder(saved);
  EXPECT_FALSE(text.empty());
  // A loaded generator gives a version text that neither names the library file nor starts or ends
  // with a blank.
  EXPECT_EQ(text.find("libForvask.so"), std::string::npos) << text;
  EXPECT_NE(text.front(), ' ');
  EXPECT_NE(text.back(), ' ');
}

// A path's folder and name, as the program's own files and the watch's
// moved files are placed beside the path they come from.
TEST(FileVersionUtils, FolderAndNameOfAPath) {
  // Splitting keeps a root slash as the folder and gives "." for a bare name. For a trailing slash
  // it drops the slash from the folder and gives an empty name.
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/home/ana/dados.txt", "/home/ana", "dados.txt"},
      {"/dados.txt", "/", "dados.txt"},
      {"dados.txt", ".", "dados.txt"},
      {"pasta/dados.txt", "pasta", "dados.txt"},
      {"/home/ana/", "/home/ana", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace tessivar
