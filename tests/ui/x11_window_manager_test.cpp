// Top-level windows of each role under a window manager (openbox) on a private Xvfb display: the
// program's own drawing is all there is of them, they keep their place and size whatever the
// desktop asks, a dialog belongs to its owner, and the icon's colour key is transparent.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/ui/window_icon.h"
#include "platform/ui/x11_backend.h"
#include "tests/support/x11_window_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "tools/desktop-driver/x_desktop_driver.h"

namespace velmora::platform::testing {
namespace {

using namespace std::chrono_literals;
using velmora::testing::PumpInRealTimeFor;
using velmora::testing::PumpInRealTimeUntil;

class X11WindowManagerTest : public velmora::testing::WindowManagerTest {
 protected:
  void SetUp() override {
    WindowManagerTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    auto backend = X11Backend::Open(display());
    ASSERT_TRUE(backend);
    x11_ = backend.get();
    system_ = std::make_unique<WindowSystem>(std::move(backend), RealClock::Instance());
  }
  void TearDown() override {
    windows_.clear();
    system_.reset();
  }

  RecordingWindow& Open(WindowRole role, Rect rect, Hwnd owner = {}, bool visible = true) {
    CreateParams p = TopLevel(rect, "Test", "Window " + std::to_string(windows_.size()));
    p.role = role;
    p.owner = owner;
    if (!visible)
      p.style &= ~WS_VISIBLE;
    windows_.push_back(std::make_unique<RecordingWindow>());
    EXPECT_TRUE(windows_.back()->Create(p));
    return *windows_.back();
  }
  unsigned long Xid(const Window& w) { return x11_->XWindowOf(w.hwnd()); }

  X11Backend* x11_ = nullptr;
  std::unique_ptr<WindowSystem> system_;
  std::vector<std::unique_ptr<RecordingWindow>> windows_;
};

TEST_F(X11WindowManagerTest, EveryRoleShowsWithoutAFrameWhereAndAsLargeAsAsked) {
  RecordingWindow& main = Open(WindowRole::kApplication, Rect::FromXywh(200, 150, 320, 87));
  RecordingWindow& dialog =
      Open(WindowRole::kDialog, Rect::FromXywh(400, 300, 300, 200), main.hwnd());
  RecordingWindow& overlay = Open(WindowRole::kOverlay, Rect::FromXywh(0, 0, 440, 58));
  const struct {
    const char* name;
    RecordingWindow& window;
    Rect rect;
  } rows[] = {{"application", main, Rect::FromXywh(200, 150, 320, 87)},
              {"dialog", dialog, Rect::FromXywh(400, 300, 300, 200)},
              {"overlay", overlay, Rect::FromXywh(0, 0, 440, 58)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectNoFrame(Xid(row.window));
    EXPECT_EQ(probe().ScreenRect(Xid(row.window)), row.rect);
    // The window system hears where the window is (a passing place while it was framed is put
    // right).
    PumpInRealTimeUntil([&] { return GetWindowRect(row.window.hwnd()) == row.rect; }, 1s);
    EXPECT_EQ(GetWindowRect(row.window.hwnd()), row.rect);
  }
  // The dialog belongs to its owner; the overlay is a notice (or, for an older window manager,
  // a splash window) and has a name for the desktop's lists.
  EXPECT_EQ(probe().TransientFor(Xid(dialog)), Xid(main));
  EXPECT_EQ(probe().AtomNames(Xid(dialog), "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
  EXPECT_EQ(
      probe().AtomNames(Xid(overlay), "_NET_WM_WINDOW_TYPE"),
      (std::vector<std::string>{"_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_SPLASH"}));
}

TEST_F(X11WindowManagerTest, MaximiseLeavesTheSizeAndTheProgramStillResizesAndMoves) {
  RecordingWindow& main = Open(WindowRole::kApplication, Rect::FromXywh(200, 150, 320, 87));
  ASSERT_TRUE(Managed(Xid(main)));
  probe().RequestMaximize(Xid(main));
  PumpInRealTimeFor(300ms);
  EXPECT_EQ(probe().ScreenRect(Xid(main)), Rect::FromXywh(200, 150, 320, 87));
  EXPECT_EQ(GetWindowRect(main.hwnd()), Rect::FromXywh(200, 150, 320, 87));
  EXPECT_TRUE(probe().AtomNames(Xid(main), "_NET_WM_STATE").empty());

  // The program's own size change (the large layout) is taken, in the same place.
  MoveWindow(main.hwnd(), Rect::FromXywh(200, 150, 640, 172));
  EXPECT_TRUE(PumpInRealTimeUntil(
      [&] { return probe().ScreenRect(Xid(main)) == Rect::FromXywh(200, 150, 640, 172); }));
  MoveWindow(main.hwnd(), Rect::FromXywh(200, 150, 320, 87));
  EXPECT_TRUE(PumpInRealTimeUntil(
      [&] { return probe().ScreenRect(Xid(main)) == Rect::FromXywh(200, 150, 320, 87); }));
  PumpInRealTimeFor(200ms);
  EXPECT_EQ(GetWindowRect(main.hwnd()), Rect::FromXywh(200, 150, 320, 87));
  probe().RequestMaximize(Xid(main));
  PumpInRealTimeFor(300ms);
  EXPECT_EQ(probe().ScreenRect(Xid(main)), Rect::FromXywh(200, 150, 320, 87));
}

TEST_F(X11WindowManagerTest, TheIconsColourKeyIsTransparent) {
  // Set before the window is shown, as the program does: a window manager gives a window it
  // takes in without an icon one of its own.
  RecordingWindow& main =
      Open(WindowRole::kApplication, Rect::FromXywh(200, 150, 320, 87), {}, /*visible=*/false);
  Surface icon(8, 8, kMagentaKey);
  for (int y = 2; y < 6; ++y) {
    for (int x = 2; x < 6; ++x)
      icon.SetPixel(x, y, 0xFF2040A0);
  }
  SetWindowIcon(main.hwnd(), icon);
  ShowWindow(main.hwnd(), SW_SHOW);
  ASSERT_TRUE(Managed(Xid(main)));
  const Surface shown = probe().Icon(Xid(main));
  ASSERT_EQ(shown.size(), (Size{8, 8}));
  EXPECT_EQ(AlphaOf(shown.Pixel(0, 0)), 0);
  EXPECT_EQ(AlphaOf(shown.Pixel(7, 7)), 0);
  EXPECT_EQ(shown.Pixel(3, 3), 0xFF2040A0u);
}

// The desktop driver that run.sh and the tests use finds a program's window inside the frame the
// window manager put it in, where it shows on the screen.
TEST_F(X11WindowManagerTest, TheDesktopDriverFindsAFramedWindowByItsTitle) {
  RecordingWindow& main = Open(WindowRole::kApplication, Rect::FromXywh(200, 150, 320, 87));
  ASSERT_TRUE(Managed(Xid(main)));
  auto driver = velmora::desktop_driver::XDesktopDriver::Open(display());
  ASSERT_TRUE(driver);
  const auto found = driver->FindTopLevel("Window 0");
  ASSERT_TRUE(found) << "the window manager's frame hides the window";
  EXPECT_EQ(found->window, Xid(main));
  EXPECT_EQ(found->rect, Rect::FromXywh(200, 150, 320, 87));
}

}  // namespace
}  // namespace velmora::platform::testing
