#pragma once
// The print target and Qt's printer: what a configured printer (the print
// dialog's choice) holds, and the same settings set on a printer, for the
// job and for presetting the next dialog.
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

}  // namespace tessivar::gui
