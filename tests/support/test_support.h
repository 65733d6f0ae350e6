#pragma once
// Fakes of the program's services and small file helpers for the tests.
#include <deque>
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

// Records prompts and answers them from a script. An unscripted prompt
// answers with its default (first) button when `answerDefault` is set, and
// otherwise fails the test.
class FakePrompts final : public PromptService {
 public:
  PromptAnswer Ask(PromptIcon icon, const std::string& title, const std::string& text,
                   PromptButtons buttons) override;
  void Script(PromptAnswer answer) { script_.push_back(answer); }
  std::vector<ShownPrompt> shown;
  bool answerDefault = false;

 private:
  std::deque<PromptAnswer> script_;
};

class FakeClock final : public ClockService {
 public:
  LocalDateTime Now() override { return now; }
  void Randomize() override {}
  double Random() override { return randoms.empty() ? 0.0 : randoms.front(); }
  void SleepMilliseconds(int ms) override { slept += ms; }
  LocalDateTime now{2026, 12, 12, 10, 30, 45, 0};
  std::vector<double> randoms;
  long slept = 0;
};

class FakeYield final : public YieldService {
 public:
  bool InputPending() override { return inputPending; }
  void Yield() override { ++yields; }
  bool inputPending = false;
  int yields = 0;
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

// All fakes installed for the life of the object, with the program folder
// pointed at a fresh temporary folder.
class FakeEnvironment {
 public:
  FakeEnvironment();
  ~FakeEnvironment();
  FakePrompts prompts;
  FakeClock clock;
  FakeYield yield;
  RecordingProgress progress;
  FakeProgramEnd programEnd;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::string savedProgramFolder_;
  ScopedServices* scoped_ = nullptr;
};

// A temporary folder removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The folder holding the built program and libraries (build/bin).
std::string BuiltProgramFolder();

}  // namespace tessivar::testing
