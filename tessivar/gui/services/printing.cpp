/*
 * Binds the printing library's entry point once, then returns the table it exports.
 */
#include "gui/services/printing.h"

#include "foundation/library_binding.h"

namespace tessivar::gui {

const Printing& PrintSupport() {
  static LibraryFunction<decltype(TessivarPrinting)> entry(kPrintingLibrary, "TessivarPrinting");
  return *entry();
}

}  // namespace tessivar::gui
