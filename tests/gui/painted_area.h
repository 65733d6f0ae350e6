#pragma once
// What of one widget itself was painted, as the paint events it got say.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace tessivar::testing {

class PaintedArea : public QObject {
 public:
  explicit PaintedArea(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
  // True when the paints covered the whole widget.
  bool Whole(const QWidget& w) const { return (QRegion(w.rect()) - region).isEmpty(); }
  QRegion region;
};

}  // namespace tessivar::testing
