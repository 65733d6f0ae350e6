#include "gui/controls/strip_pane_tab_widget.h"

#include <QPaintEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

namespace tessivar::gui {

void StripPaneTabWidget::paintEvent(QPaintEvent* event) {
  // The document mode draws no frame of its own.
  if (documentMode()) return QTabWidget::paintEvent(event);
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  // Where the tab widget lays its pages out, as it works it out itself.
  option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
  QStylePainter painter(this);
  const QRect area = event->rect();
  for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
    painter.setClipRect(QRect(area.left(), top, area.width(), kStripRows));
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
  }
}

}  // namespace tessivar::gui
