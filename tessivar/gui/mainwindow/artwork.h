#pragma once
// The program's pictures, drawn rather than shipped: its icon and the
// banners above the tabs.
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace tessivar::gui {

QPixmap ProgramPicture(int size);
QIcon ProgramIcon();
// The font of the name on a banner `height` pixels high.
QFont BannerFont(int height);
// A banner over the tabs; each index has a shade of its own. It is drawn
// when shown, so banners out of sight cost nothing at start-up.
class Banner : public QWidget {
 public:
  Banner(int index, QWidget* parent = nullptr) : QWidget(parent), index_(index) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int index_;
};

}  // namespace tessivar::gui
