#include "reports/critique_report.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <ctime>

#include "foundation/file_version_utils.h"
#include "validation/critique_rows.h"

namespace tessivar::reports {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";
// Room kept between a text and the column after it.
constexpr double kColumnGap = 0.5;
constexpr double kLeft = 3;
constexpr double kRight = 97;
constexpr double kRowTextLeft = 6;  // the icon stands at the left margin

// Nearest whole number, halves to even.
double Round(double v) { return std::nearbyint(v); }

// Where each column's text goes, from the columns' shares of the list's width.
struct ColumnPlaces {
  std::vector<double> start;  // x of a left-aligned text
  std::vector<bool> shown;
};

ColumnPlaces PlaceColumns(const std::vector<ReportColumn>& columns, double scaleWidth) {
  ColumnPlaces p;
  const size_t n = columns.size();
  p.start.assign(n, kLeft);
  p.shown.assign(n, false);
  double total = 0;
  for (const ReportColumn& c : columns) total += Round(c.width > 0 ? c.width : 0);
  double before = 0;  // the shares of the columns to the left
  for (size_t k = 0; k < n; ++k) {
    const double width = columns[k].width > 0 ? columns[k].width : 0;
    // With every column at width 0 nothing is shown and nothing is divided.
    const double share = total > 0 ? width * 100 / total : 0;  // percent of the summed widths
    p.shown[k] = Round(width) > 0;
    if (k > 0) p.start[k] = Round(before * scaleWidth / 100 + kLeft);
    before += share;
  }
  return p;
}

// One line of column texts at the current y: the first at `firstX`, the last
// right-aligned at 97, the others at their column; each text is shortened
// where it would run into the next shown column.
void PrintColumns(PrintEngine& e, const ColumnPlaces& p, const std::vector<std::string>& texts, double firstX) {
  const size_t n = p.shown.size();
  if (n == 0) return;
  auto textOf = [&](size_t k) -> const std::string& {
    static const std::string kNone;
    return k < texts.size() ? texts[k] : kNone;
  };
  const size_t last = n - 1;
  std::string lastText;
  double lastX = kRight;
  if (p.shown[last]) {
    // Right-aligned, the last text may reach left into its own column's
    // margin, but not to the start of the shown column before it.
    double from = firstX;
    double gap = 0;
    for (size_t j = last; j-- > 0;) {
      if (!p.shown[j]) continue;
      from = j == 0 ? firstX : p.start[j];
      gap = kColumnGap;
      break;
    }
    lastText = ElideToWidth(e, textOf(last), kRight - from - gap);
    lastX = Round(e.ScaleWidth() - e.TextWidth(lastText) - (e.ScaleWidth() - kRight));
  }
  for (size_t k = 0; k < last; ++k) {
    if (!p.shown[k]) continue;
    const double x = k == 0 ? firstX : p.start[k];
    double limit = kRight;
    bool followed = false;
    for (size_t j = k + 1; j < n; ++j) {
      if (!p.shown[j]) continue;
      limit = j == last ? lastX : p.start[j];
      followed = true;
      break;
    }
    e.PrintTextLn(ElideToWidth(e, textOf(k), limit - x - (followed ? kColumnGap : 0)), x);
  }
  if (p.shown[last]) e.PrintTextLn(lastText, lastX);
}

void Cabecalho(PrintEngine& e, const ColumnPlaces& p, const CritiqueReportData& data, const std::string& printedAt) {
  e.SetValues({.fontSize = 14, .bold = true});
  e.PrintText("Relatório de Validação", kLeft, 5);
  e.SetValues({.fontSize = 8, .bold = false});
  e.PrintText("Relatório Impresso em: " + printedAt, kLeft);
  e.PrintTextLn("Pag.: " + PageNumberText(e.CurrentPage()), kLeft);
  const std::string program = "Tessivar  [" + data.version + "]";
  e.PrintText(program, Round(e.ScaleWidth() - e.TextWidth(program) - (e.ScaleWidth() - kRight)));
  e.PrintLine(Round(e.CurrentY() + 1), kLeft, kRight - kLeft);
  e.SetValues({.fontSize = 8});
  e.PrintBlankLine(1);
  e.SetValues({.fontSize = 9, .bold = true});
  std::vector<std::string> captions;
  captions.reserve(data.columns.size());
  for (const ReportColumn& c : data.columns) captions.push_back(c.caption);
  PrintColumns(e, p, captions, kLeft);
  e.PrintBlankLine(2);
  e.SetValues({.fontSize = 10, .bold = false});
}

void Row(PrintEngine& e, const ColumnPlaces& p, const ReportRow& row) {
  e.SetValues({.fontSize = 8, .column = kLeft});
  if (row.kind != validation::CritiqueKind::None)
    e.PrintImage(row.kind == validation::CritiqueKind::Warning ? ReportPicture::Warning : ReportPicture::Rejection,
                 kLeft, e.CurrentY());
  PrintColumns(e, p, row.texts, kRowTextLeft);
  e.PrintBlankLine(1);
}

void Footer(PrintEngine& e, const CritiqueReportData& data) {
  e.PrintLine(95, kLeft, kRight - kLeft);
  e.SetValues({.fontSize = 6, .column = kLeft});
  e.PrintTextLn("Críticas do arquivo '" + data.filePath + "'  Validado em: " + data.validatedAt, kLeft);
}

}  // namespace

