/*
 * Opens the system menu on a real X11 display and checks what appears. The test builds a model,
 * starts a Watcher and calls TrackSystemMenu. The Watcher's timer finds the open menu, records its
 * position, rows and tracking flag, and closes it. The records are compared with the model's
 * expectations after the menu has gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/system_menu/system_menu_popup.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/x11_backend.h"
#include "skin/menu/gradient_menu.h"
#include "tests/support/required_tool.h"
#include "tests/support/x11_window_fixture.h"
#include "tests/support/xvfb.h"

using namespace velmora::platform;
using namespace velmora::app;

namespace {

class Owner : public Window {
 public:
  // Destroying the window here, and in Watcher below, happens while the derived object is still
  // whole, so messages sent during destruction still reach its own WindowProc.
  ~Owner() override { Destroy(); }
};

// Looks at the open menu every few milliseconds of real time; closes it when done or after a
// bounded time.
class Watcher : public Window {
 public:
  explicit Watcher(WindowSystem& system) : system_(system) {}
  ~Watcher() override { Destroy(); }
  void Start() {
    started_ = std::chrono::steady_clock::now();
    SetTimer(hwnd(), 1, 5);
  }
  LResult WindowProc(uint32_t m, WParam w, LParam l) override {
    if (m != WM_TIMER)
      return DefWindowProc(m, w, l);
    const std::string cls = "BitmapMenu";
    // A null result covers both no menu yet and a window of another type; the timer then simply
    // tries again.
    auto* menu = dynamic_cast<CGradientMenu*>(system_.FromHandle(FindWindow(&cls, nullptr)));
    const bool late = std::chrono::steady_clock::now() - started_ > std::chrono::seconds(10);
    // The toolbar and visibility are checked first, since the window may be found before its rows
    // can be read.
    if (menu && menu->toolbar() && IsWindowVisible(menu->hwnd())) {
      tracking = g_bMenuTracking.load();
      origin = {GetWindowRect(menu->hwnd()).left, GetWindowRect(menu->hwnd()).top};
      // The items are copied out because the menu is closed right after. The timer is stopped
      // before closing, so a later tick cannot add the rows a second time.
      for (int i = 0; i < menu->toolbar()->ButtonCount(); ++i)
        rows.push_back(menu->toolbar()->ButtonAt(i)->item);
      KillTimer(hwnd(), 1);
      menu->CloseAll();
    } else if (late && menu) {
      KillTimer(hwnd(), 1);
      menu->CloseAll();
    }
    return 0;
  }
  // -1 means the menu was never seen, which keeps that apart from a recorded 0.
  int tracking = -1;
  Point origin{};
  std::vector<MenuItem> rows;

 private:
  WindowSystem& system_;
  std::chrono::steady_clock::time_point started_;
};

class SystemMenuX11Test : public velmora::testing::SharedX11DisplayTest {};

TEST_F(SystemMenuX11Test, OpensAtTheMenuPointWithEveryRowAndItsCheckMarks) {
  Owner owner;
  CreateParams p;
  p.class_name = "Vel_mora3";
  p.title = "Velmora3";
  p.rect = Rect::FromXywh(40, 40, 320, 86);
  p.style = WS_POPUP | WS_VISIBLE;
  ASSERT_TRUE(owner.Create(p));
  Watcher watcher(system());
  CreateParams q;
  q.class_name = "Watcher";
  q.style = WS_POPUP;
  ASSERT_TRUE(watcher.Create(q));

  // State 1 counts as connected, so all 26 rows are expected. Repeat is shown only with media
  // support, and login_code is left unset, which greys Show Login Code.
  SystemMenuState state;
  state.sdk_state = 1;
  state.media_supported = true;
  state.auto_wifi = true;
  state.repeat = true;
  state.token_maker_installed = true;
  const SystemMenuModel model = BuildSystemMenuModel(state);
  // The watcher has to be running before the menu opens, because its timer is what closes the
  // menu.
  watcher.Start();
  TrackSystemMenu(owner.hwnd(), model);
  PumpWaitingMessages(PumpFilter::kAll);

  EXPECT_EQ(watcher.tracking, 1);
  EXPECT_EQ(g_bMenuTracking.load(), 0);
  // The model's popup point is in the owner's client coordinates and the recorded origin in screen
  // coordinates, so it is converted first.
  EXPECT_EQ(watcher.origin, ClientToScreen(owner.hwnd(), {264, 18}));
  ASSERT_EQ(watcher.rows.size(), 26u);
  std::vector<std::string> checked, greyed;
  for (const MenuItem& row : watcher.rows) {
    if (row.state & MF_CHECKED)
      checked.push_back(row.text);
    if (row.state & MF_GRAYED)
      greyed.push_back(row.text);
  }
  EXPECT_EQ(watcher.rows[2].text, "Web Admin...");
  EXPECT_TRUE(watcher.rows[8].submenu);  // Projection Quality, present while connected
  EXPECT_EQ(checked, (std::vector<std::string>{"Auto WiFi Connect", "Repeat"}));
  EXPECT_EQ(greyed, (std::vector<std::string>{"Show Login Code", "Magnifier Option"}));
}

}  // namespace
