// Writing aside: a replaced file keeps its mode, a kill during the write
// leaves nothing in the folder, and a file another program writes meanwhile
// is kept, whatever the caller expected.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/file_access.h"
#include "foundation/own_files.h"
#include "io/full_io.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Both ways a file is written aside: unnamed until whole, and the named
// hidden file used where the file system has no unnamed files.
class WriteAside : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetUnnamedTemporaryFilesForTests(GetParam()); }
  void TearDown() override { SetUnnamedTemporaryFilesForTests(true); }
  TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Ways, WriteAside, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

// A rewritten file keeps the mode of the file it replaces, for the user's
// files and the program's own alike.
TEST_P(WriteAside, TheReplacedFileKeepsItsMode) {
  struct Writer {
    const char* name;
    std::function<bool(const std::string& path)> write;
  };
  const Writer writers[] = {
      {"user's file", [](const std::string& p) { return ReplaceFileContent(p, "new") == 0; }},
      {"program's own file",
       [](const std::string& p) { return ReplaceOwnFile(p, "new").outcome == OwnFileWrite::Written; }},
  };
  for (const Writer& w : writers) {
    for (unsigned mode : {0600u, 0640u, 0604u}) {
      SCOPED_TRACE(std::string(w.name) + " " + std::to_string(mode));
      const std::string path = dir.File("kept.txt");
      WriteFileBytes(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      ASSERT_TRUE(w.write(path));
      EXPECT_EQ(ReadFileBytes(path), "new");
      EXPECT_EQ(ModeOf(path), mode);
      EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"kept.txt"});
      ::unlink(path.c_str());
    }
  }
}

// A save killed while it writes: the old file stays as it was and, where
// the file system has unnamed files, nothing else is left in the folder.
TEST_P(WriteAside, AKillDuringTheWriteLeavesTheOldFile) {
  const std::string path = dir.File("data.txt");
  WriteFileBytes(path, "old contents");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplaceFileWith(path, [](int fd) {
      const std::string half(1 << 20, 'x');
      WriteFull(fd, half.data(), half.size());
      ::raise(SIGKILL);
      return 0;
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFileBytes(path), "old contents");
  if (GetParam()) {
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"data.txt"});
  } else {
    EXPECT_EQ(FolderNames(dir.path()).size(), 2u) << "the named way leaves its hidden file";
  }
}

// Another program writes the file between the write and the rename: its
// file stays, and the write says so, whatever the caller expected: a file
// that was there, the one read, or none at all.
TEST_P(WriteAside, AChangeMadeDuringTheWriteIsKeptWhateverWasExpected) {
  struct Case {
    const char* name;
    bool existed;
    bool expectRead;  // Exactly(what was read), else Anything()
  };
  const Case cases[] = {
      {"file there, anything expected", true, false},
      {"file there, the one read expected", true, true},
      {"no file, anything expected", false, false},
      {"no file, none expected", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("Config.ini");
    ::unlink(path.c_str());
    if (c.existed) WriteFileBytes(path, "ours");
    const OwnFileLook read = LookAtOwnFile(path);
    const OwnFileExpectation expected =
        c.expectRead ? OwnFileExpectation::Exactly(read.stamp) : OwnFileExpectation::Anything();
    SetOwnFileBeforeRenameHook([&] {
      // Written aside and renamed in, as a careful program does.
      WriteFileBytes(path + ".other", "theirs, longer");
      ASSERT_EQ(::rename((path + ".other").c_str(), path.c_str()), 0);
    });
    const OwnFileResult r = ReplaceOwnFile(path, "mine", expected);
    SetOwnFileBeforeRenameHook(nullptr);
    EXPECT_EQ(r.outcome, OwnFileWrite::Changed);
    EXPECT_EQ(ReadFileBytes(path), "theirs, longer");
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"Config.ini"});
  }
}

}  // namespace
}  // namespace tessivar
