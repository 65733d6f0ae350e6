/*
 * Builds a print job either on a printer opened through the printing service or on a PDF writer
 * over a file descriptor. Both paths meet in Begin, which starts the painter, wraps it in a
 * PainterSurface sized to the page's paint rectangle, and initializes a PrintEngine on that
 * surface. The surface gets two callbacks, one for turning a page and one for ending the document,
 * and each throws PrinterFailure when the device refuses. Member order matters: file_ is built
 * before pdf_, which writes into it, and both live until after engine_ and surface_ are destroyed.
 */
#include "gui/reports/printer_job.h"

#include <QIODevice>
#include <QPageLayout>
#include <cerrno>

#include "foundation/failure.h"
#include "gui/services/print_paper.h"
#include "gui/services/printing.h"
#include "gui/services/qt_services.h"
#include "io/full_io.h"

namespace tessivar::gui {

namespace {
Failure PrinterFailure() { return Failure(err::kDeviceIo, StandardDescription(err::kDeviceIo), kAppTitle); }
// The resolution of a PDF whose quality was not chosen.
constexpr int kPdfDotsPerInch = 1200;
}  // namespace

// Writes straight to a descriptor and keeps the first write error.
class DescriptorDevice final : public QIODevice {
 public:
  // The device opens itself at construction, write-only and unbuffered, so every write goes
  // straight to the descriptor.
  explicit DescriptorDevice(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  int Error() const { return error_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    // After the first error, later writes are not attempted and all return -1. A failure that
    // leaves errno at 0 is recorded as EIO.
    if (error_ == 0 && !WriteFull(fd_, data, static_cast<size_t>(size))) error_ = errno != 0 ? errno : EIO;
    return error_ == 0 ? size : -1;
  }

 private:
  int fd_;
  int error_ = 0;
};

PrinterJob::PrinterJob(const PrintTarget& target) {
  const Printing& printing = PrintSupport();
  int dpi = 0;
  // OpenPrinter fills dpi through its reference parameter. DeletePrinter becomes the handle's
  // deleter.
  printer_ = {printing.OpenPrinter(target, dpi), printing.DeletePrinter};
  Begin(*printer_, dpi);
}

PrinterJob::PrinterJob(const PrintTarget& target, int fd)
    : file_(std::make_unique<DescriptorDevice>(fd)), pdf_(std::make_unique<QPdfWriter>(file_.get())) {
  pdf_->setPageLayout(PdfPageLayout(target));
  // The target's resolution wins when it is positive; otherwise 1200 is used.
  pdf_->setResolution(target.dotsPerInch > 0 ? target.dotsPerInch : kPdfDotsPerInch);
  Begin(*pdf_, pdf_->resolution());
}

void PrinterJob::Begin(QPagedPaintDevice& device, int dpi) {
  if (!painter_.begin(&device)) throw PrinterFailure();
  // The paint rectangle is taken in device pixels at dpi, and the surface gets only its size.
  const QRect paint = device.pageLayout().paintRectPixels(dpi);
  surface_ = std::make_unique<PainterSurface>(
      painter_, QRectF(0, 0, paint.width(), paint.height()), dpi, metrics_,
      [&device] {
        if (!device.newPage()) throw PrinterFailure();
      },
      [this] {
        if (!painter_.end()) throw PrinterFailure();
      });
  engine_ = std::make_unique<reports::PrintEngine>(*surface_);
  engine_->Initialize();
}

// A printer job has no file, so it reports 0.
int PrinterJob::WriteError() const { return file_ ? file_->Error() : 0; }

PrinterJob::~PrinterJob() {
  // A job left unfinished by a failure is closed without a word.
  if (painter_.isActive()) painter_.end();
}

}  // namespace tessivar::gui
