// The program's windows on a private Xvfb display run by a window manager (openbox), as on a
// desktop: the main window, the login-code window and a dialog show only their own drawing, keep
// their place and size, and the icon is transparent around its picture; the large interface
// comes back from a reconnection as the window it was, where it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/login/login_code_osd.h"
#include "app/receiver_search/reconnection.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/gfx/png.h"
#include "platform/ui/x11_backend.h"
#include "tests/app/connection_fixture.h"
#include "tests/app/x_display_probe.h"
#include "tests/support/x11_window_fixture.h"

using velmora::dialogs::CQZCommonDlg;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace connection_test {
namespace {

using namespace std::chrono_literals;
using velmora::testing::PumpInRealTimeFor;
using velmora::testing::PumpInRealTimeUntil;

class WindowManagerX11Test : public velmora::testing::WindowManagerTest {
 protected:
  // The window's options: the X11 backend on this display, in real time.
  main_window_test::HarnessOptions Options(bool large) {
    main_window_test::HarnessOptions o;
    o.real_clock = true;
    o.backend = [this]() -> std::unique_ptr<vp::Backend> {
      auto backend = vp::X11Backend::Open(display());
      x11_ = backend.get();
      return backend;
    };
    if (large)
      o.settings += "UISIZE=1\r\n";
    return o;
  }
  unsigned long Xid(vp::Hwnd hwnd) { return x11_->XWindowOf(hwnd); }

  vp::X11Backend* x11_ = nullptr;
};

TEST_F(WindowManagerX11Test, TheProgramsWindowsShowOnlyTheirOwnDrawingAndKeepTheirSize) {
  ConnectionHarness c(Options(false));
  CQZinMainDlg& dlg = c.Create();
  const vp::Hwnd main = dlg.hwnd();
  ExpectNoFrame(Xid(main));
  const vp::Rect placed = vp::GetWindowRect(main);
  EXPECT_EQ(probe().ScreenRect(Xid(main)), placed);

  // Maximise, as the desktop's window list offers it: nothing changes.
  probe().RequestMaximize(Xid(main));
  PumpInRealTimeFor(300ms);
  EXPECT_EQ(probe().ScreenRect(Xid(main)), placed);
  EXPECT_EQ(vp::GetWindowRect(main), placed);

  // The icon's picture is there; around it the desktop sees through.
  const vp::Surface icon = probe().Icon(Xid(main));
  ASSERT_FALSE(icon.empty());
  EXPECT_EQ(vp::AlphaOf(icon.Pixel(0, 0)), 0);
  int opaque = 0;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x)
      opaque += vp::AlphaOf(icon.Pixel(x, y)) == 0xFF ? 1 : 0;
  }
  EXPECT_GT(opaque, icon.width() * icon.height() / 10);

  // The login-code window: a notice with a name for the desktop's lists.
  app::LoginCodeOsd osd;
  ASSERT_TRUE(osd.Show("1234"));
  ExpectNoFrame(Xid(osd.hwnd()));
  EXPECT_EQ(probe().ScreenRect(Xid(osd.hwnd())).left, 0);
  EXPECT_EQ(probe().ScreenRect(Xid(osd.hwnd())).top, 0);
  EXPECT_EQ(probe().Name(Xid(osd.hwnd())), app::LoginCodeOsd::kTitle);
  EXPECT_EQ(probe().AtomNames(Xid(osd.hwnd()), "_NET_WM_WINDOW_TYPE").front(),
            "_NET_WM_WINDOW_TYPE_NOTIFICATION");
  osd.Hide();

  // A dialog opened over the main window belongs to it.
  velmora::dialogs::CommonDlgSetup setup;
  setup.mode = common_dlg_mode::kError;
  setup.look.font_name = "Tahoma";
  setup.modal_owner = main;
  CQZCommonDlg dialog(c.h.services.wifi.dialogs, std::move(setup));
  ASSERT_TRUE(dialog.Open());
  ExpectNoFrame(Xid(dialog.hwnd()));
  EXPECT_EQ(probe().TransientFor(Xid(dialog.hwnd())), Xid(main));
  EXPECT_EQ(probe().AtomNames(Xid(dialog.hwnd()), "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
  const vp::Rect dialog_rect = vp::GetWindowRect(dialog.hwnd());
  EXPECT_EQ(probe().ScreenRect(Xid(dialog.hwnd())), dialog_rect);
  probe().RequestMaximize(Xid(dialog.hwnd()));
  PumpInRealTimeFor(300ms);
  EXPECT_EQ(probe().ScreenRect(Xid(dialog.hwnd())), dialog_rect);
}

// The large interface, connected to the test receiver, which drops the connection and is back at
// once: the window shows the compact look while it reconnects, then the one large window it
// showed before, in the same place on the screen.
TEST_F(WindowManagerX11Test, LargeInterfaceComesBackAsOneLayoutWhereItWas) {
  velmora::test_receiver::TestReceiver receiver;
  ASSERT_EQ(receiver.Start(), 0);
  ConnectionHarness c(Options(true));
  c.PointAt(receiver);
  CQZinMainDlg& dlg = c.Create();
  ASSERT_TRUE(Managed(Xid(dlg.hwnd())));
  ASSERT_TRUE(c.LogInWithProfile());
  PumpInRealTimeFor(500ms);
  const vp::Rect before_rect = probe().ScreenRect(Xid(dlg.hwnd()));
  ASSERT_EQ(before_rect.Width(), CQZinMainDlg::kLargeWidth);
  const vp::Surface before = main_window_test::GrabScreen(display(), before_rect);

  // The notice stays open while the reconnection runs, as the real notice's loop would.
  bool reconnected = false;
  vp::Rect during_rect;
  c.dialogs.on_notice = [&] {
    PumpInRealTimeFor(300ms);
    during_rect = probe().ScreenRect(Xid(dlg.hwnd()));
    reconnected = PumpInRealTimeUntil(
        [&] { return dlg.IsReconnectDone() && !dlg.workers().IsRunning(app::kReconnectWorker); },
        30s);
    return vp::IDOK;
  };
  ASSERT_TRUE(receiver.DropControlConnection());
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return c.h.log.Count("RunReconnectNotice") == 1; }));
  ASSERT_TRUE(reconnected);
  EXPECT_EQ(during_rect.left, before_rect.left);
  EXPECT_EQ(during_rect.top, before_rect.top);
  EXPECT_EQ(during_rect.Width(), CQZinMainDlg::kCompactWidth);

  PumpInRealTimeFor(500ms);
  const vp::Rect after_rect = probe().ScreenRect(Xid(dlg.hwnd()));
  EXPECT_EQ(after_rect, before_rect);
  const vp::Surface after = main_window_test::GrabScreen(display(), after_rect);
  std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  vp::WritePngFile(before, std::string(VELMORA_ARTEFACT_DIR) + "/x11-large-before-drop.png");
  vp::WritePngFile(after, std::string(VELMORA_ARTEFACT_DIR) + "/x11-large-reconnected.png");
  EXPECT_EQ(DifferingPixels(after, before), 0);
}

}  // namespace
}  // namespace connection_test
