#include "tests/app/x_display_probe.h"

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
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

namespace {

std::string NameOf(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  if (XGetWindowProperty(d, w, net_wm_name, 0, 256, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

}  // namespace

IconSize WindowIconSize(const std::string& display_name, const std::string& title) {
  IconSize size;
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d)
    return size;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, root, &root, &parent, &children, &count)) {
    const Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
    for (unsigned i = 0; i < count && size.width == 0; ++i) {
      if (NameOf(d, children[i]) != title)
        continue;
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, children[i], icon, 0, 2, False, AnyPropertyType, &type, &format, &n,
                             &after, &data) == Success &&
          data) {
        if (format == 32 && n == 2) {
          size.width = reinterpret_cast<long*>(data)[0];
          size.height = reinterpret_cast<long*>(data)[1];
        }
        XFree(data);
      }
    }
    if (children)
      XFree(children);
  }
  XCloseDisplay(d);
  return size;
}

}  // namespace main_window_test
