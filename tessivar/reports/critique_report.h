#pragma once
// The critique report: the critique list as the main window shows it (its
// columns, rows and icons), under a page header and above a page footer,
// drawn through the print engine on any surface.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "reports/print_engine.h"
#include "validation/validation_session.h"

namespace tessivar::reports {

// A column of the list: its caption and its width on screen (any unit: only
// the shares of the total count). A column of width 0 is not shown.
struct ReportColumn {
  std::string caption;
  int width = 0;
};

// One row of the list: the item text, then one text per further column.
struct ReportRow {
  std::vector<std::string> texts;
  validation::CritiqueKind kind = validation::CritiqueKind::None;  // its icon
};

// A plain copy of what the list shows, taken when the report opens. Texts
// are UTF-8.
struct CritiqueReportData {
  std::vector<ReportColumn> columns;
  std::vector<ReportRow> rows;
  std::string filePath;     // the validated file
  std::string validatedAt;  // its last-modified time, "dd/mm/yyyy hh:mm:ss"
  std::string version;      // "Versão 1.0.0"
};

// What the critique list shows when the report opens: the critiques listed
// (indices into the session's list, in the list's order) and the on-screen
// width of each column (0 for a hidden one; no columns before the first
// listing).
struct ListedCritiques {
  std::vector<int32_t> indices;
  std::vector<int> columnWidths;
};

// The report of that listing: the list's captions and widths, the texts and
// icon of every listed critique, the validated file's path and last-modified
// time, and the version.
CritiqueReportData BuildCritiqueReportData(const validation::ValidationSession& s, const ListedCritiques& listed);

// The preview keeps every page in memory, so it takes lists of at most
// this many rows; the printer takes any list.
inline constexpr size_t kLargestPreviewRows = 2500;
inline bool PreviewAccepts(size_t rows) { return rows <= kLargestPreviewRows; }

// "dd/mm/yyyy hh:mm:ss".
std::string FormatDateTime(const LocalDateTime& when);
// A file's last-modified time in local time, "dd/mm/yyyy hh:mm:ss".
std::string FormatFileStamp(const OwnFileStamp& stamp);
// A page number with at least four digits ("0001", "12345").
std::string PageNumberText(int page);

// The longest beginning of `text` that, followed by "…", fits in `room`
// units of the engine's current font; the text itself when it fits, "" when
// not even the ellipsis does.
std::string ElideToWidth(PrintEngine& engine, const std::string& text, double room);

// Draws the whole report on an initialized engine and ends the document;
// returns the page count. A list without rows draws nothing and returns 0.
int ImprimeCriticas(PrintEngine& engine, const CritiqueReportData& data, const LocalDateTime& printedAt);

}  // namespace tessivar::reports
