#pragma once
// The print target and Qt's printer: what a configured printer (the print
// dialog's choice) holds, and the same settings set on a printer, for the
// job and for presetting the next dialog.
#include <QPageLayout>
#include <QPrinter>

#include "foundation/services.h"

namespace tessivar::gui {

// The printer or PDF file a printer is set to, and its copies, duplex,
// orientation, paper size, print quality, colour mode and paper bin.
PrintTarget PrintTargetFromPrinter(const QPrinter& printer);

// Sets the target on a printer: the printer by name or the PDF file, then
// copies, duplex, orientation, paper size, print quality, colour mode and
// paper bin, in this order. Values left at their defaults keep the
// printer's own.
void ApplyPrintTarget(const PrintTarget& target, QPrinter& printer);

// The page of a PDF file printed for the target: its paper (A4 when none is
// given) and orientation, without margins, as a file has no unprintable
// edge.
QPageLayout PdfPageLayout(const PrintTarget& target);

}  // namespace tessivar::gui
