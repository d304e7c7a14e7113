/*
 * Runs window tests against real X servers in real time, pumping this thread's messages while a
 * test waits for the server or the window manager. One fixture joins the display shared by the
 * process; the other starts a display, then openbox on it, then a probe, since each needs the
 * display before it. Both skip the test when a program is missing.
 */
#include "tests/support/x11_window_fixture.h"

#include <array>

#include "platform/core/clock.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

// Xlib last: its macros would otherwise rename things in the headers above.
#include <X11/Xlib.h>

namespace velmora::platform {

void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

}  // namespace velmora::platform

namespace velmora::testing {

namespace vp = velmora::platform;

// `done` is asked before the clock, so a condition that already holds succeeds even with a limit
// of zero.
bool PumpInRealTimeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    vp::WaitForEventOrMessage(nullptr, -1, std::chrono::milliseconds(10));
    vp::PumpWaitingMessages(vp::PumpFilter::kAll);
  }
  return true;
}

void PumpInRealTimeFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  // The limit lies a second past the wanted end, so the condition ends the loop: for 200 ms it
  // holds from 200 ms on, while the limit passes at 1200 ms.
  PumpInRealTimeUntil([&] { return std::chrono::steady_clock::now() >= end; },
                      time + std::chrono::seconds(1));
}

void SharedX11DisplayTest::SetUp() {
  display_ = SharedXvfbDisplay();
  if (display_.empty())
    VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
  auto backend = vp::X11Backend::Open(display_);
  ASSERT_TRUE(backend);
  // Taken before the backend moves into the window system, which owns it from then on.
  x11_ = backend.get();
  system_ = std::make_unique<vp::WindowSystem>(std::move(backend), vp::RealClock::Instance());
  probe_ = XOpenDisplay(display_.c_str());
  ASSERT_TRUE(probe_);
}

void SharedX11DisplayTest::TearDown() {
  if (probe_)
    XCloseDisplay(probe_);
  probe_ = nullptr;
}

void WindowManagerTest::SetUp() {
  xvfb_ = XvfbDisplay::Start(1280, 720);
  if (!xvfb_)
    VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
  wm_ = WindowManager::Start(xvfb_->name());
  if (!wm_)
    VELMORA_SKIP_WITHOUT_TOOL("openbox");
  probe_ = std::make_unique<XWindowProbe>(xvfb_->name());
  ASSERT_TRUE(probe_->ok());
}

bool WindowManagerTest::Managed(unsigned long window) {
  return PumpInRealTimeUntil(
      [&] { return probe_->Listed(window) && probe_->FrameExtents(window).has_value(); });
}

void WindowManagerTest::ExpectNoFrame(unsigned long window) {
  ASSERT_TRUE(Managed(window));
  EXPECT_EQ(probe_->FrameExtents(window), (std::array<long, 4>{0, 0, 0, 0}));
  // Zero means the window sits directly in the root, so there is no frame to compare.
  if (const unsigned long frame = probe_->Parent(window)) {
    EXPECT_EQ(probe_->ScreenRect(frame), probe_->ScreenRect(window));
  }
}

}  // namespace velmora::testing
