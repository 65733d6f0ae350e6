#include "gui/controls/strip_painted.h"

#include <QPaintEvent>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace tessivar::gui {

namespace {

// Calls `draw` once for each strip of the area to be painted, clipped to it
// and with the painter as it was at first: a style may leave its pen or
// brush changed.
template <typename Draw>
void InStrips(QPainter& painter, const QRect& area, Draw draw) {
  for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
    painter.save();
    painter.setClipRect(QRect(area.left(), top, area.width(), kStripRows));
    draw();
    painter.restore();
  }
}

}  // namespace

void StripPaneTabWidget::paintEvent(QPaintEvent* event) {
  // The document mode draws no frame of its own.
  if (documentMode()) return QTabWidget::paintEvent(event);
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  // Where the tab widget lays its pages out, as it works it out itself.
  option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
  QStylePainter painter(this);
  InStrips(painter, event->rect(), [&] { painter.drawPrimitive(QStyle::PE_FrameTabWidget, option); });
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
  InStrips(painter, event->rect(), [&] { painter.drawComplexControl(QStyle::CC_GroupBox, option); });
}

}  // namespace tessivar::gui
