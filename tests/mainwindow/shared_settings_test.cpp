// The settings file shared with other programs: another program holding its
// lock, changing it during the session, or having written it with a
// byte-order mark or in another encoding.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "foundation/ini_files.h"
#include "mainwindow/startup_shutdown.h"
#include "test_support.h"

namespace tessivar::mainwindow {
namespace {

using testing::FakeEnvironment;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

const std::string kConfig =
    "[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum = 500\r\n[LISTAR]\r\nOpcao = TUDO\r\n[UF CONTRIB]\r\nValue = RS\r\n"
    "[TIPO VALIDACAO]\r\nValue = 1\r\n";

// Another process holding an exclusive flock on `path` (a folder, or a file
// it creates) until destroyed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(done_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done_[1]);
      int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      char wait;
      if (::read(done_[0], &wait, 1) < 0) ::_exit(1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done_[0]);
    char c = 0;
    held_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    ::close(done_[1]);
    ::waitpid(pid_, nullptr, 0);
  }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int done_[2] = {-1, -1};
  bool held_ = false;
};

// Another program holding the settings' lock delays "Fechar" about 2 s in
// all, however many settings were changed, and is named in the one message;
// a lock on the program folder, which any user who can read it can take, is
// not the settings' lock and delays nothing.
TEST(SharedSettings, AnotherProgramHoldingTheLockDelaysTheCloseBoundedly) {
  struct Case {
    const char* name;
    bool onFolder;
  };
  for (const Case& c : {Case{"the program folder locked", true}, Case{"the settings' lock held", false}}) {
    SCOPED_TRACE(c.name);
    FakeEnvironment env;
    env.prompts.answerDefault = true;
    const std::string config = env.folder() + "/Config.ini";
    WriteFileBytes(config, kConfig);
    StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
    ASSERT_TRUE(env.prompts.shown.empty());
    LockHolder holder(c.onFolder ? env.folder() : IniLockFilePath(config));
    ASSERT_TRUE(holder.Held());
    ShutdownState state{s.settings, {}, {}, s.files};
    state.settings.limitText = "1200";
    state.settings.fileMode = false;
    // The wait's clock moves only by its own pauses: what it waited is
    // told whatever the machine's load.
    std::chrono::steady_clock::time_point clock{};
    SetIniLockClockForTests({[&] { return clock; }, [&](std::chrono::milliseconds pause) { clock += pause; }});
    SaveAtShutdown(state);
    SetIniLockClockForTests({});
    const auto took = clock - std::chrono::steady_clock::time_point{};
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    if (c.onFolder) {
      EXPECT_TRUE(env.prompts.shown.empty());
      EXPECT_NE(ReadFileBytes(config).find("Num=1200"), std::string::npos);
    } else {
      EXPECT_GE(took, std::chrono::milliseconds(1500)) << "waited for the holder";
      ASSERT_EQ(env.prompts.shown.size(), 1u);
      EXPECT_EQ(env.prompts.shown[0].text, SettingsHeldText(config));
      EXPECT_NE(env.prompts.shown[0].text.find("outro programa"), std::string::npos);
      EXPECT_EQ(ReadFileBytes(config), kConfig);
    }
  }
}

// The lock file is made without following a link: a link at its name
// creates nothing where it points, and the settings are saved.
TEST(SharedSettings, ALinkAtTheLocksNameIsNotFollowed) {
  FakeEnvironment env;
  testing::TempDir elsewhere;
  const std::string config = env.folder() + "/Config.ini";
  WriteFileBytes(config, kConfig);
  StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
  ASSERT_EQ(::symlink(elsewhere.File("trava").c_str(), IniLockFilePath(config).c_str()), 0);
  ShutdownState state{s.settings, {}, {}, s.files};
  state.settings.limitText = "1200";
  SaveAtShutdown(state);
  EXPECT_NE(ReadFileBytes(config).find("Num=1200"), std::string::npos);
  EXPECT_TRUE(testing::FolderNames(elsewhere.path()).empty());
  EXPECT_TRUE(env.prompts.shown.empty());
}

// A setting the user left alone keeps what another program wrote during
// the session; the one the user changed is written.
TEST(SharedSettings, CloseWritesOnlyWhatTheUserChanged) {
  FakeEnvironment env;
  const std::string config = env.folder() + "/Config.ini";
  WriteFileBytes(config, kConfig);
  StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
  std::string theirs = kConfig;
  theirs.replace(theirs.find("Num = 500"), 9, "Num = 777");
  theirs.replace(theirs.find("FilePath = "), 11, "FilePath = /deles/hov.exe");
  WriteFileBytes(config, theirs);
  ShutdownState state{s.settings, {}, {}, s.files};
  state.settings.listOption = ListOption::Erros;  // all the critique tab shows
  state.settings.fileMode = false;
  SaveAtShutdown(state);
  std::string expected = theirs;
  expected.replace(expected.find("Value = 1"), 9, "Value=0");
  EXPECT_EQ(ReadFileBytes(config), expected);
  EXPECT_TRUE(env.prompts.shown.empty());
}

// A UTF-8 byte-order mark is read past and kept; a file in UTF-16 is left
// byte for byte as it is, said once at start, and the program starts with
// the defaults.
TEST(SharedSettings, ASettingsFileInAnotherShapeIsReadOrLeftAsItIs) {
  {
    SCOPED_TRACE("UTF-8 with a byte-order mark");
    FakeEnvironment env;
    const std::string config = env.folder() + "/Config.ini";
    const std::string marked = "\xEF\xBB\xBF" + kConfig;
    WriteFileBytes(config, marked);
    StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
    EXPECT_EQ(s.settings.limitText, "500");
    EXPECT_TRUE(s.settings.fileMode);
    EXPECT_EQ(ReadFileBytes(config), marked) << "nothing added";
    ShutdownState state{s.settings, {}, {}, s.files};
    state.settings.listOption = ListOption::Erros;
    state.settings.limitText = "600";
    state.settings.hovPath = env.folder() + "/Hov.exe";
    WriteFileBytes(state.settings.hovPath, "");
    SaveAtShutdown(state);
    std::string expected = marked;
    expected.replace(expected.find("FilePath = "), 11, "FilePath=" + state.settings.hovPath);
    expected.replace(expected.find("Num = 500"), 9, "Num=600");
    EXPECT_EQ(ReadFileBytes(config), expected);
    EXPECT_TRUE(env.prompts.shown.empty());
  }
  {
    SCOPED_TRACE("UTF-16");
    FakeEnvironment env;
    env.prompts.answerDefault = true;
    const std::string config = env.folder() + "/Config.ini";
    std::string wide = "\xFF\xFE";
    for (char ch : kConfig) wide += std::string{ch, '\0'};
    WriteFileBytes(config, wide);
    StartupState s = LoadStartupState({env.folder() + "/no/Hov.exe"});
    ASSERT_EQ(env.prompts.shown.size(), 1u);
    EXPECT_EQ(env.prompts.shown[0].text, OtherEncodingText(config));
    EXPECT_EQ(s.settings, (Settings{"", "3000", ListOption::Tudo, false}));
    ShutdownState state{s.settings, {}, {}, s.files};
    state.settings.limitText = "600";
    state.settings.fileMode = true;
    SaveAtShutdown(state);
    EXPECT_EQ(env.prompts.shown.size(), 1u) << "said once";
    EXPECT_EQ(ReadFileBytes(config), wide);
  }
}

}  // namespace
}  // namespace tessivar::mainwindow
