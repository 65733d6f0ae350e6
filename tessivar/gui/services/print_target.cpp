/*
 * Converts between QPrinter settings and a PrintTarget in both directions. PrintTargetFromPrinter
 * reads what a printer dialog chose, and ApplyPrintTarget writes a stored target back onto a
 * printer. The two use the same mapping for duplex, orientation, colour and paper source. Paper
 * travels in millimetres and is turned back into a page size by PaperOf, which matches it fuzzily
 * to a standard size. On apply, copies of zero or less become 1. Paper, resolution and paper
 * source are left untouched when the target gives no positive size, no positive resolution, or a
 * negative source.
 */
#include "gui/services/print_target.h"

#include "gui/services/print_paper.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

PrintTarget PrintTargetFromPrinter(const QPrinter& printer) {
  // Fields not read below keep the defaults of a default-built PrintTarget.
  PrintTarget target;
  // A printer given a file name writes the file, whatever its engine.
  if (!printer.outputFileName().isEmpty())
    target.pdfFile = S(printer.outputFileName());
  else
    target.printerName = S(printer.printerName());
  // copyCount is stored as reported, and ApplyPrintTarget turns a count of zero or less back into
  // 1.
  target.copies = printer.copyCount();
  switch (printer.duplex()) {
    case QPrinter::DuplexNone:
      target.duplex = PrintDuplex::None;
      break;
    case QPrinter::DuplexAuto:
      target.duplex = PrintDuplex::Auto;
      break;
    case QPrinter::DuplexLongSide:
      target.duplex = PrintDuplex::LongSide;
      break;
    case QPrinter::DuplexShortSide:
      target.duplex = PrintDuplex::ShortSide;
      break;
  }
  const QPageLayout layout = printer.pageLayout();
  target.orientation =
      layout.orientation() == QPageLayout::Landscape ? PrintOrientation::Landscape : PrintOrientation::Portrait;
  // Both sides are read in millimetres, the unit PaperOf expects when the target is applied again.
  const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
  target.paperWidthMm = paper.width();
  target.paperHeightMm = paper.height();
  target.dotsPerInch = printer.resolution();
  target.color = printer.colorMode() == QPrinter::Color;
  // The source is stored as the enum's integer and cast back on apply.
  target.paperSource = static_cast<int>(printer.paperSource());
  return target;
}

void ApplyPrintTarget(const PrintTarget& target, QPrinter& printer) {
  if (!target.pdfFile.empty()) {
    printer.setOutputFileName(Q(target.pdfFile));
  } else {
    // A file name left over from an earlier PDF choice is cleared, so the job goes to the named
    // printer.
    if (!printer.outputFileName().isEmpty()) printer.setOutputFileName(QString());
    printer.setPrinterName(Q(target.printerName));
  }
  printer.setCopyCount(target.copies > 0 ? target.copies : 1);
  switch (target.duplex) {
    case PrintDuplex::None:
      printer.setDuplex(QPrinter::DuplexNone);
      break;
    case PrintDuplex::Auto:
      printer.setDuplex(QPrinter::DuplexAuto);
      break;
    case PrintDuplex::LongSide:
      printer.setDuplex(QPrinter::DuplexLongSide);
      break;
    case PrintDuplex::ShortSide:
      printer.setDuplex(QPrinter::DuplexShortSide);
      break;
  }
  printer.setPageOrientation(target.orientation == PrintOrientation::Landscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
  // Without a positive width and height the printer keeps its current paper.
  if (HasPaper(target)) printer.setPageSize(PaperOf(target));
  if (target.dotsPerInch > 0) printer.setResolution(target.dotsPerInch);
  // Colour is always written: a target without colour prints in grayscale.
  printer.setColorMode(target.color ? QPrinter::Color : QPrinter::GrayScale);
  // A negative paper source leaves the printer's own source unchanged.
  if (target.paperSource >= 0) printer.setPaperSource(static_cast<QPrinter::PaperSource>(target.paperSource));
}

}  // namespace tessivar::gui
