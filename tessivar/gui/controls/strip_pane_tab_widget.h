#pragma once
// A tab widget that draws its pane's frame in strips of a few dozen rows.
// The toolkit hands any line or fill taller than about a hundred rows to
// its worker threads in pieces, and on the first paint of the main window
// waking those threads takes longer than the drawing: the frame's long
// edges alone held the window's first frame back by more than a
// millisecond. Drawn strip by strip, every piece stays on this thread; the
// pixels are the same.
#include <QTabWidget>

namespace tessivar::gui {

class StripPaneTabWidget : public QTabWidget {
 public:
  // Rows per strip: below the height the toolkit splits over its threads.
  static constexpr int kStripRows = 64;

  using QTabWidget::QTabWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessivar::gui
