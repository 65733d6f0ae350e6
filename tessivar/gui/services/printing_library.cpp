// The printing library: the toolkit's print dialog and printers, loaded by
// the program the first time the user prints.
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "gui/services/print_target.h"
#include "gui/services/printing.h"

namespace tessivar::gui {
namespace {

std::optional<PrintTarget> ChooseTarget(QWidget* owner, const std::optional<PrintTarget>& current) {
  // With no printer installed the dialog still offers printing to a PDF file.
  // It opens on the last choice: the printer with its settings, or the file.
  QPrinter printer(QPrinter::HighResolution);
  if (current) ApplyPrintTarget(*current, printer);
  QPrintDialog dialog(&printer, owner);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return PrintTargetFromPrinter(printer);
}

QPagedPaintDevice* OpenPrinter(const PrintTarget& target, int& dotsPerInch) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  ApplyPrintTarget(target, *printer);
  dotsPerInch = printer->resolution();
  return printer.release();
}

void DeletePrinter(QPagedPaintDevice* printer) { delete static_cast<QPrinter*>(printer); }

}  // namespace
}  // namespace tessivar::gui

extern "C" __attribute__((visibility("default"))) const tessivar::gui::Printing* TessivarPrinting() {
  static const tessivar::gui::Printing printing{tessivar::gui::ChooseTarget, tessivar::gui::OpenPrinter,
                                                tessivar::gui::DeletePrinter};
  return &printing;
}
