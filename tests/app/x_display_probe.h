// What the tests read from an X display: the screen saver's time-out (also set), a window's icon.
#pragma once

#include <string>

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

}  // namespace main_window_test
