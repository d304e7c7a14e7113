// What the tests of top-level windows on an X display share: this thread's messages pumped in real
// time until something is seen, and a private display run by a window manager (openbox) with the
// test's own view of its windows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/gfx/geometry.h"
#include "tests/support/window_manager.h"
#include "tests/support/x_window_probe.h"
#include "tests/support/xvfb.h"

namespace velmora::platform {
// Rectangles in failure messages as their corners.
void PrintTo(const Rect& r, std::ostream* out);
}  // namespace velmora::platform

namespace velmora::testing {

// Pumps this thread's messages in real time until `done` or until `limit` has passed; whether
// `done` came true.
bool PumpInRealTimeUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
// Pumps this thread's messages in real time for `time`.
void PumpInRealTimeFor(std::chrono::milliseconds time);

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
