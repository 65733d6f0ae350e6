#include "mainwindow/single_instance.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace tessivar::mainwindow {
namespace {

using testing::FolderNames;
using testing::ScopedEnvironmentVariable;
using testing::TempDir;

// Every folder the lock may use is one of the test's own: the runtime
// folder, the temporary folder and the home folder.
class SingleInstance : public ::testing::Test {
 protected:
  TempDir runtime_, temp_, home_, programA_, programB_;
  void SetUp() override { SingleInstanceLock::SetLockFoldersForTests(runtime_.path(), temp_.path(), home_.path()); }
  void TearDown() override { SingleInstanceLock::ClearLockFoldersForTests(); }
  const std::string tempFallback_ = temp_.File("tessivar-" + std::to_string(::geteuid()));
  const std::string homeFallback_ = home_.path() + "/.cache/tessivar";
};

// An instance in another process: it takes the lock of a program folder,
// after `prepare` has set its environment, and keeps it until Release.
class HolderProcess {
 public:
  HolderProcess(const std::string& programFolder, const std::function<void()>& prepare = {}) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      if (prepare) prepare();
      char answer;
      {
        SingleInstanceLock held(programFolder);
        answer = held.Held() ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
        if (::read(done[0], &answer, 1) < 0) ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char answer = 0;
    held_ = child_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  ~HolderProcess() { Release(); }
  // The holder has the lock.
  bool Held() const { return held_; }
  // Lets the holder end as a program does, leaving nothing; its exit status.
  int Release() {
    if (child_ <= 0) return -1;
    if (::write(done_, "x", 1) != 1) ::kill(child_, SIGKILL);
    ::close(done_);
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return status;
  }

 private:
  pid_t child_ = -1;
  int done_ = -1;
  bool held_ = false;
};

TEST_F(SingleInstance, OneHolderPerProgramFolder) {
  const std::vector<std::string> lockFiles = SingleInstanceLock::LockFilePaths(programA_.path());
  ASSERT_EQ(lockFiles.size(), 3u);
  EXPECT_EQ(lockFiles[0].rfind(runtime_.path() + "/tessivar-", 0), 0u) << lockFiles[0];
  EXPECT_EQ(SingleInstanceLock::LockFilePaths(programA_.path() + "/."), lockFiles) << "the canonical folder names it";
  {
    SingleInstanceLock first(programA_.path());
    EXPECT_FALSE(first.AnotherInstanceRunning());
    EXPECT_TRUE(first.Held());
    SingleInstanceLock second(programA_.path() + "/");
    EXPECT_TRUE(second.AnotherInstanceRunning());
    SingleInstanceLock other(programB_.path());
    EXPECT_FALSE(other.AnotherInstanceRunning());
  }
  SingleInstanceLock afterwards(programA_.path());
  EXPECT_FALSE(afterwards.AnotherInstanceRunning());
}

TEST_F(SingleInstance, AFileLeftByAnEndedRunDoesNotBlock) {
  for (const std::string& lockFile : SingleInstanceLock::LockFilePaths(programA_.path()))
    testing::WriteFileBytes(lockFile, "left over");
  SingleInstanceLock lock(programA_.path());
  EXPECT_FALSE(lock.AnotherInstanceRunning());
  EXPECT_TRUE(lock.Held());
}

// Whatever stands at the lock's name in the private folder (only this user
// can have put it there) is replaced by a lock file, never obeyed or
// followed: a FIFO there once let two instances run.
TEST_F(SingleInstance, AFifoOrLinkAtTheLockNameDoesNotTurnTheLockOff) {
  const std::string notes = runtime_.File("notes.txt");
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "link");
    const std::string lockFile = SingleInstanceLock::LockFilePaths(programA_.path()).front();
    if (fifo) {
      ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
    } else {
      testing::WriteFileBytes(notes, "notes");
      ASSERT_EQ(::symlink(notes.c_str(), lockFile.c_str()), 0);
    }
    SingleInstanceLock first(programA_.path());
    SingleInstanceLock second(programA_.path());
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(second.AnotherInstanceRunning());
    if (!fifo) {
      EXPECT_EQ(testing::ReadFileBytes(notes), "notes");
    }
  }
}

