// What the tests of top-level windows on an X display share: this thread's messages pumped in real
// time until something is seen; the window system on the display the tests of this process share,
// with a connection of the test's own to look at it; and a private display run by a window manager
// (openbox) with the test's own view of its windows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/gfx/geometry.h"
#include "platform/ui/window_system.h"
#include "platform/ui/x11_backend.h"
#include "tests/support/window_manager.h"
#include "tests/support/x_window_probe.h"
#include "tests/support/xvfb.h"

namespace velmora::platform {
// Rectangles in failure messages as their corners.
void PrintTo(const Rect& r, std::ostream* out);
}  // namespace velmora::platform

struct _XDisplay;

namespace velmora::testing {

// Pumps this thread's messages in real time until `done` or until `limit` has passed; whether
// `done` came true.
bool PumpInRealTimeUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
// Pumps this thread's messages in real time for `time`.
void PumpInRealTimeFor(std::chrono::milliseconds time);

// This thread's window system on the X11 backend of the shared Xvfb display (SharedXvfbDisplay), in
// real time, and a probe connection of the test's own to that display (Xlib's Display).
class SharedX11DisplayTest : public ::testing::Test {
 protected:
  // Ends the test (VELMORA_SKIP_WITHOUT_TOOL) without Xvfb; a derived SetUp returns when
  // IsSkipped() or HasFatalFailure().
  void SetUp() override;
  void TearDown() override;

  const std::string& display() const { return display_; }
  platform::X11Backend& x11() { return *x11_; }
  platform::WindowSystem& system() { return *system_; }
  _XDisplay* probe() { return probe_; }

 private:
  std::string display_;
  platform::X11Backend* x11_ = nullptr;
  std::unique_ptr<platform::WindowSystem> system_;
  _XDisplay* probe_ = nullptr;
};

// A private 1280 x 720 Xvfb display that openbox manages, and a probe on a connection of the
// test's own.
class WindowManagerTest : public ::testing::Test {
 protected:
  // Ends the test (VELMORA_SKIP_WITHOUT_TOOL) without Xvfb or openbox; a derived SetUp returns
  // when IsSkipped() or HasFatalFailure().
  void SetUp() override;

  const std::string& display() const { return xvfb_->name(); }
  XWindowProbe& probe() { return *probe_; }

  // The window manager has taken this window in: it lists it and has set its frame extents, which
  // it does once the window is framed and placed. Pumps meanwhile.
  bool Managed(unsigned long window);
  // Managed, and shown without a frame of the window manager's: no title bar, no border, so the
  // frame it put around the window (if any) is the window itself.
  void ExpectNoFrame(unsigned long window);

 private:
  std::unique_ptr<XvfbDisplay> xvfb_;
  std::unique_ptr<WindowManager> wm_;
  std::unique_ptr<XWindowProbe> probe_;
};

}  // namespace velmora::testing
