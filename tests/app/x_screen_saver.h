// The X screen saver's time-out of a display, read and set by the tests.
#pragma once

#include <string>

namespace main_window_test {

// Seconds; -1 when the display cannot be opened.
int ScreenSaverTimeout(const std::string& display_name);
bool SetScreenSaverTimeout(const std::string& display_name, int seconds);

}  // namespace main_window_test
