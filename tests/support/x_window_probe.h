// What a window manager and a desktop see of an X window, read over a connection of the test's
// own: its frame, place and size, its hints and its icon; and the requests a desktop sends.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

struct _XDisplay;

namespace velmora::testing {

class XWindowProbe {
 public:
  explicit XWindowProbe(const std::string& display);
  ~XWindowProbe();
  XWindowProbe(const XWindowProbe&) = delete;
  XWindowProbe& operator=(const XWindowProbe&) = delete;

  bool ok() const { return display_ != nullptr; }

  // Where the window is on the screen and its size; empty when it is unknown.
  platform::Rect ScreenRect(unsigned long window);
  // The window that holds it: a window manager's frame, or nothing (the root) for none.
  unsigned long Parent(unsigned long window);
  // In the window manager's list of the windows it manages (_NET_CLIENT_LIST of the root): it
  // has taken the window in, framed and placed it.
  bool Listed(unsigned long window);
  // _NET_FRAME_EXTENTS (left, right, top, bottom), set by the window manager once it manages it.
  std::optional<std::array<long, 4>> FrameExtents(unsigned long window);
  // The names of the atoms of an ATOM-list property (_NET_WM_WINDOW_TYPE, _NET_WM_STATE).
  std::vector<std::string> AtomNames(unsigned long window, const std::string& property);
  std::string Name(unsigned long window);  // _NET_WM_NAME
  unsigned long TransientFor(unsigned long window);
  // The first picture of _NET_WM_ICON; empty without one.
  platform::Surface Icon(unsigned long window);

  // The requests a desktop's window list and title bar send to the window manager.
  void RequestMaximize(unsigned long window);

 private:
  _XDisplay* display_ = nullptr;
};

}  // namespace velmora::testing