std::string FormatDateTime(const LocalDateTime& w) {
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", w.day, w.month, w.year, w.hour, w.minute, w.second);
  return text;
}

std::string FormatFileStamp(const OwnFileStamp& stamp) { return FormatDateTime(LocalDateTimeOf(stamp.seconds)); }

std::string PageNumberText(int page) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", page);
  return text;
}

std::string ElideToWidth(PrintEngine& e, const std::string& text, double room) {
  if (e.TextWidth(text) <= room) return text;
  // Character boundaries of the text, so that no character is cut in two.
  std::vector<size_t> ends;
  for (size_t i = 1; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  // The longest prefix that fits with the ellipsis: prefixes of 0 .. lo
  // characters fit, those of hi or more do not.
  size_t lo = 0, hi = ends.size();
  if (e.TextWidth(kEllipsis) > room) return "";
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (e.TextWidth(text.substr(0, ends[mid - 1]) + kEllipsis) <= room)
      lo = mid;
    else
      hi = mid;
  }
  return (lo == 0 ? std::string() : text.substr(0, ends[lo - 1])) + kEllipsis;
}

int ImprimeCriticas(PrintEngine& e, const CritiqueReportData& data, const LocalDateTime& printedAt) {
  if (data.rows.empty()) return 0;
  e.SetValues({.line = 0});
  const ColumnPlaces places = PlaceColumns(data.columns, e.ScaleWidth());
  const std::string printed = FormatDateTime(printedAt);
  for (const ReportRow& row : data.rows) {
    if (e.CurrentY() < 10) Cabecalho(e, places, data, printed);
    Row(e, places, row);
    if (e.CurrentY() > 91) {
      Footer(e, data);
      e.NewPage();
    }
  }
  Footer(e, data);
  return e.EndDoc();
}

CritiqueReportData BuildCritiqueReportData(const validation::ValidationSession& s, const ListedCritiques& listed) {
  static const char* const kCaptions[] = {validation::kLineHeader, validation::kMessageHeader,
                                          validation::kRecordHeader};
  CritiqueReportData data;
  const size_t columns = std::min(listed.columnWidths.size(), std::size(kCaptions));
  for (size_t c = 0; c < columns; ++c) data.columns.push_back({kCaptions[c], listed.columnWidths[c]});
  data.rows.reserve(listed.indices.size());
  for (int32_t index : listed.indices) {
    validation::CritiqueRow item = validation::CritiqueRowOf(s, index);
    ReportRow row;
    std::string texts[] = {std::move(item.line), std::move(item.message), std::move(item.recordType)};
    row.texts.assign(std::make_move_iterator(texts), std::make_move_iterator(texts + columns));
    row.kind = item.kind;
    data.rows.push_back(std::move(row));
  }
  data.filePath = s.file.gsArquivoAtual;
  data.validatedAt = FormatFileStamp(s.file.gdtModificacao);
  data.version = VersionText();
  return data;
}

}  // namespace tessivar::reports
