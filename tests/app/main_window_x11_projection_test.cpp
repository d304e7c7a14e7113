// The main window on a private Xvfb display: a real click on the full-screen button projects the
// display's screen, and the test receiver decodes the image blocks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ui/x11_backend.h"
#include "tests/app/main_window_fixture.h"
#include "tests/facade/facade_fixture.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

// Xlib last: its None, Bool and Status macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace main_window_test {
namespace {

using namespace velmora::app;
using velmora::testing::Bytes;

class MainWindowX11ProjectionTest : public velmora::testing::FacadeTest {
 protected:
  void SetUp() override {
    display_ = velmora::testing::SharedXvfbDisplay();
    if (display_.empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
  }
  std::string display_;
};

TEST_F(MainWindowX11ProjectionTest, ClickOnFullScreenProjects) {
  StartReceiver();
  HarnessOptions options;
  options.real_clock = true;
  options.backend = [name = display_]() -> std::unique_ptr<vp::Backend> {
    return vp::X11Backend::Open(name);
  };
  options.make_client = [this] {
    auto client = std::make_unique<CQZJXSClientEx>(TestClientEnvironment());
    client->SetControlPorts({receiver->control_port()});
    return client;
  };
  MainWindowHarness h(options);
  // A search falling due at start-up asks this receiver only, not whatever else answers on the
  // machine (an answer from another would send the login there).
  h.services.sdk.discovery_low_port = h.services.sdk.discovery_high_port =
      receiver->discovery_port();
  CQZinMainDlg& w = h.Create();
  vp::KillTimer(w.hwnd(), IDT_APSEARCH);
  // On the real clock the search may have fallen due during the set-up: it runs to its end.
  h.FinishStartUpSearch();
  ASSERT_EQ(ClientOf(w).Login(receiver->address(), "presenter", "Zq7x"), 0)
      << ClientOf(w).GetErrorText();
  ClientOf(w).m_bSplitAllowed = 1;
  w.ApplyPanelMode(kPanelPresentation);
  w.RedrawIfIdle();

  CQZButton* full = w.Button(10034);
  ASSERT_TRUE(full && full->hwnd());
  ASSERT_TRUE(vp::IsWindowVisible(full->hwnd()));
  const vp::Rect r = vp::GetClientRect(full->hwnd());
  const vp::Point at = vp::ClientToScreen(full->hwnd(), {r.Width() / 2, r.Height() / 2});

  auto pump_for = [&](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      vp::WaitForEventOrMessage(nullptr, -1, vp::Clock::Duration(10));
      h.Pump();
    }
  };
  pump_for(300);  // the window is mapped and drawn
  Display* probe = XOpenDisplay(display_.c_str());
  ASSERT_TRUE(probe);
  XTestFakeMotionEvent(probe, -1, at.x, at.y, CurrentTime);
  XFlush(probe);
  pump_for(100);
  XTestFakeButtonEvent(probe, 1, True, CurrentTime);
  XFlush(probe);
  pump_for(100);
  XTestFakeButtonEvent(probe, 1, False, CurrentTime);
  XFlush(probe);

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (image->BlockCount() == 0 && std::chrono::steady_clock::now() < end) {
    vp::WaitForEventOrMessage(nullptr, -1, vp::Clock::Duration(20));
    h.Pump();
  }
  XCloseDisplay(probe);
  EXPECT_GT(image->BlockCount(), 0u) << ClientOf(w).GetErrorText();
  // The full-screen button, not one of the split buttons around it, took the click.
  Bytes start = LastPayload(velmora::testing::wire::kStartPlayAckImage);
  if (start.empty())
    start = LastPayload(velmora::testing::wire::kStartPlayImage);
  ASSERT_FALSE(start.empty());
  EXPECT_EQ(start[0], PLAY_POSITION_FULL);
  EXPECT_EQ(w.UIState() & 0xFFFF0000u,
            ui_state::kConnected | ui_state::kImageFullScreen | ui_state::kMediaStopped);
  EXPECT_EQ(SearchHost(w).SelectedPlayPosition(), 0);
  EXPECT_TRUE(w.IsSending());
  EXPECT_TRUE(image->Errors().empty());
}

}  // namespace
}  // namespace main_window_test
