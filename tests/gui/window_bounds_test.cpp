/*
 * Checks where the main window first opens: a table of work areas and screen sizes goes through
 * initialMainWindowBounds, and each result is compared whole.
 */
#include "gui/window/window_bounds.h"

#include <gtest/gtest.h>

namespace kestrova::gui {
namespace {

TEST(WindowBoundsTest, CentredInTheWorkAreaOrOnTheScreen) {
  struct Case {
    std::optional<WorkArea> area;
    int screenWidth, screenHeight;
    WindowBounds expected;
  };
  // Areas are given by their edges: with the left panel, x = 60 + (1920 - 60 - 860) / 2 = 560.
  // Where the window does not fit, it starts at the area's corner and keeps its size.
  const Case cases[] = {
      {WorkArea{0, 0, 1920, 1040}, 0, 0, {530, 190, 860, 660}},
      {WorkArea{60, 0, 1920, 1040}, 0, 0, {560, 190, 860, 660}},  // panel on the left
      {WorkArea{0, 0, 800, 600}, 0, 0, {0, 0, 860, 660}},         // smaller than the window
      {WorkArea{100, 50, 900, 650}, 0, 0, {100, 50, 860, 660}},   // smaller, not at 0
      {std::nullopt, 1280, 720, {210, 30, 860, 660}},
      {std::nullopt, 640, 480, {0, 0, 860, 660}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(initialMainWindowBounds(c.area, c.screenWidth, c.screenHeight), c.expected)
        << c.expected.x << "," << c.expected.y;
  }
}

}  // namespace
}  // namespace kestrova::gui
