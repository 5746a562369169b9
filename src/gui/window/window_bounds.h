#pragma once
// Where the main window first appears: centred in the primary screen's work area.

#include <optional>

namespace kestrova::gui {

inline constexpr int kMainWindowWidth = 860;
inline constexpr int kMainWindowHeight = 660;

struct WindowBounds {
  int x = 0;
  int y = 0;
  int width = kMainWindowWidth;
  int height = kMainWindowHeight;
  friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

// Edges of the work area (the screen less the panels); right and bottom are exclusive.
struct WorkArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Centred in `workArea`, never left of or above it; without a work area, centred on the
// screen, never at a negative position.
WindowBounds initialMainWindowBounds(const std::optional<WorkArea>& workArea, int screenWidth,
                                     int screenHeight);

}  // namespace kestrova::gui
