/*
 * Lists an X server's monitors as rectangles, with the primary one moved to the end. Monitors
 * sorts the server's answer into two lists, fills in a default where needed and joins them, so its
 * result is never empty; Primary relies on that and on the order.
 */
#include "platform/input/xrandr_monitor_layout.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace velmora::platform {

std::unique_ptr<XRandRMonitorLayout> XRandRMonitorLayout::Open(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (!display)
    return nullptr;
  return std::unique_ptr<XRandRMonitorLayout>(new XRandRMonitorLayout(display));
}

XRandRMonitorLayout::~XRandRMonitorLayout() {
  XCloseDisplay(display_);
}

std::vector<ScreenRect> XRandRMonitorLayout::Monitors() const {
  std::lock_guard lock(mutex_);
  std::vector<ScreenRect> others;
  std::vector<ScreenRect> primary;
  int event_base = 0, error_base = 0;
  if (XRRQueryExtension(display_, &event_base, &error_base)) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, DefaultRootWindow(display_), True, &count);
    for (int i = 0; i < count; ++i) {
      // Only the first monitor marked primary goes into the primary list; a further one counts as
      // an ordinary monitor.
      const ScreenRect rect{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
      (monitors[i].primary && primary.empty() ? primary : others).push_back(rect);
    }
    if (monitors)
      XRRFreeMonitors(monitors);
  }
  // Reached without XRandR as well as after an empty or failed reply.
  if (others.empty() && primary.empty()) {
    const int screen = DefaultScreen(display_);
    primary.push_back({0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)});
  }
  // Without a monitor marked primary the first one is, as for the capture layer.
  if (primary.empty()) {
    primary.push_back(others.front());
    others.erase(others.begin());
  }
  others.push_back(primary.front());
  return others;
}

ScreenRect XRandRMonitorLayout::Primary() const {
  // No lock is taken here, because Monitors locks the same non-recursive mutex.
  return Monitors().back();
}

}  // namespace velmora::platform
