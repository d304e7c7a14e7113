/*
 * Reads properties and geometry straight from the X server, so a test sees what the window manager
 * and other clients see. The list-valued queries share one helper that turns a missing or wrongly
 * typed property into an empty list, which the callers map to false, nullopt or an empty result.
 * The queries need an open display, so ok() has to be checked first.
 */
#include "tests/support/x_window_probe.h"

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmora::testing {
namespace {

// A property as 32-bit items (longs, as Xlib hands them out).
std::vector<long> LongProperty(Display* d, Window w, const char* name, Atom type) {
  std::vector<long> out;
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 4 MiB are read. If the property has another type
  // than the one asked for, the call succeeds but gives no items.
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 20, False, type, &actual,
                         &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32) {
      // Format 32 means an array of C longs in memory, 8 bytes each on 64-bit Linux, not of 32-bit
      // integers.
      const long* items = reinterpret_cast<const long*>(data);
      out.assign(items, items + count);
    }
    XFree(data);
  }
  return out;
}

}  // namespace

XWindowProbe::XWindowProbe(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XWindowProbe::~XWindowProbe() {
  if (display_)
    XCloseDisplay(display_);
}

platform::Rect XWindowProbe::ScreenRect(unsigned long window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display_, window, &a))
    return {};
  int x = 0, y = 0;
  Window child;
  // The attributes place a window relative to its parent, which may be a frame, so its corner (0,
  // 0) is translated to the root instead. A window at (1, 20) in a frame at (100, 50) comes out at
  // (101, 70).
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return platform::Rect::FromXywh(x, y, a.width, a.height);
}

unsigned long XWindowProbe::Parent(unsigned long window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, window, &root, &parent, &children, &count))
    return 0;
  // Xlib allocates the child list even though only the parent is wanted.
  if (children)
    XFree(children);
  return parent == root ? 0 : parent;
}

bool XWindowProbe::Listed(unsigned long window) {
  const std::vector<long> v =
      LongProperty(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW);
  return std::find(v.begin(), v.end(), static_cast<long>(window)) != v.end();
}

std::optional<std::array<long, 4>> XWindowProbe::FrameExtents(unsigned long window) {
  const std::vector<long> v = LongProperty(display_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // Four zeros are a valid answer, a window without borders, and stay distinct from the nullopt of
  // a property that is not set.
  if (v.size() != 4)
    return std::nullopt;
  return std::array<long, 4>{v[0], v[1], v[2], v[3]};
}

std::vector<std::string> XWindowProbe::AtomNames(unsigned long window,
                                                 const std::string& property) {
  std::vector<std::string> names;
  for (long atom : LongProperty(display_, window, property.c_str(), XA_ATOM)) {
    if (char* name = XGetAtomName(display_, static_cast<Atom>(atom))) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

std::string XWindowProbe::Name(unsigned long window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  // 256 units of 32 bits cap the name at 1024 bytes.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 256,
                         False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (format == 8)
      name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

unsigned long XWindowProbe::TransientFor(unsigned long window) {
  Window owner = 0;
  return XGetTransientForHint(display_, window, &owner) ? owner : 0;
}

platform::Surface XWindowProbe::Icon(unsigned long window) {
  const std::vector<long> v = LongProperty(display_, window, "_NET_WM_ICON", XA_CARDINAL);
  // The list holds width, height, then the pixels row by row, so a 16 x 16 picture needs at least
  // 258 items. Further pictures behind the first are ignored.
  if (v.size() < 2 || v[0] <= 0 || v[1] <= 0 ||
      v.size() < 2 + static_cast<size_t>(v[0]) * static_cast<size_t>(v[1]))
    return {};
  const int w = static_cast<int>(v[0]), h = static_cast<int>(v[1]);
  platform::Surface icon(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      icon.SetPixel(x, y, static_cast<platform::Color>(v[2 + static_cast<size_t>(y) * w + x]));
  }
  return icon;
}

void XWindowProbe::RequestMaximize(unsigned long window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // add
  e.xclient.data.l[1] =
      static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  e.xclient.data.l[2] =
      static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  e.xclient.data.l[3] = 2;  // from a pager or task list: the user asked
  // The message names the window but goes to the root with the substructure masks, which is how it
  // reaches the window manager.
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  // Waits until the server has processed the request, not until the window manager has acted on
  // it.
  XSync(display_, False);
}

}  // namespace velmora::testing
