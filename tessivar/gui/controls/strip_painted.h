#pragma once
// Frames drawn in strips of a few dozen rows. The toolkit hands any line or
// fill taller than about a hundred rows to its worker threads in pieces,
// and on the first paint of the main window waking those threads takes
// longer than the drawing: the long edges of the tab pane and of the group
// boxes held the window's first frame back by more than a millisecond.
// Drawn strip by strip, every piece stays on the painting thread; the
// pixels are the same.
#include <QGroupBox>
#include <QRegion>
#include <QTabWidget>

namespace tessivar::gui {

// Rows per strip: below the height the toolkit splits over its threads.
inline constexpr int kStripRows = 64;
// The toolkit counts pieces of rows, not rows: an area of several pieces
// (labels repainted inside a box) puts more than one on a row, and its
// strips are made lower.
int StripRowsFor(const QRegion& area);

class StripPaneTabWidget : public QTabWidget {
 public:
  using QTabWidget::QTabWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A page whose contents change (a label given a new text) asks for a new
  // layout all the way up, and the tab widget answers each request by
  // placing its bar and pane again and repainting the whole of itself. Its
  // bar and pane depend only on its own size and on what its bar asks for:
  // while neither changed, the request is only passed up.
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LaidOut();  // the bar and pane were just placed for the present size and bar
  QSize laidOutSize_, laidOutBar_;
};

class StripGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessivar::gui
