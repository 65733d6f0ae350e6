#pragma once
// The program's pictures, drawn rather than shipped: its icon and the
// banners above the tabs.
#include <QIcon>
#include <QPixmap>

namespace tessivar::gui {

QPixmap ProgramPicture(int size);
QIcon ProgramIcon();
// A banner of the given size for the tab of that index.
QPixmap BannerPicture(int index, int width, int height);

}  // namespace tessivar::gui
