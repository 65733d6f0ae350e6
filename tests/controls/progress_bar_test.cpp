/*
 * Checks PBarState, which takes a percentage together with the bar's inner width in SetValue. From
 * these it clamps the value to 0–100 and derives the filled width and whether the fill shows. The
 * caption-and-percent text is rebuilt only at that call.
 */
#include "controls/progress_bar.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivar::controls {
namespace {

TEST(PBar, ValueGivesFilledWidthAndText) {
  struct Case {
    const char* name;
    int32_t innerWidth;
    int value;
    int storedValue;
    int32_t fill;
    bool shown;
    const char* text;
  };
  // The fill is width × percent / 100, less 30, rounded half to even and shown only when above 0.
  // For 4250 at 1% that is 42.5 − 30 = 12.5, so 12; 4350 gives 13.5, so 14. For 2000 at 1% it is
  // −10, so the fill is hidden and the text reads 0%.
  const Case cases[] = {
      {"half of 3,000", 3000, 50, 50, 1470, true, "Processando... 50%"},
      {"full bar ends a pixel early", 3000, 100, 100, 2970, true, "Processando... 100%"},
      {"zero hides the bar", 3000, 0, 0, 0, false, "Processando... 0%"},
      {"above 100 is 100", 3000, 150, 100, 2970, true, "Processando... 100%"},
      {"above a byte is 100", 3000, 300, 100, 2970, true, "Processando... 100%"},
      {"below 0 is 0", 3000, -5, 0, 0, false, "Processando... 0%"},
      {"too small to show keeps its value", 2000, 1, 1, 0, false, "Processando... 0%"},
      {"exactly 1 twip shows", 3100, 1, 1, 1, true, "Processando... 1%"},
      {"a half rounds down to even", 4250, 1, 1, 12, true, "Processando... 1%"},
      {"a half rounds up to even", 4350, 1, 1, 14, true, "Processando... 1%"},
      {"wider than 16 bits", 60000, 100, 100, 59970, true, "Processando... 100%"},
      {"no width at all", 0, 100, 100, 0, false, "Processando... 0%"},
  };
  for (const Case& c : cases) {
    PBarState bar;
    bar.SetCaption("Processando...");
    bar.SetValue(c.value, c.innerWidth);
    EXPECT_EQ(bar.Value(), c.storedValue) << c.name;
    EXPECT_EQ(bar.FillWidth(), c.fill) << c.name;
    EXPECT_EQ(bar.FillShown(), c.shown) << c.name;
    EXPECT_EQ(bar.Text(), c.text) << c.name;
  }
}

TEST(PBar, EmptyCaptionLeavesLeadingBlank) {
  PBarState bar;
  // Before any SetValue the text has no caption part at all, so no blank precedes the percent.
  EXPECT_EQ(bar.Text(), "0%");
  bar.SetValue(45, 3000);
  EXPECT_EQ(bar.Text(), " 45%");
  bar.SetValue(0, 3000);
  EXPECT_EQ(bar.Text(), " 0%");
}

TEST(PBar, CaptionShowsOnlyFromNextValue) {
  PBarState bar;
  bar.SetValue(45, 3000);
  bar.SetCaption("Processando...");
  EXPECT_EQ(bar.Caption(), "Processando...");
  EXPECT_EQ(bar.Text(), " 45%");
  bar.SetValue(45, 3000);
  EXPECT_EQ(bar.Text(), "Processando... 45%");
}

}  // namespace
}  // namespace tessivar::controls
