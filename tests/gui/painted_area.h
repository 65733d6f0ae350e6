#pragma once
// What of one widget itself was painted, and how many times, as the paint
// events it got say; only those while `counted` holds, when it is given.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <utility>

namespace tessivar::testing {

class PaintedArea : public QObject {
 public:
  explicit PaintedArea(QWidget* w, std::function<bool()> counted = {}) : counted_(std::move(counted)) {
    w->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && (!counted_ || counted_())) {
      region += static_cast<QPaintEvent*>(e)->region();
      ++paints;
    }
    return false;
  }
  // True when the paints covered the whole widget.
  bool Whole(const QWidget& w) const { return (QRegion(w.rect()) - region).isEmpty(); }
  QRegion region;
  int paints = 0;

 private:
  std::function<bool()> counted_;
};

}  // namespace tessivar::testing
