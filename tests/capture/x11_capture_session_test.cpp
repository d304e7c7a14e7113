// The capture's X connection on its own: the changed areas come with the damage events, and an
// event never hides where the capture thread's poll cannot see it.
#include "platform/capture/x11_capture_session.h"

#include <gtest/gtest.h>
// Xlib after GoogleTest: its None and Bool macros clash with GoogleTest names.
#include <X11/Xlib.h>
#include <poll.h>

#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

namespace {

using velmora::platform::PixelRect;
using velmora::platform::X11CaptureSession;

TEST(X11CaptureSessionTest, DamageEventsCarryTheAreaAndStaySeenAcrossAFlush) {
  if (velmora::testing::SharedXvfbDisplay().empty())
    VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
  std::unique_ptr<X11CaptureSession> session;
  ASSERT_EQ(X11CaptureSession::Create({}, session), 0);
  std::vector<PixelRect> damage;
  bool moved = false, cursor = false;
  // The server reports the whole window when the damage object is made; clearing it (and a
  // round trip, so that the server has done so) lets later changes be reported.
  session->DrainEvents(damage, moved, cursor);
  EXPECT_FALSE(damage.empty());
  session->ResetDamage();
  int x = 0, y = 0;
  session->QueryPointer(x, y);
  damage.clear();

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  GC gc = XCreateGC(other, DefaultRootWindow(other), 0, nullptr);
  XSetSubwindowMode(other, gc, IncludeInferiors);
  XSetForeground(other, gc, 0x445566);
  XFillRectangle(other, DefaultRootWindow(other), gc, 10, 20, 50, 30);
  XSync(other, False);
  pollfd connection{session->ConnectionFd(), POLLIN, 0};
  ASSERT_EQ(poll(&connection, 1, 5000), 1);

  // Xlib may read the event while flushing; then the poll would not wake for it.
  const bool queued = session->Flush();
  EXPECT_TRUE(queued || poll(&connection, 1, 0) == 1);
  session->DrainEvents(damage, moved, cursor);
  EXPECT_EQ(damage, (std::vector<PixelRect>{{10, 20, 59, 49}}));

  XFreeGC(other, gc);
  XCloseDisplay(other);
}

}  // namespace
