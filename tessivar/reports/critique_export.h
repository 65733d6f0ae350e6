#pragma once
// The critique export: a tab-separated text of every stored critique, in
// Windows-1252 with CR LF line ends.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "foundation/services.h"
#include "validation/validation_session.h"

namespace tessivar::reports {

// Line 1 (without its line end): "Críticas do arquivo <path> - dd/mm/yyyy hh:mm:ss", in UTF-8.
std::string ExportTitleLine(const std::string& path, const LocalDateTime& when);
// Line 2: the column heads, in UTF-8.
std::string ExportHeadLine();
// The line of critique i (1-based), in UTF-8 except the record type, which
// keeps the bytes of the data file.
std::string ExportCritiqueLine(const validation::ValidationSession& s, int32_t i);

// Called after every 250th critique line with the number written so far;
// false stops the walk.
using ExportTick = std::function<bool(int32_t written, int32_t total)>;

// Writes the whole export of the session's critique list to `out`.
// Returns false when `tick` stopped it.
bool WriteCritiqueExport(std::ostream& out, const validation::ValidationSession& s, const LocalDateTime& when,
                         const ExportTick& tick = {});

// Writes the export to the file at `target`, replacing it: written aside in
// the target's folder and renamed over it once complete, also when `tick`
// stopped it. Never writes over the data file under validation (Failure 70).
// Throws Failure when the file cannot be created or written; the target is
// then left as it was.
bool ExportCritiquesToFile(const std::string& target, const validation::ValidationSession& s, const LocalDateTime& when,
                           const ExportTick& tick = {});

}  // namespace tessivar::reports
