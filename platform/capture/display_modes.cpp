/*
 * Collects the sizes one output can show by asking XRandR over a connection opened for that single
 * call. The output is the primary one or, when none is set, the first connected one; its modes are
 * matched with the screen's resources to get their sizes. A display that does not open, or an
 * output that is not found, gives an empty list, for which Has answers false.
 */
#include "platform/capture/display_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/x11/x11_error_trap.h"

namespace velmora::platform {

bool DisplayModeList::Has(int width, int height) {
  const auto modes = Modes();
  return std::any_of(modes.begin(), modes.end(), [&](const DisplayModeSize& m) {
    return m.width == width && m.height == height;
  });
}

namespace {

RROutput PrimaryOrFirstConnected(Display* display, Window root, XRRScreenResources* resources) {
  if (RROutput primary = XRRGetOutputPrimary(display, root))
    return primary;
  for (int i = 0; i < resources->noutput; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    const bool connected = info && info->connection == RR_Connected;
    if (info)
      XRRFreeOutputInfo(info);
    if (connected)
      return resources->outputs[i];
  }
  return 0;
}

}  // namespace

std::vector<DisplayModeSize> XRandrDisplayModeList::Modes() {
  std::vector<DisplayModeSize> modes;
  Display* display = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
  if (!display)
    return modes;
  {
    // The inner scope ends the trap before the display it was given is closed.
    X11ErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    if (XRRScreenResources* resources = XRRGetScreenResources(display, root)) {
      const RROutput output = PrimaryOrFirstConnected(display, root, resources);
      if (XRROutputInfo* info = output ? XRRGetOutputInfo(display, resources, output) : nullptr) {
        for (int m = 0; m < info->nmode; ++m) {
          // The output lists only mode ids; the sizes are in the screen resources.
          for (int i = 0; i < resources->nmode; ++i) {
            if (resources->modes[i].id != info->modes[m])
              continue;
            const DisplayModeSize size{static_cast<int>(resources->modes[i].width),
                                       static_cast<int>(resources->modes[i].height)};
            // Modes that differ only in refresh rate share a size: 1920 x 1080 at 60 and at 50 Hz
            // is listed once.
            if (std::find(modes.begin(), modes.end(), size) == modes.end())
              modes.push_back(size);
          }
        }
        XRRFreeOutputInfo(info);
      }
      XRRFreeScreenResources(resources);
    }
  }
  XCloseDisplay(display);
  return modes;
}

}  // namespace velmora::platform
