#pragma once
// A busy animation: a loop of 12 frames of 32 x 32 pixels, one per timer
// tick. Stopped at creation, showing frame 1, with the timer at 500 ms.
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>

#include "controls/frame_animation.h"

class QLabel;
class QTimer;

namespace tessivar::gui {

class Animation : public QWidget {
  Q_OBJECT

 public:
  explicit Animation(QWidget* parent = nullptr);

  // Runs from the current frame.
  void StartAnimation();
  // Back to frame 1, which shows, and the timer stops.
  void StopAnimation();
  // The timer stops; the current frame stays on view.
  void PauseAnimation();
  // One step, as a timer tick; also while stopped.
  void NextAnimation();
  // 0 until set; a value below 1 is stored as 500.
  int16_t IntervalAnimation() const { return state_.Interval(); }
  void SetIntervalAnimation(int16_t ms);

  // The frame number: 0 at creation, 1..12 once stepped.
  int Frame() const { return state_.Frame(); }

  QSize sizeHint() const override;

 private:
  void ShowFrame();

  controls::AnimationState state_;
  std::array<QPixmap, controls::kAnimationFrames> frames_;  // painted as first shown
  QLabel* picImage_;
  QTimer* tmrDelay_;
};

}  // namespace tessivar::gui
