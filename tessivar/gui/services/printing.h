#pragma once
// Printing on a printer: the print dialog and the printer it sets up. They
// need the toolkit's print support, which the program does not load when it
// starts: both live in a library of their own, next to the program, loaded
// the first time the user prints. A PDF file needs none of it.
#include <QPagedPaintDevice>
#include <QWidget>
#include <memory>
#include <optional>

#include "foundation/services.h"

namespace tessivar::gui {

inline constexpr char kPrintingLibrary[] = "libTessivarPrint.so";

struct Printing {
  // The print dialog over `owner`, opened on `current` (the last choice)
  // when there is one; nothing when the user cancels.
  std::optional<PrintTarget> (*ChoosePrintTarget)(QWidget* owner, const std::optional<PrintTarget>& current);
  // A printer set up for `target`, and its resolution; given back to
  // DeletePrinter.
  QPagedPaintDevice* (*OpenPrinter)(const PrintTarget& target, int& dotsPerInch);
  void (*DeletePrinter)(QPagedPaintDevice* printer);
};

// A printer of the printing library, given back to it when done with.
using PrinterHandle = std::unique_ptr<QPagedPaintDevice, void (*)(QPagedPaintDevice*)>;

// The printing library, loaded on first use. Throws Failure (error 53,
// naming the library's file) when it cannot be loaded.
const Printing& PrintSupport();

}  // namespace tessivar::gui

// What the printing library exports.
extern "C" const tessivar::gui::Printing* TessivarPrinting();
