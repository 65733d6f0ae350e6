#pragma once
// The export window's work without the window: the checks, the save dialog,
// the writing with its progress and cancel checks, and the offer to open the
// written file. The window only shows the bar and serves "Cancela".
#include <functional>

#include "foundation/services.h"
#include "validation/validation_session.h"

namespace tessivar::reports {

// How an export ended.
enum class ExportEnd {
  MissingFile,  // the validated file is gone: nothing written
  NoTarget,     // the save dialog was cancelled
  Finished,     // written whole
  Cancelled,    // stopped by the cancel flag; the lines written so far stay
  Failed,       // reported; the target is left as it was
};

// Runs the whole export of the session's critiques. `cancelled` is read at
// every 250th critique; `bar` shows the progress. Yields to the event loop
// at those checks when input is pending.
ExportEnd Exporta(const validation::ValidationSession& s, ProgressSink& bar, const std::function<bool()>& cancelled);

}  // namespace tessivar::reports
