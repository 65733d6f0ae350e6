// When a file's stamp tells a later change and when only its bytes do, and
// who still has a file open for writing.
#include "foundation/file_changes.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "foundation/unique_descriptor.h"
#include "held_open.h"
#include "test_support.h"

namespace tessivar {
namespace {

using testing::HeldOpenElsewhere;
using testing::TempDir;
using testing::WriteFileBytes;

// A stamp tells later changes only when the look comes at least two full seconds after the
// modification time. For example, 100.3 s looked at 102.3 s gives true, while one nanosecond
// earlier gives false. A time ahead of the clock also gives false.
TEST(StampTellsLaterChanges, OnlyATimeWellBeforeTheLookTellsEveryLaterWrite) {
  struct Case {
    const char* name;
    int64_t seconds, nanoseconds;  // the modification time
    timespec lookedAt;
    bool tells;
  };
  const Case cases[] = {
      {"same second, whole-second times", 100, 0, {100, 500'000'000}, false},
      {"next second, even-second times", 100, 0, {101, 999'999'999}, false},
      {"two seconds on", 100, 0, {102, 0}, true},
      {"just under two seconds", 100, 300'000'000, {102, 299'999'999}, false},
      {"two seconds to the nanosecond", 100, 300'000'000, {102, 300'000'000}, true},
      {"an hour before", 100, 0, {3700, 0}, true},
      {"ahead of the clock", 200, 0, {100, 0}, false},
  };
  for (const Case& c : cases) {
    OwnFileStamp stamp;
    stamp.seconds = c.seconds;
    stamp.nanoseconds = c.nanoseconds;
    EXPECT_EQ(StampTellsLaterChanges(stamp, c.lookedAt), c.tells) << c.name;
  }

  // A file written just now, then one written an hour ago.
  TempDir dir;
  const std::string path = dir.File("a.txt");
  WriteFileBytes(path, "dados");
  // The moment is taken after the write, so the fresh file's stamp is too recent to tell anything.
  timespec at = StampMoment();
  std::optional<OwnFileStamp> stamp = FileStampAt(path);
  ASSERT_TRUE(stamp);
  EXPECT_FALSE(StampTellsLaterChanges(*stamp, at));
  // UTIME_OMIT keeps the access time, and the modification time is set an hour before the look,
  // which passes the two-second rule.
  const timespec hourAgo[2] = {{0, UTIME_OMIT}, {at.tv_sec - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), hourAgo, 0), 0);
  at = StampMoment();
  stamp = FileStampAt(path);
  EXPECT_TRUE(StampTellsLaterChanges(*stamp, at));

