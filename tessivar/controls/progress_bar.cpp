#include "controls/progress_bar.h"

#include <cmath>

namespace tessivar::controls {

int32_t PBarFillWidth(int32_t innerWidth, int value) {
  // Same order of operations as the bar has always used; nearbyint rounds a
  // half to the even neighbour.
  double exact = static_cast<double>(innerWidth) / 100.0 * value - 30.0;
  double w = std::nearbyint(exact);
  return w < 0 ? 0 : static_cast<int32_t>(w);
}

void PBarState::SetValue(int value, int32_t innerWidth) {
  if (value > 100) value = 100;
  if (value < 0) value = 0;
  value_ = value;
  fillWidth_ = PBarFillWidth(innerWidth, value);
  if (fillWidth_ < 1) {
    fillShown_ = false;
    text_ = caption_ + " 0%";
  } else {
    fillShown_ = true;
    text_ = caption_ + " " + std::to_string(value) + "%";
  }
}

}  // namespace tessivar::controls
