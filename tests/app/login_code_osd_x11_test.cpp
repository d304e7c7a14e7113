// The login-code window on a real X server: keep-above, no taskbar entry, at the top-left corner
// with the width the screen asks for, and the code drawn white on black.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/login/login_code_osd.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/x11_backend.h"
#include "tests/support/required_tool.h"
#include "tests/support/x11_window_fixture.h"
#include "tests/support/xvfb.h"

// After the project's headers: Xlib's names (Region) would hide the project's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace vp = velmora::platform;

// The condition is tested before the first sleep, so one that already holds returns at once.
// Between tests the waiting messages are pumped on this thread, because the window's timers and X
// events are handled here and a plain sleep would leave the condition unchanged. Gives false after
// ten seconds.
template <typename Predicate>
bool PumpUntil(Predicate done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    vp::PumpWaitingMessages(vp::PumpFilter::kAll);
  }
  return true;
}

// Reads the property as atoms and turns them into names. The length 16 counts 32-bit units, so up
// to 16 states are read; a window without the property gives an empty list.
std::vector<std::string> NetStates(Display* probe, unsigned long window) {
  std::vector<std::string> names;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(probe, window, XInternAtom(probe, "_NET_WM_STATE", False), 0, 16, False,
                         XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data) {
    // Xlib hands out 32-bit format items as longs, the size of Atom, so the cast gives one atom
    // per element on 64-bit systems too.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(probe, atoms[i]);
      names.push_back(name);
      XFree(name);
    }
    XFree(data);
  }
  return names;
}

class LoginCodeOsdX11Test : public velmora::testing::SharedX11DisplayTest {};

TEST_F(LoginCodeOsdX11Test, KeptAboveWithoutTaskbarEntryAtTheTopLeftShowingTheCode) {
  velmora::app::LoginCodeOsd osd;
  ASSERT_TRUE(osd.Show("4711"));
  const unsigned long window = x11().XWindowOf(osd.hwnd());
  XWindowAttributes attrs{};
  // Mapping is asynchronous: the size and the states below are read once the server reports the
  // window viewable. The last poll also fills attrs for those checks.
  ASSERT_TRUE(PumpUntil([&] {
    return XGetWindowAttributes(probe(), window, &attrs) && attrs.map_state == IsViewable;
  }));
  const int screen_width = vp::GetDesktopRect().Width();
  EXPECT_EQ(attrs.width, screen_width == 800 ? 340 : 440);
  EXPECT_EQ(attrs.height, 58);
  int x = -1, y = -1;
  Window child;
  // A window manager may put the window inside a frame, which makes attrs.x and attrs.y relative
  // to that frame; translating (0, 0) to the root gives the place on the screen.
  XTranslateCoordinates(probe(), window, DefaultRootWindow(probe()), 0, 0, &x, &y, &child);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  const auto states = NetStates(probe(), window);
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());

  // Black with white letters: both show on the screen after the repaint timer ran.
  bool white = false, black = false;
  ASSERT_TRUE(PumpUntil([&] {
    XImage* image = XGetImage(probe(), window, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!image)
      return false;
    for (int py = 0; py < attrs.height; ++py) {
      for (int px = 0; px < attrs.width; ++px) {
        // Drops the bits above the 24 colour bits, which may be padding or alpha.
        const unsigned long pixel = XGetPixel(image, px, py) & 0xFFFFFF;
        white |= pixel == 0xFFFFFF;
        black |= pixel == 0;
      }
    }
    XDestroyImage(image);
    return white && black;
  }));

  osd.Hide();
  EXPECT_FALSE(vp::IsWindow(osd.hwnd()));
}

}  // namespace
