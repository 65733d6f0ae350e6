#pragma once
// A print job on the printer or PDF file the user chose, with the engine
// that draws on it. A printer comes from the printing library.
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <memory>

#include "foundation/services.h"
#include "gui/reports/painter_surface.h"
#include "gui/services/printing.h"
#include "reports/print_engine.h"

namespace tessivar::gui {

class DescriptorDevice;

class PrinterJob {
 public:
  // Opens the printer the target names, with the settings chosen for it,
  // and begins page 1 of the engine. Throws Failure when the printer cannot
  // be opened.
  explicit PrinterJob(const PrintTarget& target);
  // A PDF document of the target's paper and orientation, written on `fd`.
  PrinterJob(const PrintTarget& target, int fd);
  ~PrinterJob();
  PrinterJob(const PrinterJob&) = delete;
  PrinterJob& operator=(const PrinterJob&) = delete;

  // Turning a page and ending the document throw Failure when the printer
  // refuses them.
  reports::PrintEngine& engine() { return *engine_; }

  // For a PDF document: 0, or the error number of the first write that
  // failed (the PDF output itself does not report it).
  int WriteError() const;

 private:
  void Begin(QPagedPaintDevice& device, int dpi);

  PrinterHandle printer_{nullptr, nullptr};
  std::unique_ptr<DescriptorDevice> file_;
  std::unique_ptr<QPdfWriter> pdf_;
  QPainter painter_;
  QtTextMetrics metrics_;
  std::unique_ptr<PainterSurface> surface_;
  std::unique_ptr<reports::PrintEngine> engine_;
};

}  // namespace tessivar::gui
