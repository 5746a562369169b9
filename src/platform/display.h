#pragma once
// Whether a graphical session can be reached, asked before the interface toolkit is started
// (which would otherwise abort the process without a word the user can act on).

namespace kestrova::platform {

// True when a window can be opened: a toolkit platform other than X11 or Wayland chosen
// explicitly (QT_QPA_PLATFORM=offscreen), a Wayland socket that accepts connections, or an X display that does (a remote X display
// is taken on trust).
bool GraphicalDisplayAvailable();

}  // namespace kestrova::platform
