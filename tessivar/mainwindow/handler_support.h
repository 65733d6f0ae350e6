#pragma once
// The failures that the main window's failure handlers pass to the error
// report: the program's own Failure, and lack of memory. Nothing else is
// caught, so the end of the program (which tests see as an exception) passes.
#include "foundation/failure.h"
#include "foundation/services.h"

namespace tessivar::mainwindow {

inline Failure OutOfMemoryFailure() { return tessivar::OutOfMemoryFailure(kAppTitle); }

}  // namespace tessivar::mainwindow
