#pragma once
// The busy animation: a loop of 12 frames, one step per timer tick.
#include <cstdint>

namespace tessivar::controls {

inline constexpr int kAnimationFrames = 12;
inline constexpr int16_t kDefaultAnimationInterval = 500;  // ms

class AnimationState {
 public:
  // The frame number: 0 at creation (frame 1 on view), 1..12 once stepped.
  int Frame() const { return frame_; }
  // The frame on view, 1..12.
  int ShownFrame() const { return frame_ == 0 ? 1 : frame_; }
  // One step: the next frame, 12 wrapping to 1.
  void Step() {
    ++frame_;
    if (frame_ < 1 || frame_ > kAnimationFrames) frame_ = 1;
  }
  void Rewind() { frame_ = 1; }

  // The interval set by the host: 0 until one is set, although the timer
  // ticks every 500 ms meanwhile. A value below 1 is stored as 500.
  int16_t Interval() const { return interval_; }
  void SetInterval(int16_t ms) { interval_ = ms < 1 ? kDefaultAnimationInterval : ms; }
  int TimerInterval() const { return interval_ == 0 ? kDefaultAnimationInterval : interval_; }

 private:
  int frame_ = 0;
  int16_t interval_ = 0;
};

}  // namespace tessivar::controls
