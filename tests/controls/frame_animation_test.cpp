/*
 * Tests AnimationState: the frame it counts runs from 1 to 12 and wraps, the frame it shows starts
 * at 1, and an interval below 1 is stored as 500, which is also the timer interval before any is
 * set.
 */
#include "controls/frame_animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessivar::controls {
namespace {

TEST(Animation, StepsRunThroughTwelveFramesAndWrap) {
  AnimationState a;
  EXPECT_EQ(a.Frame(), 0);
  EXPECT_EQ(a.ShownFrame(), 1);
  std::vector<int> frames;
  for (int i = 0; i < 14; ++i) {
    a.Step();
    frames.push_back(a.Frame());
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2}));
  // After Rewind one Step lands on 2, where a new state's first Step gives 1.
  a.Rewind();
  EXPECT_EQ(a.ShownFrame(), 1);
  a.Step();
  EXPECT_EQ(a.Frame(), 2);
}

TEST(Animation, IntervalBelowOneBecomesDefault) {
  struct Case {
    int16_t set;
    int16_t stored;
  };
  const Case cases[] = {{0, 500}, {-5, 500}, {-32768, 500}, {1, 1}, {200, 200}, {32767, 32767}};
  for (const Case& c : cases) {
    AnimationState a;
    // A new state reads 0 as its interval yet runs its timer at 500.
    EXPECT_EQ(a.Interval(), 0);
    EXPECT_EQ(a.TimerInterval(), 500);
    a.SetInterval(c.set);
    EXPECT_EQ(a.Interval(), c.stored) << c.set;
    EXPECT_EQ(a.TimerInterval(), c.stored) << c.set;
  }
}

}  // namespace
}  // namespace tessivar::controls
