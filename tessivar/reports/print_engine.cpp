/*
 * Keeps a current position and font over a DrawingSurface and turns the report's print calls into
 * surface calls. Initialize must come first, because it begins page 1 and sends the font; NewPage
 * repeats both for each later page.
 */
#include "reports/print_engine.h"

namespace tessivar::reports {

void PrintEngine::Initialize() {
  pages_ = 1;
  font_ = ReportFont{};
  target_.BeginPage();
  target_.SetFont(font_);
  x_ = y_ = 0;
}

void PrintEngine::SetValues(const Values& v) {
  if (v.fontSize) font_.size = *v.fontSize;
  if (v.bold) font_.bold = *v.bold;
  if (v.italic) font_.italic = *v.italic;
  // The surface gets the font once, and only when some part of it changed.
  if (v.fontSize || v.bold || v.italic) target_.SetFont(font_);
  if (v.line) y_ = *v.line;
  if (v.column) x_ = *v.column;
}

void PrintEngine::PrintLine(double line, double column, double width) {
  target_.FillRect(column, line, width, 0.1);
  x_ = column + width;
  y_ = line + 0.1;
}

void PrintEngine::Place(std::string_view text, double column, std::optional<double> line,
                        std::optional<double> fieldWidth) {
  if (line) y_ = *line;
  const double width = target_.TextWidth(text);
  // With a field width the text is right-aligned: column 10, field 20 and a text 5 wide put it at
  // x 25, ending at 30.
  x_ = fieldWidth ? column + *fieldWidth - width : column;
  // An empty text draws nothing but still moves x by its width.
  if (!text.empty()) target_.DrawText(x_, y_, text);
  x_ += width;
}

void PrintEngine::PrintText(std::string_view text, double column, std::optional<double> line,
                            std::optional<double> fieldWidth) {
  Place(text, column, line, fieldWidth);
  PrintBlankLine(1);
}

void PrintEngine::PrintTextLn(std::string_view text, double column, std::optional<double> line,
                              std::optional<double> fieldWidth) {
  Place(text, column, line, fieldWidth);
}

void PrintEngine::PrintImage(ReportPicture picture, double x, double y) { target_.DrawPicture(picture, x, y); }

// A count of zero or less moves nothing; each line uses the current font's height.
void PrintEngine::PrintBlankLine(int lines) {
  for (int i = 0; i < lines; ++i) {
    x_ = 0;
    y_ += target_.LineHeight();
  }
}

void PrintEngine::NewPage() {
  ++pages_;
  target_.BeginPage();
  target_.SetFont(font_);
  x_ = y_ = 0;
}

int PrintEngine::EndDoc() {
  target_.EndDocument();
  return pages_;
}

}  // namespace tessivar::reports
