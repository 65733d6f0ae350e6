#pragma once
// The drawing engine the report draws through: a current position and font
// on a page of 0 to 100 units across and down, texts that end their line or
// continue it, rules, pictures and page turns, on any drawing surface.
#include <optional>
#include <string>
#include <string_view>

#include "reports/drawing_surface.h"

namespace tessivar::reports {

class PrintEngine {
 public:
  // The surface must outlive the engine.
  explicit PrintEngine(DrawingSurface& target) : target_(target) {}

  // Begins page 1 with the position at (0, 0).
  void Initialize();

  // Each value given is set, in this order: font size, bold, italic, then y
  // (`line`), then x (`column`); an omitted value stays as it is.
  struct Values {
    std::optional<double> fontSize{};
    std::optional<bool> bold{};
    std::optional<bool> italic{};
    std::optional<double> column{};
    std::optional<double> line{};
  };
  void SetValues(const Values& v);

  // A black band from (column, line) to (column + width, line + 0.1); the
  // position moves to its end.
  void PrintLine(double line, double column, double width);
  // Prints at x = column (or, with `fieldWidth`, so that the text ends at
  // column + fieldWidth) and at y = `line` when given, then ends the line:
  // x returns to 0 and y moves down by one line of the current font.
  void PrintText(std::string_view text, double column, std::optional<double> line = {},
                 std::optional<double> fieldWidth = {});
  // As PrintText, but the position stays on the line, just after the text.
  void PrintTextLn(std::string_view text, double column, std::optional<double> line = {},
                   std::optional<double> fieldWidth = {});
  // Draws a picture at (x, y); the position does not move.
  void PrintImage(ReportPicture picture, double x, double y);
  // `lines` empty lines.
  void PrintBlankLine(int lines);
  void NewPage();
  // Ends the document and returns the page count.
  int EndDoc();

  int CurrentPage() const { return pages_; }
  double CurrentX() const { return x_; }
  double CurrentY() const { return y_; }
  double ScaleWidth() const { return 100; }
  double TextWidth(std::string_view text) { return target_.TextWidth(text); }

 private:
  void Place(std::string_view text, double column, std::optional<double> line, std::optional<double> fieldWidth);

  DrawingSurface& target_;
  ReportFont font_;
  int pages_ = 0;
  double x_ = 0, y_ = 0;
};

}  // namespace tessivar::reports
