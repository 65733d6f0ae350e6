#include "mainwindow/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

namespace tessivar::mainwindow {
namespace {

using testing::TempDir;

// Lock files go to a runtime folder of the test's own.
class SingleInstance : public ::testing::Test {
 protected:
  TempDir runtime_, programA_, programB_;
  testing::ScopedEnvironmentVariable runtimeVariable_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
};

TEST_F(SingleInstance, OneHolderPerProgramFolder) {
  const std::string lockFile = SingleInstanceLock::LockFilePath(programA_.path());
  EXPECT_EQ(lockFile.rfind(runtime_.path() + "/tessivar-", 0), 0u) << lockFile;
  EXPECT_EQ(SingleInstanceLock::LockFilePath(programA_.path() + "/."), lockFile) << "the canonical folder names it";
  {
    SingleInstanceLock first(programA_.path());
    EXPECT_FALSE(first.AnotherInstanceRunning());
    SingleInstanceLock second(programA_.path() + "/");
    EXPECT_TRUE(second.AnotherInstanceRunning());
    SingleInstanceLock other(programB_.path());
    EXPECT_FALSE(other.AnotherInstanceRunning());
  }
  SingleInstanceLock afterwards(programA_.path());
  EXPECT_FALSE(afterwards.AnotherInstanceRunning());
}

TEST_F(SingleInstance, AFileLeftByAnEndedRunDoesNotBlock) {
  testing::WriteFileBytes(SingleInstanceLock::LockFilePath(programA_.path()), "left over");
  SingleInstanceLock lock(programA_.path());
  EXPECT_FALSE(lock.AnotherInstanceRunning());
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
