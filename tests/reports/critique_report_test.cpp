// The critique report's pages as drawing operations on the recording
// surface. The fixed-pitch metrics on a 500 x 1000 pt page make positions
// exact: an 8 pt line is 1 unit down and an 8 pt character 0.8 across.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "reports/critique_report.h"
#include "reports/recording_surface.h"

namespace tessivar::reports {
namespace {

constexpr PageSize kPage{500, 1000};
const LocalDateTime kPrinted{2026, 12, 12, 10, 30, 45, 0};

// A recorded operation in a form that compares and prints in one line.
struct Op {
  char kind;  // 'T' text, 'R' rule, 'P' picture
  double x, y;
  std::string text;  // text; "w,h" of a rule; "W"/"R" of a picture
  double size = 0;
  bool bold = false;
  bool operator==(const Op& o) const {
    return kind == o.kind && std::abs(x - o.x) < 1e-9 && std::abs(y - o.y) < 1e-9 && text == o.text && size == o.size &&
           bold == o.bold;
  }
};
void PrintTo(const Op& o, std::ostream* os) {
  *os << o.kind << "(" << o.x << ", " << o.y << ", \"" << o.text << "\"";
  if (o.kind == 'T') *os << ", " << o.size << (o.bold ? " bold" : "");
  *os << ")";
}
Op T(double x, double y, std::string text, double size, bool bold = false) { return {'T', x, y, text, size, bold}; }

std::vector<Op> Ops(const RecordedPage& page) {
  std::vector<Op> out;
  for (const DrawOp& d : page.ops) {
    switch (d.kind) {
      case DrawOp::Kind::Text:
        out.push_back(T(d.x, d.y, d.text, d.font.size, d.font.bold));
        break;
      case DrawOp::Kind::Rect: {
        char wh[64];
        std::snprintf(wh, sizeof wh, "%g,%g", d.width, d.height);
        out.push_back({'R', d.x, d.y, wh});
        break;
      }
      case DrawOp::Kind::Picture:
        out.push_back({'P', d.x, d.y, d.picture == ReportPicture::Warning ? "W" : "R"});
        break;
    }
  }
  return out;
}

CritiqueReportData Data(int rows, std::vector<ReportColumn> columns = {
                                      {"Linha", 950}, {"Mensagem de Erro", 5030}, {"Registro", 800}}) {
  CritiqueReportData d;
  d.columns = std::move(columns);
  for (int i = 1; i <= rows; ++i)
    d.rows.push_back({{std::to_string(i + 2), "CNPJ: Dígito inválido", "65"},
                      i % 2 ? validation::CritiqueKind::Rejection : validation::CritiqueKind::Warning});
  d.filePath = "/dados/qem.txt";
  d.validatedAt = "01/02/2026 03:04:05";
  d.version = "Versão 1.0.0";
  return d;
}

struct Printed {
  std::vector<RecordedPage> pages;
  int total = 0;
  bool ended = false;
};

Printed Print(const CritiqueReportData& data) {
  FixedPitchMetrics metrics;
  RecordingSurface surface(kPage, metrics);
  PrintEngine engine(surface);
  engine.Initialize();
  Printed p;
  p.total = ImprimeCriticas(engine, data, kPrinted);
  p.pages = surface.pages();
  p.ended = surface.ended();
  return p;
}

const char* kFooter = "Críticas do arquivo '/dados/qem.txt'  Validado em: 01/02/2026 03:04:05";

std::vector<Op> Header(int page) {
  char pag[32];
  std::snprintf(pag, sizeof pag, "Pag.: %04d", page);
  return {T(3, 5, "Relatório de Validação", 14, true),
          T(3, 6.75, "Relatório Impresso em: 12/12/2026 10:30:45", 8),
          T(3, 7.75, pag, 8),
          // 24 characters of 0.8: right-aligned at 97, x = round(77.8)
          T(78, 7.75, "Tessivar  [Versão 1.0.0]", 8),
          {'R', 3, 10, "94,0.1"},
          // 950 of 6,780 is 14.01 %: the message starts at 17
          T(3, 11.1, "Linha", 9, true),
          T(17, 11.1, "Mensagem de Erro", 9, true),
          T(90, 11.1, "Registro", 9, true)};
}

std::vector<Op> Footer() { return {{'R', 3, 95, "94,0.1"}, T(3, 95.1, kFooter, 6)}; }

TEST(CritiqueReport, OneRowPageExactly) {
  Printed p = Print(Data(1));
  ASSERT_EQ(p.total, 1);
  ASSERT_EQ(p.pages.size(), 1u);
  EXPECT_TRUE(p.ended);
  std::vector<Op> expected = Header(1);
  for (Op o :
       {Op{'P', 3, 13.35, "R"}, T(6, 13.35, "3", 8), T(17, 13.35, "CNPJ: Dígito inválido", 8), T(95, 13.35, "65", 8)})
    expected.push_back(o);
  for (Op o : Footer()) expected.push_back(o);
  EXPECT_EQ(Ops(p.pages[0]), expected);
}

// Rows start at y 13.35, one unit each; a page takes rows while y stays at
// most 91 after the row, so the 78th row ends a page.
struct PagingCase {
  const char* name;
  int rows;
  std::vector<int> rowsPerPage;
};
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class Paging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(Paging, RowsHeadersAndFootersPerPage) {
  const PagingCase& c = GetParam();
  Printed p = Print(Data(c.rows));
  ASSERT_EQ(p.total, static_cast<int>(c.rowsPerPage.size()));
  ASSERT_EQ(p.pages.size(), c.rowsPerPage.size());
  int firstRow = 1;
  for (size_t n = 0; n < p.pages.size(); ++n) {
    std::vector<Op> ops = Ops(p.pages[n]);
    const int rows = c.rowsPerPage[n];
    // A header only where a row follows.
    const std::vector<Op> header = rows ? Header(static_cast<int>(n) + 1) : std::vector<Op>{};
    ASSERT_GE(ops.size(), header.size() + 2) << "page " << n + 1;
    EXPECT_EQ(std::vector<Op>(ops.begin(), ops.begin() + static_cast<long>(header.size())), header) << "page " << n + 1;
    EXPECT_EQ(std::vector<Op>(ops.end() - 2, ops.end()), Footer()) << "page " << n + 1;
    std::vector<std::string> lineNumbers;
    for (const Op& o : ops)
      if (o.kind == 'T' && o.x == 6) lineNumbers.push_back(o.text);
    ASSERT_EQ(lineNumbers.size(), static_cast<size_t>(rows)) << "page " << n + 1;
    if (rows) {
      EXPECT_EQ(lineNumbers.front(), std::to_string(firstRow + 2));
      EXPECT_EQ(lineNumbers.back(), std::to_string(firstRow + rows + 1));
    }
    firstRow += rows;
  }
}

INSTANTIATE_TEST_SUITE_P(CritiqueReport, Paging,
                         ::testing::Values(PagingCase{"rows_fill_one_page", 77, {77}},
                                           // The 78th row leaves y past 91: the page ends, and the
                                           // closing footer stands alone on a page of its own.
                                           PagingCase{"footer_only_last_page", 78, {78, 0}},
                                           PagingCase{"page_break", 79, {78, 1}},
                                           // More critiques than a badly broken file lists at most.
                                           PagingCase{"thirty_thousand_rows", 30000,
                                                      [] {
                                                        std::vector<int> pages(384, 78);
                                                        pages.push_back(48);
                                                        return pages;
                                                      }()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CritiqueReport, AListWithoutRowsDrawsNothing) {
  Printed p = Print(Data(0));
  EXPECT_EQ(p.total, 0);
  EXPECT_FALSE(p.ended);
  ASSERT_EQ(p.pages.size(), 1u);
  EXPECT_TRUE(p.pages[0].ops.empty());
}

// Texts of one row line: what lands where, for lists whose columns the user
// narrowed, hid, or filled with texts wider than their column.
struct ColumnCase {
  const char* name;
  std::vector<ReportColumn> columns;
  std::vector<std::string> texts;
  std::vector<Op> row;  // the row's texts (pictures left out)
};
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class Columns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(Columns, RowTextsNeverOverprintTheNextColumn) {
  const ColumnCase& c = GetParam();
  CritiqueReportData d = Data(0, c.columns);
  d.rows.push_back({c.texts, validation::CritiqueKind::None});
  Printed p = Print(d);
  ASSERT_EQ(p.total, 1);
  std::vector<Op> row;
  for (const Op& o : Ops(p.pages[0]))
    if (o.kind == 'T' && std::abs(o.y - 13.35) < 1e-9) row.push_back(o);
  EXPECT_EQ(row, c.row);
}

const std::string kLong(150, 'x');

INSTANTIATE_TEST_SUITE_P(
    CritiqueReport, Columns,
    ::testing::Values(
        // The message's room ends half a unit before "65" at 95: 77.5 units,
        // 96 characters of 0.8 with the ellipsis.
        ColumnCase{
            "long_message_elided",
            {{"Linha", 950}, {"Mensagem de Erro", 5030}, {"Registro", 800}},
            {"12", kLong, "65"},
            {T(6, 13.35, "12", 8), T(17, 13.35, std::string(95, 'x') + "\xE2\x80\xA6", 8), T(95, 13.35, "65", 8)}},
        // A line number wider than its 10.5 units keeps 12 characters.
        ColumnCase{"long_first_column_elided",
                   {{"Linha", 950}, {"Mensagem de Erro", 5030}, {"Registro", 800}},
                   {"12345678901234567890", "m", "65"},
                   {T(6, 13.35, "123456789012\xE2\x80\xA6", 8), T(17, 13.35, "m", 8), T(95, 13.35, "65", 8)}},
        // Multi-byte characters are kept whole: "é" counts as one.
        ColumnCase{"elided_between_characters",
                   {{"Linha", 950}, {"Mensagem de Erro", 5030}, {"Registro", 800}},
                   {"éééééééééééééééé", "m", "65"},
                   {T(6, 13.35, "éééééééééééé\xE2\x80\xA6", 8), T(17, 13.35, "m", 8), T(95, 13.35, "65", 8)}},
        // A hidden message column prints nothing; the line number runs up
        // to the record type.
        ColumnCase{"zero_width_middle_column",
                   {{"Linha", 950}, {"Mensagem de Erro", 0}, {"Registro", 800}},
                   {"12", "hidden", "65"},
                   {T(6, 13.35, "12", 8), T(95, 13.35, "65", 8)}},
        // The shares follow the shown columns: 950 of 5,980 puts the message at 19.
        ColumnCase{"zero_width_last_column",
                   {{"Linha", 950}, {"Mensagem de Erro", 5030}, {"Registro", 0}},
                   {"12", "m", "65"},
                   {T(6, 13.35, "12", 8), T(19, 13.35, "m", 8)}},
        // Nothing to share out: no column is printed, and nothing divides by 0.
        ColumnCase{
            "all_columns_zero_width", {{"Linha", 0}, {"Mensagem de Erro", 0}, {"Registro", 0}}, {"12", "m", "65"}, {}},
        // Fewer texts than columns: the missing ones are empty.
        ColumnCase{"missing_sub_items",
                   {{"Linha", 950}, {"Mensagem de Erro", 5030}, {"Registro", 800}},
                   {"12"},
                   {T(6, 13.35, "12", 8)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CritiqueReport, PreviewTakesAtMost2500Rows) {
  EXPECT_TRUE(PreviewAccepts(0));
  EXPECT_TRUE(PreviewAccepts(2500));
  EXPECT_FALSE(PreviewAccepts(2501));
  EXPECT_FALSE(PreviewAccepts(30000));
}

TEST(PrintEngine, PositionsAfterEachOperation) {
  FixedPitchMetrics metrics;
  RecordingSurface surface(kPage, metrics);
  PrintEngine e(surface);
  e.Initialize();
  e.SetValues({.fontSize = 8});
  // Right-aligned in a field: any text ends at column + field width.
  e.PrintTextLn("abcd", 10, 20, 20);
  EXPECT_DOUBLE_EQ(surface.pages()[0].ops.back().x, 26.8);
  EXPECT_DOUBLE_EQ(e.CurrentX(), 30);
  e.PrintTextLn("ab", 40);
  EXPECT_DOUBLE_EQ(e.CurrentY(), 20);  // both on one line
  EXPECT_DOUBLE_EQ(e.CurrentX(), 41.6);
  e.PrintBlankLine(0);
  EXPECT_DOUBLE_EQ(e.CurrentX(), 41.6);
  e.PrintText("", 0);
  EXPECT_DOUBLE_EQ(e.CurrentX(), 0);
  EXPECT_DOUBLE_EQ(e.CurrentY(), 21);
  e.PrintLine(95, 3, 94);
  EXPECT_DOUBLE_EQ(e.CurrentX(), 97);
  EXPECT_DOUBLE_EQ(e.CurrentY(), 95.1);
  e.PrintImage(ReportPicture::Warning, 3, 50);
  EXPECT_DOUBLE_EQ(e.CurrentY(), 95.1);  // a picture does not move the position
  e.NewPage();
  EXPECT_EQ(e.CurrentPage(), 2);
  EXPECT_DOUBLE_EQ(e.CurrentX(), 0);
  EXPECT_DOUBLE_EQ(e.CurrentY(), 0);
  EXPECT_EQ(e.EndDoc(), 2);
  EXPECT_EQ(surface.pages().size(), 2u);
}

TEST(CritiqueReport, Formats) {
  EXPECT_EQ(PageNumberText(1), "0001");
  EXPECT_EQ(PageNumberText(10), "0010");
  EXPECT_EQ(PageNumberText(12345), "12345");
  EXPECT_EQ(FormatDateTime({2026, 1, 2, 3, 4, 5, 0}), "02/01/2026 03:04:05");
}

}  // namespace
}  // namespace tessivar::reports
