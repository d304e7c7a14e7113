// The common dialog on a real X display: the reconnect notice's opacity and rounded shape, the
// receiver page kept above, message boxes without a taskbar entry, and a dialog on a worker's
// thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/x11_backend.h"
#include "platform/wifi/scripted_wlan_backend.h"
#include "tests/support/required_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"
#include "tests/ui/ui_test_support.h"

// Xlib last: its macros would otherwise rename things in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

namespace vp = velmora::platform;

bool PumpUntil(const std::function<bool()>& done, int limit_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    vp::WaitForEventOrMessage(nullptr, -1, std::chrono::milliseconds(10));
    vp::PumpWaitingMessages(vp::PumpFilter::kAll);
  }
  return true;
}

class CommonDialogX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string display = velmora::testing::SharedXvfbDisplay();
    if (display.empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    auto backend = vp::X11Backend::Open(display);
    ASSERT_TRUE(backend);
    x11_ = backend.get();
    system_ = std::make_unique<vp::WindowSystem>(std::move(backend), vp::RealClock::Instance());
    probe_ = XOpenDisplay(display.c_str());
    ASSERT_TRUE(probe_);
    services_.registry = &registry_;
    services_.secret_box = &box_;
    services_.wlan = std::make_shared<vp::ScriptedWlanBackend>();
    services_.local_app_data = (dir_.path() / "local").string();
    services_.start_folder = dir_.path().string();
  }
  void TearDown() override {
    if (probe_)
      XCloseDisplay(probe_);
  }

  std::unique_ptr<CQZCommonDlg> Open(int mode, vp::Hwnd owner = {}) {
    auto dialog = std::make_unique<CQZCommonDlg>(services_);
    dialog->m_nMode = mode;
    dialog->m_strAppFolder = dir_.path().string();
    dialog->m_strFontName = "Tahoma";
    dialog->m_hReconnectOwner = owner;
    EXPECT_TRUE(dialog->Open());
    EXPECT_TRUE(PumpUntil([&] {
      XWindowAttributes attrs;
      return XGetWindowAttributes(probe_, x11_->XWindowOf(dialog->hwnd()), &attrs) &&
             attrs.map_state == IsViewable;
    }));
    return dialog;
  }

  std::vector<std::string> NetStates(vp::Hwnd hwnd) {
    std::vector<std::string> names;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(probe_, x11_->XWindowOf(hwnd),
                           XInternAtom(probe_, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(probe_, atoms[i]);
        names.push_back(name);
        XFree(name);
      }
      XFree(data);
    }
    return names;
  }
  static bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  velmora::testing::TempDir dir_;
  vp::FileRegistry registry_{(dir_.path() / "registry").string()};
  vp::SecretBox box_{(dir_.path() / "keys" / "k").string()};
  CommonDlgServices services_;
  vp::X11Backend* x11_ = nullptr;
  std::unique_ptr<vp::WindowSystem> system_;
  Display* probe_ = nullptr;
};

TEST_F(CommonDialogX11Test, NoticeIsRoundAndHalfTransparentPageStaysAboveMessagesLeaveTheTaskbar) {
  vp::testing::RecordingWindow main_window;
  ASSERT_TRUE(main_window.Create(vp::testing::TopLevel(vp::Rect::FromXywh(50, 40, 320, 86))));

  auto notice = Open(16, main_window.hwnd());
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(probe_, x11_->XWindowOf(notice->hwnd()),
                               XInternAtom(probe_, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  ASSERT_TRUE(data);
  EXPECT_EQ(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFF, 150ul * 0x01010101ul);
  XFree(data);
  int rects = 0, ordering = 0;
  XRectangle* shape = XShapeGetRectangles(probe_, x11_->XWindowOf(notice->hwnd()), ShapeBounding,
                                          &rects, &ordering);
  ASSERT_NE(shape, nullptr);
  int top_row_left = 1000;
  for (int i = 0; i < rects; ++i) {
    if (shape[i].y == 0)
      top_row_left = std::min<int>(top_row_left, shape[i].x);
  }
  XFree(shape);
  EXPECT_GT(rects, 1);
  EXPECT_GT(top_row_left, 0);  // the top corners are cut round

  auto page = Open(17);
  EXPECT_TRUE(Has(NetStates(page->hwnd()), "_NET_WM_STATE_ABOVE"));
  EXPECT_FALSE(Has(NetStates(page->hwnd()), "_NET_WM_STATE_SKIP_TASKBAR"));

  auto message = Open(10);
  EXPECT_TRUE(Has(NetStates(message->hwnd()), "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(Has(NetStates(message->hwnd()), "_NET_WM_STATE_ABOVE"));
  // Keeping it above later leaves it out of the taskbar.
  vp::SetKeepAbove(message->hwnd(), true);
  EXPECT_TRUE(Has(NetStates(message->hwnd()), "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(Has(NetStates(message->hwnd()), "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(CommonDialogX11Test, AnAccessPointChooserRunsOnAWorkersThreadAndClosesFromAnother) {
  // The Wi-Fi connection opens the chooser on its worker and runs its modal loop there.
  std::atomic<uintptr_t> shown{0};
  int result = 0;
  int answer = 0;
  std::thread worker([&] {
    CQZCommonDlg chooser(services_);
    chooser.m_nMode = common_dlg_mode::kAccessPoints;
    chooser.m_strAppFolder = dir_.path().string();
    chooser.m_vecAllAps = {{"Room", "wlan0", 70, 1}};
    if (!chooser.Open())
      return;
    shown = reinterpret_cast<uintptr_t>(&chooser);
    result = chooser.RunModal();
    answer = chooser.m_nAnswer;
  });
  ASSERT_TRUE(PumpUntil([&] { return shown.load() != 0; }));
  auto* chooser = reinterpret_cast<CQZCommonDlg*>(shown.load());
  const vp::Hwnd hwnd = chooser->hwnd();
  EXPECT_TRUE(PumpUntil([&] {
    XWindowAttributes attrs;
    return XGetWindowAttributes(probe_, x11_->XWindowOf(hwnd), &attrs) &&
           attrs.map_state == IsViewable;
  }));
  // The exit's way to end it: a close posted from this thread.
  EXPECT_TRUE(vp::PostMessage(hwnd, vp::WM_CLOSE, 0, 0));
  worker.join();
  EXPECT_EQ(result, vp::IDCANCEL);
  EXPECT_EQ(answer, 2);
  EXPECT_FALSE(vp::IsWindow(hwnd));
}

}  // namespace
