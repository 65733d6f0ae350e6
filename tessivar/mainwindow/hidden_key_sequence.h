#pragma once
// The hidden key sequence of the "Sobre" tab: with Shift, Ctrl and Alt held
// on that tab, typing K, A, W, O reveals a hidden label.
#include <string>

namespace tessivar::mainwindow {

inline constexpr int kSobreTabIndex = 5;
// Shift mask bits of a key event.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

class HiddenKeySequence {
 public:
  // One key pressed on the tab strip: its code (letter keys give upper-case
  // codes), the modifiers held and the current tab. True when the hidden
  // label is to be revealed. Codes outside 0..255 (keys without a character,
  // such as the modifiers themselves) are ignored.
  bool KeyDown(int keyCode, int shiftMask, int currentTab);
  // The last keys typed: at most the last three before each new one, unless
  // the sequence has been typed.
  const std::string& Tag() const { return tag_; }

 private:
  std::string tag_;
};

}  // namespace tessivar::mainwindow
