/*
 * Computes the main window's first position from plain numbers, without asking the screen itself.
 */
#include "gui/window/window_bounds.h"

namespace kestrova::gui {

WindowBounds initialMainWindowBounds(const std::optional<WorkArea>& workArea, int screenWidth,
                                     int screenHeight) {
  WindowBounds bounds;
  if (workArea) {
    // For a work area from 0 to 1920, dx is (1920 - 860) / 2 = 530; at 800 wide it is -30, so the
    // left edge is used.
    const int dx = (workArea->right - workArea->left - kMainWindowWidth) / 2;
    const int dy = (workArea->bottom - workArea->top - kMainWindowHeight) / 2;
    bounds.x = dx > 0 ? workArea->left + dx : workArea->left;
    bounds.y = dy > 0 ? workArea->top + dy : workArea->top;
    return bounds;
  }
  const int x = (screenWidth - kMainWindowWidth) / 2;
  const int y = (screenHeight - kMainWindowHeight) / 2;
  bounds.x = x > 0 ? x : 0;
  bounds.y = y > 0 ? y : 0;
  return bounds;
}

}  // namespace kestrova::gui
