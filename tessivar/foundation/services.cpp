/*
 * Supplies the default services for a run without a window system, and lets tests swap them.
 * Installed holds one static instance of each console or do-nothing implementation, plus a
 * Services table that points at them. CurrentServices hands out that table. ScopedServices copies
 * it, overwrites only the fields its replacement sets, and restores the copy when it is destroyed.
 * The clock helpers turn seconds since the epoch into local calendar fields, and calendar fields
 * back into a count of seconds.
 */
#include "services.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>

#include "date_checks.h"
#include "io/full_io.h"

namespace tessivar {

namespace {

// Without a window system a prompt goes to the standard error stream and is
// answered with its first button.
class ConsolePrompts final : public PromptService {
 public:
  PromptAnswer Ask(PromptIcon, const std::string& title, const std::string& text, PromptButtons buttons) override {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    switch (buttons) {
      case PromptButtons::Ok:
        return PromptAnswer::Ok;
      case PromptButtons::YesNo:
      case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    }
    // Reached only when buttons holds a value outside the three listed cases.
    return PromptAnswer::Ok;
  }
};

class SystemClock final : public ClockService {
 public:
  LocalDateTime Now() override {
    auto now = std::chrono::system_clock::now();
    LocalDateTime d = LocalDateTimeOf(std::chrono::system_clock::to_time_t(now));
    d.millisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return d;
  }
  void Randomize() override {
    // Seeding from the steady clock's tick count makes each Randomize start a new sequence. Until
    // the first call, the engine runs on the random_device seed it got at construction.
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
    // Every open output stream is flushed first, because _Exit ends the process without atexit
    // handlers or destructors, and buffered output would be lost.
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

// Without a desktop no program is started.
class NoProcesses final : public ProcessService {
 public:
  bool Start(const std::string&, const std::vector<std::string>&) override { return false; }
  bool OpenWithDesktop(const std::string&) override { return false; }
};

// Without a window system there is no print dialog: printing is cancelled.
class NoPrintDialog final : public PrintDialogService {
 public:
  std::optional<PrintTarget> ChoosePrintTarget() override { return std::nullopt; }
};

Services& Installed() {
  static ConsolePrompts prompts;
  static SystemClock clock;
  static NoEventLoop yield;
  static StoredProgress progress;
  static ExitProgram programEnd;
  static NoDialogs dialogs;
  static NoProcesses processes;
  static NoPrintDialog printDialog;
  // Function-local statics are built on the first call, so every service exists before the table
  // that points at it is handed out.
  static Services services{&prompts, &clock, &yield, &progress, &programEnd, &dialogs, &processes, &printDialog};
  return services;
}

}  // namespace

LocalDateTime LocalDateTimeOf(int64_t secondsSinceEpoch) {
  const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalDateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  return d;
}

int64_t SecondsOnClock(const LocalDateTime& t) {
  // A date that is not a valid calendar date counts as day 0, so only the time of day adds up; for
  // example, 10:30:15 on such a date gives 37815 seconds.
  const int64_t days = IsValidCalendarDate(t.year, t.month, t.day) ? DateSerial(t.year, t.month, t.day) : 0;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

int64_t MillisecondsOnClock(const LocalDateTime& t) { return SecondsOnClock(t) * 1000 + t.millisecond; }

Services& CurrentServices() { return Installed(); }

// saved_ copies the whole table before any field changes. A null field in the replacement leaves
// the installed service in place.
ScopedServices::ScopedServices(const Services& replacement) : saved_(Installed()) {
  Services& s = Installed();
  if (replacement.prompts) s.prompts = replacement.prompts;
  if (replacement.clock) s.clock = replacement.clock;
  if (replacement.yield) s.yield = replacement.yield;
  if (replacement.mainProgress) s.mainProgress = replacement.mainProgress;
  if (replacement.programEnd) s.programEnd = replacement.programEnd;
  if (replacement.fileDialogs) s.fileDialogs = replacement.fileDialogs;
  if (replacement.processes) s.processes = replacement.processes;
  if (replacement.printDialog) s.printDialog = replacement.printDialog;
}

// Nested scopes must end in reverse order, because each destructor puts back the whole table as it
// stood when that scope was constructed.
ScopedServices::~ScopedServices() { Installed() = saved_; }

}  // namespace tessivar
