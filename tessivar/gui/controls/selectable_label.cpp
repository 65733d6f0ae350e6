#include "gui/controls/selectable_label.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>

namespace tessivar::gui {

SelectableLabel::SelectableLabel(QWidget* parent) : QLabel(parent) {
  setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void SelectableLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  // The text is drawn as laid out at the end of this paint: once the whole
  // label was painted, the repaints it asked for meanwhile would draw the
  // same pixels again.
  if (event->region().contains(rect())) QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
}

}  // namespace tessivar::gui