// The lock lives only in folders that nobody else can write: the runtime
// folder when it is the user's own, no link and closed to others, and
// folders of the user's own with mode 0700 (made when missing); a folder
// that fails those checks is passed over, never used.
TEST_F(SingleInstance, TheLockLivesInAPrivateFolderOnly) {
  enum class Spoil { None, OpenToOthers, Link };
  struct Case {
    const char* name;
    bool runtimeSet;
    Spoil runtime, temp, home;
    std::vector<int> used;  // 0 runtime, 1 temporary folder, 2 home
  };
  const Case cases[] = {
      {"runtime folder", true, Spoil::None, Spoil::None, Spoil::None, {0, 1, 2}},
      {"no runtime folder", false, Spoil::None, Spoil::None, Spoil::None, {1, 2}},
      {"runtime folder open to others", true, Spoil::OpenToOthers, Spoil::None, Spoil::None, {1, 2}},
      {"runtime folder a link", true, Spoil::Link, Spoil::None, Spoil::None, {1, 2}},
      {"temporary one open to others", false, Spoil::None, Spoil::OpenToOthers, Spoil::None, {2}},
      {"temporary one a link", false, Spoil::None, Spoil::Link, Spoil::None, {2}},
      {"home one a link", true, Spoil::None, Spoil::None, Spoil::Link, {0, 1}},
      {"none serves", false, Spoil::None, Spoil::OpenToOthers, Spoil::Link, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    const std::string runtime = scratch.File("run");
    const std::string folders[] = {runtime, tempFallback_, homeFallback_};
    ::mkdir((home_.path() + "/.cache").c_str(), 0700);
    const Spoil spoils[] = {c.runtime, c.temp, c.home};
    for (int i = 0; i < 3; ++i) {
      if (spoils[i] == Spoil::OpenToOthers) {
        ASSERT_EQ(::mkdir(folders[i].c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folders[i].c_str(), 0777), 0);
      } else if (spoils[i] == Spoil::Link) {
        const std::string real = scratch.File("real" + std::to_string(i));
        ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
        ASSERT_EQ(::symlink(real.c_str(), folders[i].c_str()), 0);
      } else if (i == 0) {
        ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
      }
    }
    SingleInstanceLock::SetLockFoldersForTests(c.runtimeSet ? runtime : scratch.File("none"), temp_.path(),
                                               home_.path());

    std::vector<std::string> used;
    for (int i : c.used) used.push_back(folders[i]);
    EXPECT_EQ(SingleInstanceLock::LockFolders(), used);
    {
      SingleInstanceLock first(programA_.path());
      SingleInstanceLock second(programA_.path());
      EXPECT_EQ(first.Held(), !used.empty());
      EXPECT_EQ(second.AnotherInstanceRunning(), !used.empty());
      for (const std::string& folder : used) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(FolderNames(folder).size(), 1u) << "the lock file in " << folder;
      }
    }
    // Removed at a clean exit; nothing was put in a folder passed over.
    for (int i = 0; i < 3; ++i) {
      struct stat st {};
      if (::stat(folders[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        EXPECT_TRUE(FolderNames(folders[i]).empty()) << folders[i];
      }
    }
    for (const std::string& folder : {tempFallback_, homeFallback_}) {
      ::chmod(folder.c_str(), 0700);
      std::filesystem::remove_all(folder);
    }
  }
}

// The holder removes its file as it leaves. An instance that opened that
// file just before must not hold a lock on a file no longer at the name
// while a third one locks the new file there.
TEST_F(SingleInstance, NoSecondInstanceSlipsInWhileTheHolderLeaves) {
  auto holder = std::make_unique<SingleInstanceLock>(programA_.path());
  ASSERT_TRUE(holder->Held());
  int hooks = 0;
  SingleInstanceLock::SetBeforeLockHook([&] {
    if (hooks++ == 0) holder.reset();  // the holder leaves between our open and our lock
  });
  SingleInstanceLock starting(programA_.path());
  SingleInstanceLock::SetBeforeLockHook(nullptr);
  EXPECT_GE(hooks, 2) << "started over on the file now at the name";
  EXPECT_TRUE(starting.Held());
  SingleInstanceLock third(programA_.path());
  EXPECT_TRUE(third.AnotherInstanceRunning());
  EXPECT_FALSE(third.Held());
}

TEST_F(SingleInstance, AKilledHolderReleasesTheLock) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstanceLock held(programA_.path());
    char c = held.AnotherInstanceRunning() ? 'n' : 'y';
    if (::write(ready[1], &c, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(c, 'y');
  {
    SingleInstanceLock whileHeld(programA_.path());
    EXPECT_TRUE(whileHeld.AnotherInstanceRunning());
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  SingleInstanceLock afterKill(programA_.path());
  EXPECT_FALSE(afterKill.AnotherInstanceRunning());
  EXPECT_TRUE(afterKill.Held());
}

// Two starts on one program folder, each in its own environment (a
// runtime folder or none, other temporary and home folders): the second
// finds the first, which holds the lock in another process. The user's own
// folders serve here, as for the real program.
TEST_F(SingleInstance, TheEnvironmentDoesNotDecideTheLock) {
  SingleInstanceLock::ClearLockFoldersForTests();
  struct Case {
    const char* name;
    bool holderHasRuntime, starterHasRuntime;
  };
  const Case cases[] = {{"holder without a runtime folder", false, true},
                        {"starter without a runtime folder", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir runtime, temp, home;
    ::chmod(runtime.path().c_str(), 0700);
    auto environment = [&](bool withRuntime) {
      if (withRuntime)
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
      else
        ::unsetenv("XDG_RUNTIME_DIR");
    };
    HolderProcess holder(programA_.path(), [&] {
      environment(c.holderHasRuntime);
      ::setenv("TMPDIR", temp.path().c_str(), 1);
      ::setenv("HOME", home.path().c_str(), 1);
    });
    EXPECT_TRUE(holder.Held());
    {
      std::optional<ScopedEnvironmentVariable> runtimeVariable;
      runtimeVariable.emplace("XDG_RUNTIME_DIR", c.starterHasRuntime ? runtime.path().c_str() : nullptr);
      SingleInstanceLock starting(programA_.path());
      EXPECT_TRUE(starting.AnotherInstanceRunning());
    }
    EXPECT_EQ(holder.Release(), 0);
    EXPECT_TRUE(FolderNames(runtime.path()).empty()) << "nothing of the lock in the environment's folder";
  }
}

// A holder started before the runtime folder existed (before the session
// made it) is found by a start that now has one.
TEST_F(SingleInstance, ARuntimeFolderMadeAfterTheHolderStartedDoesNotLetASecondRun) {
  const std::string runtime = runtime_.File("run");
  SingleInstanceLock::SetLockFoldersForTests(runtime, temp_.path(), home_.path());
  HolderProcess holder(programA_.path());
  ASSERT_TRUE(holder.Held());
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  {
    SingleInstanceLock starting(programA_.path());
    EXPECT_TRUE(starting.AnotherInstanceRunning());
    EXPECT_FALSE(starting.Held());
  }
  EXPECT_EQ(holder.Release(), 0);
  for (const std::string& folder : {runtime, tempFallback_, homeFallback_}) {
    EXPECT_TRUE(FolderNames(folder).empty()) << folder;
  }
  SingleInstanceLock afterwards(programA_.path());
  EXPECT_TRUE(afterwards.Held());
}

// A home folder shared by two machines: the same user on another machine,
// with the same program folder path, is not kept from running there. The
// other machine is a child with a host name of its own.
TEST_F(SingleInstance, AnotherMachineSharingTheHomeFolderRunsToo) {
  SingleInstanceLock held(programA_.path());
  ASSERT_TRUE(held.Held());
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c = 's';  // no host name of its own to be had here
    if (::unshare(CLONE_NEWUTS) == 0 && ::sethostname("outra-maquina", 13) == 0) {
      SingleInstanceLock there(programA_.path());
      c = there.AnotherInstanceRunning() ? 'n' : 'y';
    }
    ::_exit(::write(answer[1], &c, 1) == 1 ? 0 : 1);
  }
  ::close(answer[1]);
  char c = 0;
  ASSERT_EQ(::read(answer[0], &c, 1), 1);
  ::close(answer[0]);
  ::waitpid(child, nullptr, 0);
  if (c == 's') GTEST_SKIP() << "no host name of its own for a child here";
  EXPECT_EQ(c, 'y');
}

TEST_F(SingleInstance, AReadOnlyProgramFolderStillLocks) {
  ::chmod(programA_.path().c_str(), 0555);
  SingleInstanceLock first(programA_.path());
  SingleInstanceLock second(programA_.path());
  EXPECT_FALSE(first.AnotherInstanceRunning());
  EXPECT_TRUE(second.AnotherInstanceRunning());
  ::chmod(programA_.path().c_str(), 0755);
}

}  // namespace
}  // namespace tessivar::mainwindow
