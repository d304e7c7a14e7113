/*
 * Reads and sets the screen saver's time-out over a connection opened and closed within each call.
 */
#include "tests/app/x_screen_saver.h"

#include <X11/Xlib.h>

namespace main_window_test {

int ScreenSaverTimeout(const std::string& display_name) {
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d)
    return -1;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
  XCloseDisplay(d);
  return timeout;
}

bool SetScreenSaverTimeout(const std::string& display_name, int seconds) {
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d)
    return false;
  XSetScreenSaver(d, seconds, seconds, DefaultBlanking, DefaultExposures);
  // Waits until the server has handled the queued request, so the next connection reads the new
  // value.
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

}  // namespace main_window_test
