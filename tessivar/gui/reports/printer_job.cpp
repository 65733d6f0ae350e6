#include "gui/reports/printer_job.h"

#include <QPageLayout>

#include "foundation/failure.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

namespace {
Failure PrinterFailure() { return Failure(err::kDeviceIo, StandardDescription(err::kDeviceIo), kAppTitle); }
}  // namespace

PrinterJob::PrinterJob(const PrintTarget& target) : printer_(QPrinter::HighResolution) {
  if (!target.pdfFile.empty()) {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(Q(target.pdfFile));
    // A file has no unprintable edge: its page is the whole A4 sheet, as
    // the preview's.
    printer_.setPageSize(QPageSize(QPageSize::A4));
    printer_.setPageMargins(QMarginsF(0, 0, 0, 0));
  } else {
    printer_.setPrinterName(Q(target.printerName));
  }
  printer_.setPageOrientation(QPageLayout::Portrait);
  printer_.setCopyCount(target.copies > 0 ? target.copies : 1);
  if (!painter_.begin(&printer_)) throw PrinterFailure();
  const QRect paint = printer_.pageLayout().paintRectPixels(printer_.resolution());
  surface_ = std::make_unique<PainterSurface>(
      painter_, QRectF(0, 0, paint.width(), paint.height()), printer_.resolution(), metrics_,
      [this] {
        if (!printer_.newPage()) throw PrinterFailure();
      },
      [this] {
        if (!painter_.end()) throw PrinterFailure();
      });
  engine_ = std::make_unique<reports::PrintEngine>(*surface_);
  engine_->Initialize();
}

PrinterJob::~PrinterJob() {
  // A job left unfinished by a failure is closed without a word.
  if (painter_.isActive()) painter_.end();
}

}  // namespace tessivar::gui
