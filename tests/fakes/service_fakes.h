#pragma once
// Fakes of the program's services, for tests, fuzz targets and tools. They
// record what the program asked and answer from scripts; nothing here shows
// a window or blocks. GoogleTest is not linked: a test harness decides what
// an unscripted request means through the `onUnscripted` hooks.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/services.h"

namespace tessivar::testing {

// One prompt as the program showed it.
struct ShownPrompt {
  PromptIcon icon;
  std::string title;
  std::string text;
  PromptButtons buttons;
};

// Records prompts and answers them from a script. An unscripted prompt is
// answered with its default (first) button; unless `answerDefault` is set,
// `onUnscripted` hears of it first (a test harness fails the test there).
class FakePrompts final : public PromptService {
 public:
  PromptAnswer Ask(PromptIcon icon, const std::string& title, const std::string& text, PromptButtons buttons) override;
  void Script(PromptAnswer answer) { script_.push_back(answer); }
  size_t Unconsumed() const { return script_.size(); }
  std::vector<ShownPrompt> shown;
  bool answerDefault = false;
  std::function<void(const ShownPrompt&)> onShown;
  std::function<void(const ShownPrompt&)> onUnscripted;

 private:
  std::deque<PromptAnswer> script_;
};

class FakeClock final : public ClockService {
 public:
  // With `ticks` set, every reading moves the clock on a second.
  LocalDateTime Now() override {
    LocalDateTime t = now;
    if (ticks) ++now.second;
    return t;
  }
  void Randomize() override { ++randomizes; }
  // The scripted values in turn, the last one repeating; 0 when none.
  double Random() override;
  void SleepMilliseconds(int ms) override { slept += ms; }
  LocalDateTime now{2026, 12, 12, 10, 30, 45, 0};
  bool ticks = false;
  std::vector<double> randoms;
  long slept = 0;
  int randomizes = 0;

 private:
  size_t nextRandom_ = 0;
};

class FakeYield final : public YieldService {
 public:
  bool InputPending() override { return inputPending; }
  void Yield() override {
    ++yields;
    if (onYield) onYield();
  }
  bool inputPending = false;
  int yields = 0;
  // Runs at each yield: a test's stand-in for what the user does meanwhile.
  std::function<void()> onYield;
};

// Records every value written to the bar, in order.
class RecordingProgress final : public ProgressSink {
 public:
  void SetValue(int percent) override {
    value_ = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    values.push_back(value_);
  }
  int Value() const override { return value_; }
  void SetVisible(bool v) override { visible = v; }
  void Refresh() override { ++refreshes; }
  std::vector<int> values;
  bool visible = false;
  int refreshes = 0;

 private:
  int value_ = 0;
};

// The program end, as a test sees it: an exception.
struct ProgramEnded : std::runtime_error {
  explicit ProgramEnded(int code) : std::runtime_error("program ended"), exitCode(code) {}
  int exitCode;
};
class FakeProgramEnd final : public ProgramEndService {
 public:
  [[noreturn]] void End(int exitCode) override { throw ProgramEnded(exitCode); }
};

// One dialog as the program showed it.
struct ShownDialog {
  enum class Kind { Folder, Open, Save } kind;
  std::string title;
  std::vector<FileFilter> filters;
  std::string startFolder;
};

// Answers dialogs from a queue of next names, "" meaning cancel. An
// unscripted dialog is a cancel; `onUnscripted` hears of it first.
class FakeFileDialogs final : public FileDialogService {
 public:
  std::string ChooseFolder(const std::string& title) override;
  std::string ChooseFileToOpen(const std::string& title, const std::vector<FileFilter>& filters,
                               const std::string& startFolder) override;
  std::string ChooseFileToSave(const std::string& title, const std::vector<FileFilter>& filters) override;
  void Next(const std::string& path) { script_.push_back(path); }
  size_t Unconsumed() const { return script_.size(); }
  std::vector<ShownDialog> shown;
  std::function<void(const ShownDialog&)> onUnscripted;

 private:
  std::string Answer(ShownDialog dialog);
  std::deque<std::string> script_;
};

// Records the programs the program started; starts nothing.
class FakeProcesses final : public ProcessService {
 public:
  struct Started {
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const Started&) const = default;
  };
  bool Start(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments});
    return startSucceeds;
  }
  bool OpenWithDesktop(const std::string& path) override {
    opened.push_back(path);
    return startSucceeds;
  }
  std::vector<Started> started;
  std::vector<std::string> opened;
  bool startSucceeds = true;
};

// Answers the print dialog from a queue: a target (a PDF file and the
// settings chosen) to print to, or a cancel. An unscripted dialog is a
// cancel; `onUnscripted` hears of it first.
class FakePrintDialog final : public PrintDialogService {
 public:
  std::optional<PrintTarget> ChoosePrintTarget() override;
  void NextPdf(const std::string& path) { script_.push_back(PrintTarget{"", path, 1}); }
  void Next(const PrintTarget& target) { script_.push_back(target); }
  void NextCancel() { script_.push_back(std::nullopt); }
  size_t Unconsumed() const { return script_.size(); }
  int shown = 0;
  std::function<void()> onUnscripted;

 private:
  std::deque<std::optional<PrintTarget>> script_;
};

// Every fake, installed for the life of the object.
class FakeServices {
 public:
  FakeServices();
  ~FakeServices();
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;
  FakePrompts prompts;
  FakeClock clock;
  FakeYield yield;
  RecordingProgress progress;
  FakeProgramEnd programEnd;
  FakeFileDialogs dialogs;
  FakeProcesses processes;
  FakePrintDialog printDialog;

 private:
  std::unique_ptr<ScopedServices> scoped_;
};

}  // namespace tessivar::testing
