// What the tests read from an X display: the screen saver's time-out (also set), a window's icon.
#pragma once

#include <string>

#include "platform/gfx/surface.h"

namespace main_window_test {

// Seconds; -1 when the display cannot be opened.
int ScreenSaverTimeout(const std::string& display_name);
bool SetScreenSaverTimeout(const std::string& display_name, int seconds);

// Width and height of the _NET_WM_ICON of the top-level window titled `title` (0 x 0 when the
// window or its icon is not found).
struct IconSize {
  long width = 0;
  long height = 0;
};
IconSize WindowIconSize(const std::string& display_name, const std::string& title);

// Where the top-level window titled `title` is on the screen; empty when it is not found.
velmora::platform::Rect WindowRectByTitle(const std::string& display_name,
                                          const std::string& title);

// What the screen shows in a rectangle (opaque pixels); empty when it cannot be read.
velmora::platform::Surface GrabScreen(const std::string& display_name,
                                      const velmora::platform::Rect& rect);

}  // namespace main_window_test
