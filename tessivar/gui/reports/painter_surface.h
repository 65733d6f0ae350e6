#pragma once
// The report's drawing surface on Qt paint devices: the printer (or its PDF
// output) and the preview's page widgets. Texts are set in DejaVu Sans and
// measured at one fixed resolution, so a report lays out the same on every
// machine, on screen and on paper.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <functional>
#include <map>
#include <tuple>

#include "reports/drawing_surface.h"

namespace tessivar::gui {

// The report's fixed font family.
inline constexpr const char* kReportFontFamily = "DejaVu Sans";
QFont ReportQFont(const reports::ReportFont& font);

// Measures the report font at 1200 dots per inch, whatever the screen.
class QtTextMetrics final : public reports::TextMetrics {
 public:
  QtTextMetrics();
  double WidthPt(const reports::ReportFont& font, std::string_view utf8) const override;
  double LineHeightPt(const reports::ReportFont& font) const override;

 private:
  const QFontMetricsF& Metrics(const reports::ReportFont& font) const;
  QImage device_;
  mutable std::map<std::tuple<double, bool, bool>, QFontMetricsF> cache_;
};

// Draws on a painter inside `page` (device pixels) of a device whose logical
// resolution is `dpi`. Every page after the first is begun by `nextPage`;
// `endDocument` sends the job.
class PainterSurface final : public reports::DrawingSurface {
 public:
  PainterSurface(QPainter& painter, QRectF page, double dpi, const reports::TextMetrics& metrics,
                 std::function<void()> nextPage = {}, std::function<void()> endDocument = {});

  void BeginPage() override;
  void SetFont(const reports::ReportFont& font) override;
  double TextWidth(std::string_view utf8) override;
  double LineHeight() override;
  void DrawText(double x, double y, std::string_view utf8) override;
  void FillRect(double x, double y, double width, double height) override;
  void DrawPicture(reports::ReportPicture picture, double x, double y) override;
  void EndDocument() override;

  // The page's size in points.
  reports::PageSize PagePoints() const;

 private:
  QPointF ToDevice(double x, double y) const;

  QPainter& painter_;
  QRectF page_;
  double dpi_;
  const reports::TextMetrics& metrics_;
  std::function<void()> nextPage_;
  std::function<void()> endDocument_;
  reports::ReportFont font_;
  QFont qfont_;
  double ascent_ = 0;
  bool begun_ = false;
};

// Draws a report picture with its top-left corner at `topLeft`, `size`
// pixels square.
void PaintReportPicture(QPainter& painter, reports::ReportPicture picture, QPointF topLeft, double size);

}  // namespace tessivar::gui
