/*
 * Checks LayOutPathBox against fixed geometries for a box width, height and button width.
 */
#include "controls/path_box.h"

#include <gtest/gtest.h>

namespace tessivar::controls {
namespace {

TEST(PathBox, LayoutLeavesPixelGapsAroundTextBox) {
  struct Case {
    const char* name;
    int width, height, button;
    PathBoxGeometry expected;
  };
  const Case cases[] = {
      {"design size", 169, 31, 21, {1, 1, 145, 30, 148, 0, 21, 31}},
      {"just wide enough", 24, 20, 21, {1, 1, 0, 19, 3, 0, 21, 20}},
      {"narrower than the button", 10, 20, 21, {1, 1, 0, 19, -11, 0, 21, 20}},
      {"no height", 169, 0, 21, {1, 1, 145, 0, 148, 0, 21, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(LayOutPathBox(c.width, c.height, c.button), c.expected) << c.name;
}

}  // namespace
}  // namespace tessivar::controls
