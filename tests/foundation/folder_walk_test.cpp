/*
 * Tests WalkFolder. It calls the visitor once for each entry of a folder except "." and "..", and
 * stops as soon as the visitor returns false. Through opened and error it reports whether the
 * folder could be read and, if not, why. It also closes the folder when the visitor throws. Walk
 * collects what each entry says of itself, so a whole folder can be compared against one expected
 * map.
 */
#include "foundation/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <stdexcept>
#include <string>

#include "test_support.h"

namespace tessivar {
namespace {

using testing::FolderNames;
using testing::TempDir;
using testing::WriteFileBytes;

struct Seen {
  bool regular;   // a regular file, or a link to one
  mode_t itself;  // the entry's own type, a link not followed; 0 when gone
  bool operator==(const Seen&) const = default;
};

// A name seen twice fails the test, because emplace then leaves the map unchanged and returns
// false. A walk that could not open the folder, or ended with an error, also fails.
std::map<std::string, Seen> Walk(const std::string& folder) {
  std::map<std::string, Seen> seen;
  const FolderWalk walk = WalkFolder(folder, [&](const FolderEntry& e) {
    struct stat st {};
    const mode_t itself = e.StatItself(st) ? (st.st_mode & S_IFMT) : 0;
    EXPECT_TRUE(seen.emplace(std::string(e.Name()), Seen{e.IsRegularFile(), itself}).second) << e.Name();
    return true;
  });
  EXPECT_TRUE(walk.opened);
  EXPECT_EQ(walk.error, 0);
  return seen;
}

TEST(FolderWalk, MeetsEveryEntryOnceAndTellsWhatItIs) {
  TempDir dir;
  WriteFileBytes(dir.File("file.txt"), "x");
  WriteFileBytes(dir.File(".hidden"), "x");
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  // Links to a file, to a folder and to nothing: only the first counts as a regular file, while
  // all three are links by their own type.
  ASSERT_EQ(::symlink("file.txt", dir.File("to-file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", dir.File("to-sub").c_str()), 0);
  ASSERT_EQ(::symlink("missing", dir.File("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);

  const std::map<std::string, Seen> expected = {
      {"file.txt", {true, S_IFREG}}, {".hidden", {true, S_IFREG}}, {"sub", {false, S_IFDIR}},
      {"to-file", {true, S_IFLNK}},  {"to-sub", {false, S_IFLNK}}, {"dangling", {false, S_IFLNK}},
      {"pipe", {false, S_IFIFO}},
  };
  EXPECT_EQ(Walk(dir.path()), expected);
  EXPECT_TRUE(Walk(dir.File("sub")).empty());  // "." and ".." are not entries
}

TEST(FolderWalk, StopsWhenAskedAndTellsWhyItCouldNotStart) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) WriteFileBytes(dir.File(name), "x");
  int visits = 0;
  // The visitor returns true on the first visit and false on the second, so two of the three
  // entries are visited.
  FolderWalk walk = WalkFolder(dir.path(), [&](const FolderEntry&) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
  EXPECT_TRUE(walk.opened);
  EXPECT_EQ(walk.error, 0);

  struct Case {
    std::string folder;
    int error;
  } cases[] = {{dir.File("missing"), ENOENT}, {dir.File("a"), ENOTDIR}, {dir.File("a/b"), ENOTDIR}};
  for (const Case& c : cases) {
    walk = WalkFolder(c.folder, [](const FolderEntry&) -> bool { throw std::logic_error("no entry expected"); });
    EXPECT_FALSE(walk.opened) << c.folder;
    EXPECT_EQ(walk.error, c.error) << c.folder;
  }
}

TEST(FolderWalk, AFailingVisitLeavesTheFolderClosed) {
  TempDir dir;
  WriteFileBytes(dir.File("a"), "x");
  // Counting the process's open descriptors before and after shows that the folder is closed when
  // the visitor's exception leaves WalkFolder.
  const size_t before = FolderNames("/proc/self/fd").size();
  EXPECT_THROW(WalkFolder(dir.path(), [](const FolderEntry&) -> bool { throw std::runtime_error("stop"); }),
               std::runtime_error);
  EXPECT_EQ(FolderNames("/proc/self/fd").size(), before);
}

}  // namespace
}  // namespace tessivar
