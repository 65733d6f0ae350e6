#pragma once
// The geometry a top-level window named `name` has when its native window is
// made: the geometry that window is created with on the display.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPlatformSurfaceEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <string>

namespace tessivar::testing {

class GeometryWhenMade : public QObject {
 public:
  explicit GeometryWhenMade(std::string name) : name_(std::move(name)) { qApp->installEventFilter(this); }
  QRect geometry;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::PlatformSurface ||
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceCreated)
      return false;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowHandle() == object && w->objectName().toStdString() == name_)
        geometry = w->windowHandle()->geometry();
    return false;
  }

 private:
  std::string name_;
};

}  // namespace tessivar::testing
