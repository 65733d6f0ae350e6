#include "services.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>

#include "io/full_io.h"

namespace tessivar {

bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A pipe closed on exec tells the parent whether the exec succeeded; the
  // intermediate child exits at once so the program is never left a zombie.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 127 : 0);
    ::execvp(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = ::write(fds[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(fds[1]);
  // The child writes errno here only when it could not start the program.
  int err = 0;
  const ssize_t got = ReadFull(fds[0], &err, sizeof err);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Without a window system a prompt goes to the standard error stream and is
// answered with its first button.
class ConsolePrompts final : public PromptService {
 public:
  PromptAnswer Ask(PromptIcon, const std::string& title, const std::string& text,
                   PromptButtons buttons) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    switch (buttons) {
      case PromptButtons::Ok: return PromptAnswer::Ok;
      case PromptButtons::YesNo:
      case PromptButtons::YesNoCancel: return PromptAnswer::Yes;
    }
    return PromptAnswer::Ok;
  }
};

class SystemClock final : public ClockService {
 public:
  LocalDateTime Now() override {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalDateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return d;
  }
  void Randomize() override {
    engine_.seed(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
  double Random() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  void SleepMilliseconds(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  std::mt19937_64 engine_{std::random_device{}()};
};

class NoEventLoop final : public YieldService {
 public:
  bool InputPending() override { return false; }
  void Yield() override {}
};

class ExitProgram final : public ProgramEndService {
 public:
  [[noreturn]] void End(int exitCode) override {
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
};

// Without a window system no dialog can be shown: every choice is a cancel.
class NoDialogs final : public FileDialogService {
 public:
  std::string ChooseFolder(const std::string&) override { return ""; }
  std::string ChooseFileToOpen(const std::string&, const std::vector<FileFilter>&, const std::string&) override {
    return "";
  }
  std::string ChooseFileToSave(const std::string&, const std::vector<FileFilter>&) override { return ""; }
};

// Starts programs with fork and exec, never through a shell.
class ForkExecProcesses final : public ProcessService {
 public:
  bool Start(const std::string& program, const std::vector<std::string>& arguments) override {
    return SpawnDetached(program, arguments);
  }
  bool OpenWithDesktop(const std::string& path) override { return SpawnDetached("xdg-open", {path}); }
};

Services& Installed() {
  static ConsolePrompts prompts;
  static SystemClock clock;
  static NoEventLoop yield;
  static StoredProgress progress;
  static ExitProgram programEnd;
  static NoDialogs dialogs;
  static ForkExecProcesses processes;
  static Services services{&prompts, &clock, &yield, &progress, &programEnd, &dialogs, &processes};
  return services;
}

}  // namespace

Services& CurrentServices() { return Installed(); }

ScopedServices::ScopedServices(const Services& replacement) : saved_(Installed()) {
  Services& s = Installed();
  if (replacement.prompts) s.prompts = replacement.prompts;
  if (replacement.clock) s.clock = replacement.clock;
  if (replacement.yield) s.yield = replacement.yield;
  if (replacement.mainProgress) s.mainProgress = replacement.mainProgress;
  if (replacement.programEnd) s.programEnd = replacement.programEnd;
  if (replacement.fileDialogs) s.fileDialogs = replacement.fileDialogs;
  if (replacement.processes) s.processes = replacement.processes;
}

ScopedServices::~ScopedServices() { Installed() = saved_; }

}  // namespace tessivar
