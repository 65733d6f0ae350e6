#pragma once
// The services that the program's procedures reach outside themselves: the
// user's prompts, the clock, random numbers, waiting, yielding to the event
// loop, progress display, file and print dialogs, starting programs and the
// end of the program. Production code uses the installed implementations;
// tests install fakes (tests/fakes/service_fakes.h) through ScopedServices.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessivar {

// ---- prompts (message boxes) ----------------------------------------------
enum class PromptIcon { None, Critical, Question, Exclamation, Information };
enum class PromptButtons { Ok, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

class PromptService {
 public:
  virtual ~PromptService() = default;
  // Shows a modal message and returns the button pressed. Texts are UTF-8.
  virtual PromptAnswer Ask(PromptIcon icon, const std::string& title, const std::string& text,
                           PromptButtons buttons) = 0;
};

// ---- clock, random numbers, waiting ---------------------------------------
struct LocalDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int millisecond = 0;
};

class ClockService {
 public:
  virtual ~ClockService() = default;
  virtual LocalDateTime Now() = 0;  // local date and time
  // A uniform random number in [0, 1); Randomize seeds from the timer.
  virtual void Randomize() = 0;
  virtual double Random() = 0;
  // The one-second wait of the directory watch.
  virtual void SleepMilliseconds(int ms) = 0;
};

// ---- event loop -----------------------------------------------------------
class YieldService {
 public:
  virtual ~YieldService() = default;
  // True when mouse or keyboard input waits for the user interface.
  virtual bool InputPending() = 0;
  // Lets the user interface process its pending messages once.
  virtual void Yield() = 0;
};

// ---- progress display (a percentage bar) ----------------------------------
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetValue(int percent) = 0;  // values above 100 are stored as 100
  virtual int Value() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void Refresh() = 0;  // repaint the bar and its window at once
};

// A bar that only remembers its state: the default where no window shows one.
class StoredProgress final : public ProgressSink {
 public:
  void SetValue(int percent) override { value_ = percent < 0 ? 0 : (percent > 100 ? 100 : percent); }
  int Value() const override { return value_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const { return visible_; }
  void Refresh() override {}

 private:
  int value_ = 0;
  bool visible_ = false;
};

// ---- program end ----------------------------------------------------------
class ProgramEndService {
 public:
  virtual ~ProgramEndService() = default;
  // Ends the program at once (no window's closing work runs). Never returns.
  [[noreturn]] virtual void End(int exitCode) = 0;
};

// ---- folder and file dialogs ---------------------------------------------
// One choice of a file type: what the user reads and the name pattern, as
// in {"Arquivos Texto", "*.txt"}.
struct FileFilter {
  std::string description;
  std::string pattern;
  bool operator==(const FileFilter&) const = default;
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // Each returns the chosen full path (UTF-8), or "" when the user cancels.
  // The first filter is the one selected; an empty start folder proposes none.
  virtual std::string ChooseFolder(const std::string& title) = 0;
  virtual std::string ChooseFileToOpen(const std::string& title, const std::vector<FileFilter>& filters,
                                       const std::string& startFolder) = 0;
  // The platform's overwrite question stays on.
  virtual std::string ChooseFileToSave(const std::string& title, const std::vector<FileFilter>& filters) = 0;
};

// ---- starting other programs ----------------------------------------------
class ProcessService {
 public:
  virtual ~ProcessService() = default;
  // Starts a program with an argument list (never through a shell) and does
  // not wait for it. False when it could not be started.
  virtual bool Start(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // Opens a file with the desktop's default program for its type (the text
  // editor for a plain text file). False when nothing could open it.
  virtual bool OpenWithDesktop(const std::string& path) = 0;
};

// ---- the print dialog -----------------------------------------------------
enum class PrintOrientation { Portrait, Landscape };
enum class PrintDuplex { None, Auto, LongSide, ShortSide };

// Where the user chose to print, a printer by name or a PDF file, and the
// settings chosen in the dialog. A value left at its default (0, -1) keeps
// the device's own.
struct PrintTarget {
  std::string printerName;  // "" when printing to a file
  std::string pdfFile;      // "" when printing to a printer
  int copies = 1;
  PrintDuplex duplex = PrintDuplex::None;
  PrintOrientation orientation = PrintOrientation::Portrait;
  // The sheet upright, in millimetres (A4 for a file).
  double paperWidthMm = 0;
  double paperHeightMm = 0;
  int dotsPerInch = 0;  // the print quality
  bool color = true;
  int paperSource = -1;  // the bin, as the printer numbers it
  bool operator==(const PrintTarget&) const = default;
};

class PrintDialogService {
 public:
  virtual ~PrintDialogService() = default;
  // Shows the print dialog; nothing when the user cancels.
  virtual std::optional<PrintTarget> ChoosePrintTarget() = 0;
};

// ---- the installed services -----------------------------------------------
struct Services {
  PromptService* prompts = nullptr;
  ClockService* clock = nullptr;
  YieldService* yield = nullptr;
  ProgressSink* mainProgress = nullptr;  // the main window's bar (pbrMain)
  ProgramEndService* programEnd = nullptr;
  FileDialogService* fileDialogs = nullptr;
  ProcessService* processes = nullptr;
  PrintDialogService* printDialog = nullptr;
};

// The services in force. Every member is non-null: production defaults are
// installed until something else is.
Services& CurrentServices();

// Installs a set of services for a scope (tests, the windows), restoring the
// previous set afterwards. Null members keep the current service.
class ScopedServices {
 public:
  explicit ScopedServices(const Services& replacement);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services saved_;
};

// Shorthands.
inline PromptAnswer Prompt(PromptIcon icon, const std::string& title, const std::string& text,
                           PromptButtons buttons = PromptButtons::Ok) {
  return CurrentServices().prompts->Ask(icon, title, text, buttons);
}
inline LocalDateTime Now() { return CurrentServices().clock->Now(); }
// The local date and time of a moment in seconds since 1970 (milliseconds 0).
LocalDateTime LocalDateTimeOf(int64_t secondsSinceEpoch);
// A clock reading as one number, for differences between readings: seconds
// or milliseconds from the start of 30/12/1899 (an invalid date counts as
// that day).
int64_t SecondsOnClock(const LocalDateTime& t);
int64_t MillisecondsOnClock(const LocalDateTime& t);

// The application's title, used on message boxes and in error reports.
inline constexpr const char* kAppTitle = "Tessivar";

}  // namespace tessivar