  // Tests decide in its place.
  SetStampTellsHook([](const OwnFileStamp&) { return false; });
  EXPECT_FALSE(StampTellsLaterChanges(*stamp, at));
  SetStampTellsHook({});
  EXPECT_TRUE(StampTellsLaterChanges(*stamp, at));
  // A missing file has no stamp.
  EXPECT_FALSE(FileStampAt(dir.File("none.txt")));
}

// The content runs through the alphabet, so a change at any position differs from its neighbours.
// Position 150,000 lies between 131,072 and 196,608, which is the third block of 65,536 bytes.
TEST(FileHoldsBytes, EveryByteAndTheSizeCount) {
  std::string bytes(200'000, 'a');
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + k % 26);
  std::string late = bytes;
  late[150'000] = '#';  // in the third block read
  struct Case {
    const char* name;
    std::optional<std::string> onDisk;  // none: no file
    std::string held;
    bool same;
  };
  const Case cases[] = {
      {"same", bytes, bytes, true},
      {"one byte late in the file", late, bytes, false},
      {"longer", bytes + "x", bytes, false},
      {"shorter", bytes.substr(1), bytes, false},
      {"a whole number of blocks, longer", bytes.substr(0, 65536 * 2) + "x", bytes.substr(0, 65536 * 2), false},
      {"a whole number of blocks", bytes.substr(0, 65536 * 2), bytes.substr(0, 65536 * 2), true},
      {"empty", std::string(), std::string(), true},
      {"missing", std::nullopt, std::string(), false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // One path is reused for every case and unlinked first, so the missing case truly has no file.
    const std::string path = dir.File("f");
    ::unlink(path.c_str());
    if (c.onDisk) WriteFileBytes(path, *c.onDisk);
    EXPECT_EQ(FileHoldsBytes(path, c.held), c.same) << c.name;
  }
  // A directory never counts as holding bytes, not even an empty string.
  EXPECT_FALSE(FileHoldsBytes(dir.path(), ""));
}

// Who has the file open, and how: this process or another one.
struct Holder {
  const char* name;
  bool child;
  int flags;  // -1: nobody
  bool writing;
};
// Child rows open the file from another process; the others open it here. A flags value of -1
// leaves the file unopened.
const Holder kHolders[] = {
    {"nobody", false, -1, false},
    {"this process, reading", false, O_RDONLY, false},
    {"this process, writing", false, O_WRONLY, true},
    {"this process, reading and writing", false, O_RDWR, true},
    {"another process, reading", true, O_RDONLY, false},
    {"another process, appending", true, O_WRONLY | O_APPEND, true},
};

// Both checks must agree with the holder's write access and must turn false once every descriptor
// is closed.
TEST(OpenForWriting, AnyProcessWithWriteAccessHoldsTheFile) {
  TempDir dir;
  const std::string path = dir.File("a.txt");
  WriteFileBytes(path, "dados");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  for (const Holder& h : kHolders) {
    SCOPED_TRACE(h.name);
    UniqueDescriptor mine;
    std::optional<HeldOpenElsewhere> other;
    if (h.flags >= 0 && h.child) {
      other.emplace(path, h.flags);
      ASSERT_TRUE(other->Held());
    } else if (h.flags >= 0) {
      mine.Reset(::open(path.c_str(), h.flags | O_CLOEXEC));
      ASSERT_GE(mine.get(), 0);
    }
    EXPECT_EQ(OpenForWriting(path), h.writing);
    // The /proc check finds the file by device and inode taken from the earlier stat.
    EXPECT_EQ(OpenForWritingUnderProc(st.st_dev, st.st_ino), h.writing);
    mine.Close();
    other.reset();
    EXPECT_FALSE(OpenForWriting(path));
    EXPECT_FALSE(OpenForWritingUnderProc(st.st_dev, st.st_ino));
  }
  EXPECT_FALSE(OpenForWriting(dir.File("none.txt")));
}

// A file of another user takes no lease from a process without the right
// to take any: the processes' descriptors tell.
TEST(OpenForWriting, WhereNoLeaseCanBeTakenTheDescriptorsTell) {
  // Changing the file's owner needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  TempDir dir;
  const std::string path = dir.File("a.txt");
  WriteFileBytes(path, "dados");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  // The right to take leases on any file is dropped from this thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2]{};
  ASSERT_EQ(::syscall(SYS_capget, &header, saved), 0);
  __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
  lowered[0].effective &= ~(1u << CAP_LEASE);
  ASSERT_EQ(::syscall(SYS_capset, &header, lowered), 0);
  {
    const UniqueDescriptor probe(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // If a read lease is still granted, nothing is tested, because only a refused lease forces the
    // check to read the descriptors.
    const bool refused = ::fcntl(probe.get(), F_SETLEASE, F_RDLCK) != 0 && errno == EACCES;
    if (!refused) {
      ::syscall(SYS_capset, &header, saved);
      GTEST_SKIP() << "a lease is taken all the same here";
    }
  }
  for (const Holder& h : kHolders) {
    // Rows where this process holds the file are skipped; only nobody and the child holders
    // remain.
    if (!h.child && h.flags >= 0) continue;
    SCOPED_TRACE(h.name);
    std::optional<HeldOpenElsewhere> other;
    if (h.flags >= 0) {
      other.emplace(path, h.flags);
      ASSERT_TRUE(other->Held());
    }
    EXPECT_EQ(OpenForWriting(path), h.writing);
  }
  ::syscall(SYS_capset, &header, saved);
}

}  // namespace
}  // namespace tessivar
