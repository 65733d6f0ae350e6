/*
 * Gathers the keys typed on the about tab while all three modifiers are held, and reports when the
 * sequence appears.
 */
#include "mainwindow/hidden_key_sequence.h"

namespace tessivar::mainwindow {

bool HiddenKeySequence::KeyDown(int keyCode, int shiftMask, int currentTab) {
  constexpr int kAll = kShiftMask | kCtrlMask | kAltMask;
  if ((shiftMask & kAll) != kAll || currentTab != kSobreTabIndex) return false;
  if (keyCode < 0 || keyCode > 255) return false;
  tag_.push_back(static_cast<char>(keyCode));
  if (tag_.find("KAWO") != std::string::npos) return true;
  // Dropping the oldest key keeps only the last three for the next comparison.
  if (tag_.size() == 4) tag_.erase(0, 1);
  return false;
}

}  // namespace tessivar::mainwindow
