/*
 * Draws reports with QPainter, keeping measurement apart from drawing. QtTextMetrics measures text
 * on a 1×1 image set to 1200 dots per inch and caches one QFontMetricsF per size, bold and italic.
 * PainterSurface takes coordinates in percent of the page and maps them onto the device rectangle.
 * Its text widths and line heights come from those metrics in points and are turned into page
 * percent, so layout does not depend on the painter's device. The constructor applies the default
 * font, and SetFont updates the painter's font and the ascent used by DrawText. BeginPage moves to
 * a new page on each call after the first.
 */
#include "gui/reports/painter_surface.h"

#include <QPainterPath>
#include <QPolygonF>

#include "gui/services/qt_services.h"

namespace tessivar::gui {

namespace {

// Every measurement is made at this resolution and converted to points by the factor 72 / 1200.
constexpr double kMeasureDpi = 1200;

}  // namespace

QFont ReportQFont(const reports::ReportFont& font) {
  QFont f(QString::fromLatin1(kReportFontFamily));
  f.setPointSizeF(font.size);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  // Hinting bends widths to the pixel grid of each device; without it the
  // measure and the drawing agree at any resolution.
  f.setHintingPreference(QFont::PreferNoHinting);
  // Characters missing from this family are not drawn from other fonts, so widths depend on this
  // family alone.
  f.setStyleStrategy(QFont::NoFontMerging);
  return f;
}

QtTextMetrics::QtTextMetrics() : device_(1, 1, QImage::Format_RGB32) {
  // 1200 / 0.0254 = 47244.09, which rounds to 47244 dots per meter on both axes.
  const int dotsPerMeter = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
  device_.setDotsPerMeterX(dotsPerMeter);
  device_.setDotsPerMeterY(dotsPerMeter);
}

const QFontMetricsF& QtTextMetrics::Metrics(const reports::ReportFont& font) const {
  // The family is fixed, so size, bold and italic are enough to tell fonts apart.
  auto key = std::make_tuple(font.size, font.bold, font.italic);
  auto it = cache_.find(key);
  // The map never erases entries, and map nodes do not move, so the returned reference stays valid
  // for the object's life.
  if (it == cache_.end()) it = cache_.emplace(key, QFontMetricsF(ReportQFont(font), &device_)).first;
  return it->second;
}

double QtTextMetrics::WidthPt(const reports::ReportFont& font, std::string_view utf8) const {
  // For example, an advance of 1200 device units at 1200 dpi gives 72 pt, one inch.
  return Metrics(font).horizontalAdvance(Q(utf8)) * 72.0 / kMeasureDpi;
}

double QtTextMetrics::LineHeightPt(const reports::ReportFont& font) const {
  return Metrics(font).height() * 72.0 / kMeasureDpi;
}

PainterSurface::PainterSurface(QPainter& painter, QRectF page, double dpi, const reports::TextMetrics& metrics,
                               std::function<void()> nextPage, std::function<void()> endDocument)
    : painter_(painter),
      page_(page),
      dpi_(dpi),
      metrics_(metrics),
      nextPage_(std::move(nextPage)),
      endDocument_(std::move(endDocument)) {
  SetFont(font_);
}

reports::PageSize PainterSurface::PagePoints() const {
  // For example, a page 4960 px wide at 600 dpi gives 4960 × 72 / 600 = 595.2 pt.
  return {page_.width() * 72.0 / dpi_, page_.height() * 72.0 / dpi_};
}

QPointF PainterSurface::ToDevice(double x, double y) const {
  // The inputs are percentages: x = 50 lands halfway across the page rectangle, offset by its left
  // edge.
  return {page_.left() + x * page_.width() / 100.0, page_.top() + y * page_.height() / 100.0};
}

void PainterSurface::BeginPage() {
  // The device starts on its first page.
  if (begun_ && nextPage_) nextPage_();
  begun_ = true;
}

void PainterSurface::SetFont(const reports::ReportFont& font) {
  font_ = font;
  qfont_ = ReportQFont(font);
  painter_.setFont(qfont_);
  // The ascent is measured on the painter's own device, because it places the baseline in that
  // device's pixels.
  ascent_ = QFontMetricsF(qfont_, painter_.device()).ascent();
}

double PainterSurface::TextWidth(std::string_view utf8) {
  // For example, 59.52 pt of text on a 595.2 pt page gives 10, a tenth of the page width.
  return metrics_.WidthPt(font_, utf8) * 100.0 / PagePoints().widthPt;
}

double PainterSurface::LineHeight() { return metrics_.LineHeightPt(font_) * 100.0 / PagePoints().heightPt; }

void PainterSurface::DrawText(double x, double y, std::string_view utf8) {
  QPointF at = ToDevice(x, y);
  // y is the top of the text, and drawText takes a baseline, so the ascent is added.
  at.setY(at.y() + ascent_);
  painter_.setPen(Qt::black);
  painter_.drawText(at, Q(utf8));
}

void PainterSurface::FillRect(double x, double y, double width, double height) {
  const QPointF a = ToDevice(x, y), b = ToDevice(x + width, y + height);
  // normalized() turns a negative width or height into a proper rectangle.
  painter_.fillRect(QRectF(a, b).normalized(), Qt::black);
}

void PainterSurface::DrawPicture(reports::ReportPicture picture, double x, double y) {
  // The picture's point size becomes pixels at the device's dpi; at 600 dpi each point is 600 / 72
  // ≈ 8.33 px.
  PaintReportPicture(painter_, picture, ToDevice(x, y), reports::kPictureSizePt * dpi_ / 72.0);
}

void PainterSurface::EndDocument() {
  if (endDocument_) endDocument_();
}

void PaintReportPicture(QPainter& painter, reports::ReportPicture picture, QPointF topLeft, double size) {
  // Drawn rather than taken from the desktop's theme, so that every machine
  // prints the same picture.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(topLeft, QSizeF(size, size));
  QPen outline(Qt::black);
  // The outline is 1/16 of the size, and the mark below is twice as thick.
  outline.setWidthF(size / 16);
  painter.setPen(outline);
  // A warning gets a black mark on a yellow triangle; any other picture gets a white cross on a
  // red circle.
  QPen mark(picture == reports::ReportPicture::Warning ? Qt::black : Qt::white);
  mark.setWidthF(size / 8);
  mark.setCapStyle(Qt::RoundCap);
  if (picture == reports::ReportPicture::Warning) {
    QPolygonF triangle;
    triangle << QPointF(box.center().x(), box.top()) << box.bottomRight() << box.bottomLeft();
    painter.setBrush(QColor(255, 204, 0));
    painter.drawPolygon(triangle);
    painter.setPen(mark);
    const double cx = box.center().x();
    // The exclamation stroke runs from 35% to 68% of the height, and its dot sits at 84%.
    painter.drawLine(QPointF(cx, box.top() + size * 0.35), QPointF(cx, box.top() + size * 0.68));
    painter.drawPoint(QPointF(cx, box.top() + size * 0.84));
  } else {
    painter.setBrush(QColor(204, 0, 0));
    painter.drawEllipse(box);
    painter.setPen(mark);
    // The cross's arms start and end 30% in from each corner of the box.
    const double in = size * 0.3;
    painter.drawLine(box.topLeft() + QPointF(in, in), box.bottomRight() - QPointF(in, in));
    painter.drawLine(box.topRight() + QPointF(-in, in), box.bottomLeft() + QPointF(in, -in));
  }
  // Puts back the pen, brush and render hints saved above, so the caller's painter state is
  // unchanged.
  painter.restore();
}

}  // namespace tessivar::gui
