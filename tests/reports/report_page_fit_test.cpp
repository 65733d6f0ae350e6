// Where the critique report's rows land on pages of real sizes, and texts
// that fill their column exactly, on the recording surface with fixed-pitch
// metrics: a character is half its font size wide, a line 1.25 times its
// size high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/critique_report.h"
#include "reports/recording_surface.h"

namespace tessivar::reports {
namespace {

const LocalDateTime kPrinted{2026, 12, 12, 10, 30, 45, 0};
const std::vector<ReportColumn> kColumns = {{"Linha", 950}, {"Mensagem de Erro", 5030}, {"Registro", 800}};

CritiqueReportData Rows(int rows) {
  CritiqueReportData d;
  d.columns = kColumns;
  for (int i = 1; i <= rows; ++i)
    d.rows.push_back({{std::to_string(i), "CNPJ: Dígito inválido", "65"}, validation::CritiqueKind::Rejection});
  d.filePath = "/dados/qem.txt";
  d.validatedAt = "01/02/2026 03:04:05";
  d.version = "Versão 1.0.0";
  return d;
}

std::vector<RecordedPage> Print(PageSize size, const CritiqueReportData& data) {
  FixedPitchMetrics metrics;
  RecordingSurface surface(size, metrics);
  PrintEngine engine(surface);
  engine.Initialize();
  ImprimeCriticas(engine, data, kPrinted);
  return surface.pages();
}

// A page takes rows while y stays at most 91 after the row. The header
// leaves the first row at 5 + (17.5 + 2 x 10) pt, the rule rounded to a
// whole unit, then 10 + 2 x 11.25 pt; each row is 10 pt down. On A4
// (842 pt high) rows start at 13.96 and step 1.188: the 65th row ends at
// 91.16. On Letter (792 pt) they start at 15.20 and step 1.263: the 60th
// ends at 90.96 and the 61st at 92.22.
struct PageCase {
  const char* name;
  PageSize size;
  int rows;
  std::vector<int> rowsPerPage;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class RowsPerPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(RowsPerPage, EveryRowStaysAboveTheFooterRule) {
  const PageCase& c = GetParam();
  const std::vector<RecordedPage> pages = Print(c.size, Rows(c.rows));
  const double rowHeight = 10 * 100.0 / c.size.heightPt;
  const double pictureHeight = kPictureSizePt * 100.0 / c.size.heightPt;
  std::vector<int> counted;
  for (const RecordedPage& page : pages) {
    int rows = 0;
    double rule = -1;
    for (const DrawOp& op : page.ops) {
      if (op.kind == DrawOp::Kind::Rect && op.y > 50) rule = op.y;
      if (op.kind == DrawOp::Kind::Picture) {
        ++rows;
        EXPECT_LE(op.y + pictureHeight, 95) << "page " << counted.size() + 1 << " row " << rows;
      }
      // The row's line number, at x 6.
      if (op.kind == DrawOp::Kind::Text && op.x == 6) {
        EXPECT_LE(op.y + rowHeight, 95);
      }
    }
    EXPECT_EQ(rule, 95) << "page " << counted.size() + 1;
    counted.push_back(rows);
  }
  EXPECT_EQ(counted, c.rowsPerPage);
}

INSTANTIATE_TEST_SUITE_P(CritiqueReport, RowsPerPage,
                         ::testing::Values(PageCase{"a4", {595, 842}, 131, {65, 65, 1}},
                                           PageCase{"a4_last_row_ends_the_page", {595, 842}, 130, {65, 65, 0}},
                                           PageCase{"letter", {612, 792}, 122, {61, 61, 0}},
                                           PageCase{"letter_one_short", {612, 792}, 60, {60}}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a page 800 pt wide an 8 pt character is half a unit. The line number
// runs from 6 to half a unit before the message at 17: 10.5 units, 21
// characters. The message runs to half a unit before "65" at 96 (97 less
// its width, rounded): 78.5 units, 157 characters. The last text, aligned
// at 97, may reach left to half a unit after the message's start: 79.5
// units, 159 characters, placed at 17.5 rounded to the even 18, which
// leaves the message one character. A text that fills its room exactly
// stays whole; one character more and it loses two to the ellipsis.
struct FitCase {
  const char* name;
  std::vector<std::string> texts;
  std::vector<std::pair<double, std::string>> printed;  // x and text of each
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ExactFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ExactFit, ATextThatFillsItsColumnIsNotElided) {
  const FitCase& c = GetParam();
  CritiqueReportData d = Rows(0);
  d.rows.push_back({c.texts, validation::CritiqueKind::None});
  const std::vector<RecordedPage> pages = Print({800, 1000}, d);
  std::vector<std::pair<double, std::string>> row;
  for (const DrawOp& op : pages.at(0).ops)
    if (op.kind == DrawOp::Kind::Text && op.y == 13.35) row.emplace_back(op.x, op.text);
  EXPECT_EQ(row, c.printed);
}

const std::string kEllipsis = "\xE2\x80\xA6";
std::string Run(char c, size_t n) { return std::string(n, c); }

INSTANTIATE_TEST_SUITE_P(
    CritiqueReport, ExactFit,
    ::testing::Values(
        FitCase{"first_and_middle_exactly_full",
                {Run('1', 21), Run('m', 157), "65"},
                {{6, Run('1', 21)}, {17, Run('m', 157)}, {96, "65"}}},
        FitCase{"first_and_middle_one_over",
                {Run('1', 22), Run('m', 158), "65"},
                {{6, Run('1', 20) + kEllipsis}, {17, Run('m', 156) + kEllipsis}, {96, "65"}}},
        FitCase{"last_exactly_full", {"1", "m", Run('x', 159)}, {{6, "1"}, {17, "m"}, {18, Run('x', 159)}}},
        FitCase{"last_one_over", {"1", "m", Run('x', 160)}, {{6, "1"}, {17, "m"}, {18, Run('x', 158) + kEllipsis}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessivar::reports
