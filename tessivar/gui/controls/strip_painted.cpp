#include "gui/controls/strip_painted.h"

#include <QPaintEvent>
#include <QRegion>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <algorithm>

namespace tessivar::gui {

namespace {

// Calls `draw` once for each strip of the area to be painted, clipped to it
// and with the painter as it was at first: a style may leave its pen or
// brush changed.
template <typename Draw>
void InStrips(QPainter& painter, const QRegion& region, Draw draw) {
  const QRect area = region.boundingRect();
  const int rows = StripRowsFor(region);
  for (int top = area.top(); top <= area.bottom(); top += rows) {
    painter.save();
    painter.setClipRect(QRect(area.left(), top, area.width(), rows));
    draw();
    painter.restore();
  }
}

}  // namespace

int StripRowsFor(const QRegion& area) {
  // The pieces of a region come in bands of rows: the most pieces in one
  // band is the most on a row.
  int most = 1, inBand = 0, bandTop = 0, bandBottom = -1;
  for (const QRect& r : area) {
    inBand = (r.top() == bandTop && r.bottom() == bandBottom) ? inBand + 1 : 1;
    bandTop = r.top();
    bandBottom = r.bottom();
    most = std::max(most, inBand);
  }
  return std::max(1, kStripRows / most);
}

void StripPaneTabWidget::paintEvent(QPaintEvent* event) {
  // The document mode draws no frame of its own.
  if (documentMode()) return QTabWidget::paintEvent(event);
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  // Where the tab widget lays its pages out, as it works it out itself.
  option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
  QStylePainter painter(this);
  InStrips(painter, event->region(), [&] { painter.drawPrimitive(QStyle::PE_FrameTabWidget, option); });
}

bool StripPaneTabWidget::event(QEvent* event) {
  if (event->type() != QEvent::LayoutRequest || !isVisible()) return QTabWidget::event(event);
  const QSize bar = tabBar()->sizeHint();
  if (laidOutSize_.isValid() && size() == laidOutSize_ && bar == laidOutBar_) {
    updateGeometry();
    return true;
  }
  const bool handled = QTabWidget::event(event);
  LaidOut();
  return handled;
}

void StripPaneTabWidget::showEvent(QShowEvent* event) {
  QTabWidget::showEvent(event);
  LaidOut();
}

void StripPaneTabWidget::resizeEvent(QResizeEvent* event) {
  QTabWidget::resizeEvent(event);
  if (isVisible()) LaidOut();
}

void StripPaneTabWidget::LaidOut() {
  laidOutSize_ = size();
  laidOutBar_ = tabBar()->sizeHint();
}

void StripGroupBox::paintEvent(QPaintEvent* event) {
  // Some styles draw the frame of a box with a check box under a clip of
  // their own, which lets a later strip's frame cross the check box drawn
  // before it: such a box is painted whole.
  if (isCheckable()) return QGroupBox::paintEvent(event);
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  QStylePainter painter(this);
  InStrips(painter, event->region(), [&] { painter.drawComplexControl(QStyle::CC_GroupBox, option); });
}

}  // namespace tessivar::gui
