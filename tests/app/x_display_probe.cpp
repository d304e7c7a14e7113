/*
 * Asks an X server about its screen saver, its windows and its pixels. Each call opens a
 * connection of its own and closes it before returning, so calls share no state, and a display
 * that cannot be opened gives -1, false or an empty result. Both window searches walk the root's
 * direct children and compare names through NameOf, so a window reparented into a window manager's
 * frame is not matched.
 */
#include "tests/app/x_display_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
  // XSetScreenSaver is only queued; XSync waits until the server has handled it, so a later read
  // over another connection sees the new value.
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
  // The length counts 32-bit units, so 256 reads up to 1024 bytes; a longer title comes back cut
  // and does not compare equal.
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
    // A window with the right title but no usable icon does not end the search, as the width is
    // still 0.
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
        // Xlib hands out format 32 items as longs, 8 bytes each on 64-bit Linux, so they are read
        // through long; an icon's data starts with its width and height.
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

velmora::platform::Rect WindowRectByTitle(const std::string& display_name,
                                          const std::string& title) {
  velmora::platform::Rect rect;
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d)
    return rect;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (NameOf(d, children[i]) == title && XGetWindowAttributes(d, children[i], &a)) {
        // The parent is the root, so x and y are already screen coordinates.
        rect = velmora::platform::Rect::FromXywh(a.x, a.y, a.width, a.height);
        break;
      }
    }
    if (children)
      XFree(children);
  }
  XCloseDisplay(d);
  return rect;
}

velmora::platform::Surface GrabScreen(const std::string& display_name,
                                      const velmora::platform::Rect& rect) {
  velmora::platform::Surface out;
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d)
    return out;
  if (XImage* image = XGetImage(d, DefaultRootWindow(d), rect.left, rect.top, rect.Width(),
                                rect.Height(), AllPlanes, ZPixmap)) {
    out = velmora::platform::Surface(rect.Width(), rect.Height());
    for (int y = 0; y < rect.Height(); ++y) {
      // The top byte is replaced by full alpha: 0x00336699 becomes 0xFF336699.
      for (int x = 0; x < rect.Width(); ++x)
        out.SetPixel(x, y, 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu));
    }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return out;
}

}  // namespace main_window_test
