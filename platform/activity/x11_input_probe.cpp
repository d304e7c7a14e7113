/*
 * Polls an X display for local input over a connection the probe owns from construction until its
 * destructor closes it. Pointer and keys are asked of the server on each call, while touches
 * arrive as events that queue up between calls to TakeTouchSeen.
 */
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>

#include "platform/activity/local_input_probe.h"

namespace velmora::platform {
namespace {

class X11InputProbe final : public LocalInputProbe {
 public:
  explicit X11InputProbe(Display* display) : display_(display) { SelectRawTouch(); }
  ~X11InputProbe() override { XCloseDisplay(display_); }
  X11InputProbe(const X11InputProbe&) = delete;
  X11InputProbe& operator=(const X11InputProbe&) = delete;

  bool ReadPointer(int* x, int* y) override {
    Window root = 0, child = 0;
    int win_x = 0, win_y = 0;
    unsigned int mask = 0;
    // Coordinates are relative to the root window; the result is zero when the pointer is on
    // another X screen.
    return XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, x, y, &win_x, &win_y,
                         &mask) != 0;
  }

  bool AnyKeyDown() override {
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    // One bit per key code, 32 * 8 = 256 in all, so any non-zero byte means a held key.
    for (char byte : keys)
      if (byte != 0)
        return true;
    return false;
  }

  bool TakeTouchSeen() override {
    bool seen = false;
    // Empties the queue instead of stopping at the first touch, so no event counts again next
    // time. XPending is checked first because XNextEvent blocks on an empty queue.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == GenericEvent && event.xcookie.extension == xi_opcode_)
        seen = true;
    }
    return seen;
  }

 private:
  // Raw touch events come from XInput 2.2 on; an older server simply reports no touches.
  void SelectRawTouch() {
    int event = 0, error = 0;
    if (!XQueryExtension(display_, "XInputExtension", &xi_opcode_, &event, &error))
      return;
    int major = 2, minor = 2;
    if (XIQueryVersion(display_, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 2))
      return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawTouchBegin);
    XISetMask(bits, XI_RawTouchUpdate);
    XISetMask(bits, XI_RawTouchEnd);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    // Sends the buffered request now, so touches before the first TakeTouchSeen are queued too.
    XFlush(display_);
  }

  Display* display_;
  int xi_opcode_ = -1;
};

}  // namespace

std::unique_ptr<LocalInputProbe> OpenX11InputProbe() {
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  return std::make_unique<X11InputProbe>(display);
}

}  // namespace velmora::platform
