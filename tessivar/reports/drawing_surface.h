#pragma once
// What a report draws on: a page whose coordinates run from 0 at the left
// and top edge to 100 at the right and bottom edge, whatever the target
// (printer, preview page, or a recording for tests). Font sizes are points.
#include <string>
#include <string_view>

namespace tessivar::reports {

struct ReportFont {
  double size = 10;  // points
  bool bold = false;
  bool italic = false;
  bool operator==(const ReportFont&) const = default;
};

// The pictures a report draws beside its rows.
enum class ReportPicture { Warning, Rejection };
// A picture's own size, across and down, in points.
inline constexpr double kPictureSizePt = 8;

// A page's drawable area in points (an A4 sheet, 210 x 297 mm, unless a
// printer says otherwise).
struct PageSize {
  double widthPt = 210 / 25.4 * 72;
  double heightPt = 297 / 25.4 * 72;
};

// Measures text in points for one font: the width of a text and the height
// of one line.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual double WidthPt(const ReportFont& font, std::string_view utf8) const = 0;
  virtual double LineHeightPt(const ReportFont& font) const = 0;
};

// Metrics that need no font files: every character half an em wide, a line
// one and a quarter em high. Layout tests use them for exact positions.
class FixedPitchMetrics final : public TextMetrics {
 public:
  double WidthPt(const ReportFont& font, std::string_view utf8) const override;
  double LineHeightPt(const ReportFont& font) const override { return font.size * 1.25; }
};

class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;
  // Begins the next page, the first one included.
  virtual void BeginPage() = 0;
  virtual void SetFont(const ReportFont& font) = 0;
  // The width of a text in the current font, across, in page units.
  virtual double TextWidth(std::string_view utf8) = 0;
  // One line of the current font, down, in page units.
  virtual double LineHeight() = 0;
  // Draws a text in the current font with its top-left corner at (x, y).
  virtual void DrawText(double x, double y, std::string_view utf8) = 0;
  // Fills a black band.
  virtual void FillRect(double x, double y, double width, double height) = 0;
  virtual void DrawPicture(ReportPicture picture, double x, double y) = 0;
  // The document is complete (the printer sends the job).
  virtual void EndDocument() = 0;
};

}  // namespace tessivar::reports
