#pragma once
// A print job on the printer or PDF file the user chose, with the engine
// that draws on it.
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "foundation/services.h"
#include "gui/reports/painter_surface.h"
#include "reports/print_engine.h"

namespace tessivar::gui {

class PrinterJob {
 public:
  // Opens the printer and begins page 1 of the engine. Throws Failure when
  // the printer or the file cannot be opened.
  explicit PrinterJob(const PrintTarget& target);
  ~PrinterJob();
  PrinterJob(const PrinterJob&) = delete;
  PrinterJob& operator=(const PrinterJob&) = delete;

  // Turning a page and ending the document throw Failure when the printer
  // refuses them.
  reports::PrintEngine& engine() { return *engine_; }

 private:
  QPrinter printer_;
  QPainter painter_;
  QtTextMetrics metrics_;
  std::unique_ptr<PainterSurface> surface_;
  std::unique_ptr<reports::PrintEngine> engine_;
};

}  // namespace tessivar::gui
