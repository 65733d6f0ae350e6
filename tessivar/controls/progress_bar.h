#pragma once
// The percentage bar: a filled part and a centred text made of a caption, a
// blank, the number and "%". Widths are in twips, 15 to a pixel.
#include <cstdint>
#include <string>

namespace tessivar::controls {

inline constexpr int32_t kTwipsPerPixel = 15;

// The filled width for a value of 0 to 100 on a bar whose inside is
// `innerWidth` twips wide: a hundredth of the width times the value, less
// 30 (one pixel at each end), rounded half to even, never below 0. Worked
// out in 32 bits, so that a bar on a wide window never overflows.
int32_t PBarFillWidth(int32_t innerWidth, int value);

class PBarState {
 public:
  // Stores the value, clamped to 0..100, and works out the filled part and
  // the text for the given inside width.
  void SetValue(int value, int32_t innerWidth);
  int Value() const { return value_; }

  // A new caption shows from the next SetValue on.
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }

  int32_t FillWidth() const { return fillWidth_; }
  bool FillShown() const { return fillShown_; }
  const std::string& Text() const { return text_; }

 private:
  int value_ = 0;
  std::string caption_;
  int32_t fillWidth_ = 0;
  bool fillShown_ = true;
  std::string text_ = "0%";
};

}  // namespace tessivar::controls
