#pragma once
// A label whose text the user may select with the mouse and copy. The
// toolkit lays the text of such a label out only as it paints it, and the
// layout asks, from within that paint, for the label to be painted again:
// each new text or width was painted twice. Starting a validation gives the
// record 10 fields new texts, and the second paint of the whole box came in
// the middle of the run.
#include <QLabel>

namespace tessivar::gui {

class SelectableLabel : public QLabel {
 public:
  explicit SelectableLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessivar::gui
