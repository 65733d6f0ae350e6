#pragma once
// Whether the program can reach a display before the window system is
// started, so that a missing one is told in one line instead of an abort.
#include <string>

namespace tessivar::app {

// True when the platform chosen through QT_QPA_PLATFORM needs no display, or
// when the X display named by DISPLAY (or a Wayland socket) answers. When
// false, `reason` says what is missing, in one line.
bool DisplayReachable(std::string& reason);

}  // namespace tessivar::app
