#pragma once
// What the "Resumo" and "Críticas" tabs show after a validation, without
// drawing it: the summary grid's cells, the verdict, the rows of the
// critique list with the message that closes a capped listing, and the
// offending line of a clicked critique with its marked field.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/main_settings.h"
#include "validation/critique_rows.h"
#include "validation/validation_session.h"

namespace tessivar::mainwindow {

// ---- summary grid -----------------------------------------------------------
inline constexpr int kSummaryRows = 7;
inline constexpr int kSummaryColumns = 5;

// The 35 cells, row by row (cell = row * 5 + column).
struct SummaryCells {
  std::array<std::string, kSummaryRows * kSummaryColumns> cells;
  const std::string& At(int row, int column) const {
    return cells[static_cast<size_t>(row * kSummaryColumns + column)];
  }
};

// The grid for the per-record-type counters (warned, rejected, read for the
// types 10, 11, 65, 66, 90). Sums and differences are 32-bit; an overflow
// throws Failure 6.
SummaryCells BuildSummaryCells(const std::array<int32_t, 15>& gaResumo);

// ---- verdict ------------------------------------------------------------------
enum class Verdict { Rejected, AcceptedWithWarnings, Accepted };

// The verdict and what it changes on the two tabs.
struct VerdictPanes {
  Verdict verdict = Verdict::Rejected;
  std::string lblMsg;
  std::string lblMsg2;  // the critiques tab's text
  bool enableGeraMidia = false;
  // No critique at all: the list, the line and its caption are hidden; the
  // filter, export and print are disabled.
  bool closeCritiques = false;
};

VerdictPanes ChooseVerdict(int32_t qtdRejeicoes, int32_t qtdAdvertencias);

// Both tabs' parts of a result: the "Resumo" tab's grid, and the verdict
// with what it changes on either tab.
struct ResultPanes {
  SummaryCells cells;
  VerdictPanes verdict;
};

// The result of the list's counters. An overflow throws Failure 6.
ResultPanes BuildResultPanes(const validation::CritiqueList& list);

// ---- critique list ------------------------------------------------------------
// Column widths in twips.
inline constexpr std::array<int, 3> kCritiqueColumnTwips = {950, 5030, 800};
// The largest limit of the list; reaching it advises the export.
inline constexpr int32_t kLargestListLimit = 30000;

struct CritiqueListing {
  std::vector<validation::CritiqueRow> rows;
  // The information text when fewer were listed than `plNumErros`, or "".
  std::string limitMessage;
};

// The critiques the filter `option` lists (every kind for "Tudo", warnings
// for "Advertências", rejections for "Erros", none without a filter), as
// indices into the critique list, in the order raised, at most `limit`.
std::vector<int32_t> SelectCritiques(const validation::ValidationSession& s, ListOption option, int32_t limit);

// The rows of the critiques the filter `option` lists, in the order raised,
// stopping once `limit` rows are taken. `plNumErros` is the total the
// closing message names.
CritiqueListing ListCritiques(const validation::ValidationSession& s, int32_t plNumErros, ListOption option,
                              int32_t limit);

// The text telling that only `listed` of `total` critiques of the filter
// were listed, with its advice; "" without a filter.
std::string LimitMessage(int32_t listed, int32_t total, ListOption option);

// The number a failure report gives for a listing's filter (`piTipoErro`):
// 0 all, 1 warnings, 2 rejections; -1 without a filter, which lists nothing.
int16_t TipoErroOf(ListOption option);

// ---- the line of a clicked critique -------------------------------------------
// The tag split at ";": layout entry and critique index. Throws Failure 13
// for a tag that is not two numbers.
struct CritiqueTag {
  int32_t entry = 0;
  int32_t index = 0;
};
CritiqueTag ParseCritiqueTag(const std::string& tag);

// The most of a line the pane shows: more than any record line.
inline constexpr long kLineChunk = 64 * 1024;

// Line `number` (1-based) of the file, in the program's line model (a line
// ends at CR LF or a lone CR), decoded for display and without its line end;
// "" when the file has no such line. Throws Failure when the file cannot be
// read.
std::string FetchFileLine(const std::string& path, int32_t number);

// Checks the data file before its line is shown; on a missing or changed
// file tells the user and returns false.
bool CheckCritiqueFile(const validation::CurrentFile& file);

struct FieldMarking {
  int start = 0;  // 0-based character position
  int length = 0;
};

// What the line pane shows for a clicked critique.
struct CritiqueLineView {
  std::string text;     // rtbRow
  std::string caption;  // lblRow
  std::optional<FieldMarking> marking;
};

using LineFetcher = std::function<std::string(const std::string& path, int32_t number)>;

// The line pane for the critique whose item shows `itemText` and carries
// `tag`. A failing step is reported (shown and logged) and the next one
// still runs, so a missing line library leaves the text empty while the
// caption and the marking follow.
CritiqueLineView BuildCritiqueLine(const validation::ValidationSession& s, const std::string& itemText,
                                   const std::string& tag, const LineFetcher& fetch = FetchFileLine);

}  // namespace tessivar::mainwindow
