// Tessivar: checks QEM files before they are sent to a state tax authority.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDBusConnection>
#include <QFont>
#include <QImageReader>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>
#include <new>

#include "app/display_check.h"
#include "foundation/error_report.h"
#include "gui/mainwindow/main_window.h"
#include "gui/services/qt_services.h"
#include "validation/validation_session.h"

namespace {

// Failures are handled where they happen; one that still reaches the event
// loop is reported and ends the program, as an unhandled failure would.
class TessivarApplication final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const tessivar::Failure& f) {
      tessivar::ReportFailure("Tessivar", "Main", "", f, 0, tessivar::ReportMode::Fatal);
    } catch (const std::bad_alloc&) {
      tessivar::ReportFailure("Tessivar", "Main", "", tessivar::OutOfMemoryFailure(), 0, tessivar::ReportMode::Fatal);
    } catch (const std::exception& e) {
      tessivar::ReportFailure("Tessivar", "Main", "", tessivar::Failure(51, e.what(), "Tessivar"), 0,
                              tessivar::ReportMode::Fatal);
    }
    return false;
  }
};

}  // namespace

// Runs a load the window will need on a thread of its own, while the main
// thread does other work; Wait (or the end of the scope) joins it.
class WarmUp {
 public:
  explicit WarmUp(void (*load)()) : thread_(load) {}
  ~WarmUp() { Wait(); }
  WarmUp(const WarmUp&) = delete;
  WarmUp& operator=(const WarmUp&) = delete;
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

int main(int argc, char** argv) {
  std::string reason;
  if (!tessivar::app::DisplayReachable(reason)) {
    std::fprintf(stderr, "tessivar: %s\n", reason.c_str());
    return 1;
  }
  // The font configuration takes as long to load as the application takes
  // to connect to the display: both at once. It is awaited before the first
  // text is measured, so that the toolkit never loads it a second time
  // alongside.
  WarmUp fonts([] { FcInit(); });
  TessivarApplication app(argc, argv);
  // While the window is built: the readers of image files, which the style
  // needs for some of its frames, are found and loaded, and the desktop's
  // message bus, which the toolkit asks about assistive technologies as
  // the first control is made, is connected to.
  WarmUp imageReaders([] { QImageReader::supportedImageFormats(); });
  WarmUp messageBus([] { QDBusConnection::sessionBus(); });
  QApplication::setApplicationName("Tessivar");
  QApplication::setFont(QFont("DejaVu Sans", 9));
  tessivar::gui::InstallToolkitTranslations();
  // Closing the main window ends the program; a hidden main window (in the
  // notification area) must not end it.
  QApplication::setQuitOnLastWindowClosed(false);

  tessivar::gui::DesktopServices services;
  auto session = std::make_unique<tessivar::validation::ValidationSession>();
  fonts.Wait();
  tessivar::gui::MainWindow::LoadFirstFrameFonts();
  tessivar::gui::MainWindow window(*session);
  if (!window.Load()) return 0;
  imageReaders.Wait();
  messageBus.Wait();
  window.show();
  return app.exec();
}
