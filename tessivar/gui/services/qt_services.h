#pragma once
// The program's services on the desktop: message boxes, file and print
// dialogs, starting programs and yielding to the event loop. This folder is
// the only place that shows a message box, a file or print dialog, starts a
// program or runs the event loop by hand.
#include <QWidget>
#include <QPointer>
#include <memory>
#include <string_view>

#include "foundation/services.h"

namespace tessivar::gui {

class QtPrompts final : public PromptService {
 public:
  PromptAnswer Ask(PromptIcon icon, const std::string& title, const std::string& text, PromptButtons buttons) override;
};

class QtFileDialogs final : public FileDialogService {
 public:
  std::string ChooseFolder(const std::string& title) override;
  std::string ChooseFileToOpen(const std::string& title, const std::vector<FileFilter>& filters,
                               const std::string& startFolder) override;
  std::string ChooseFileToSave(const std::string& title, const std::vector<FileFilter>& filters) override;
};

// The desktop's print dialog (from the printing library) over a printer of
// its own; the choice is handed back as a plain target, from which the
// report sets up its printer, and presets the next dialog.
class QtPrintDialog final : public PrintDialogService {
 public:
  std::optional<PrintTarget> ChoosePrintTarget() override;

 private:
  std::optional<PrintTarget> current_;
};

class QtProcesses final : public ProcessService {
 public:
  bool Start(const std::string& program, const std::vector<std::string>& arguments) override;
  bool OpenWithDesktop(const std::string& path) override;
};

// Lets the event loop run. Input counts as pending once a short while has
// passed since the last yield, so long loops stay responsive without
// spending their time in the event loop.
class QtYield final : public YieldService {
 public:
  bool InputPending() override;
  void Yield() override;

 private:
  qint64 lastYield_ = 0;
};

// The file dialog's filter list for the program's filter pairs.
QString DialogNameFilters(const std::vector<FileFilter>& filters);

// Puts the toolkit's own buttons and dialogs ("Sim", "Não", "Cancelar", the
// file and print dialogs) in Brazilian Portuguese; false when its
// translations are not installed.
bool InstallToolkitTranslations();

// The window that owns the dialogs and message boxes: the main window.
void SetDialogOwner(QWidget* owner);
QWidget* DialogOwner();

// The hourglass (or another busy cursor) over the whole program for the
// life of the object, whatever leaves the scope.
class WaitCursor {
 public:
  explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor);
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Reads the busy pointers from the desktop's theme on a window that is never
// shown: the first use of a pointer shape costs more than a millisecond,
// which the run window would otherwise spend as it fills the summary.
void PreparePointerShapes();

// Installs the desktop services for the life of the object.
class DesktopServices {
 public:
  DesktopServices();
  ~DesktopServices();
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

 private:
  QtPrompts prompts_;
  QtFileDialogs dialogs_;
  QtProcesses processes_;
  QtPrintDialog printDialog_;
  QtYield yield_;
  std::unique_ptr<ScopedServices> scoped_;
};

// UTF-8 texts of the core as Qt texts, and back.
inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string S(const QString& s) {
  QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The windows were drawn in twips, 15 to a pixel on a 96 dpi screen.
inline constexpr int kTwipsPerPixel = 15;
// A length in twips as the nearest whole number of pixels.
constexpr int Px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

}  // namespace tessivar::gui
