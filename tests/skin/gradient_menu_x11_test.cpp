/*
 * Opens a popup menu with a submenu on an X display and clicks through it with XTest input events.
 * TrackPopup returns only once the menu has closed, so the clicks come from a timer on a second
 * window, which fires while the menu's own message loop runs. One step opens the submenu, the next
 * waits for it and clicks inside it, and the test then checks which command reached the owner
 * window.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/x11_backend.h"
#include "skin/menu/gradient_menu.h"
#include "tests/support/required_tool.h"
#include "tests/support/x11_window_fixture.h"
#include "tests/support/xvfb.h"

// Xlib last: its macros would otherwise rename things in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace velmora::platform;

namespace {

class Owner : public velmora::platform::Window {
 public:
  // Destroys the window while this class's WindowProc is still in place; in the base destructor
  // the override would no longer be reached.
  ~Owner() override { Destroy(); }
  LResult WindowProc(uint32_t m, WParam w, LParam l) override {
    if (m == WM_COMMAND)
      commands.push_back(LowWord(w));
    return DefWindowProc(m, w, l);
  }
  std::vector<uint32_t> commands;
};

// Polls the script every few milliseconds of real time while a menu runs; each step is retried
// until it reports done. Gives up (and closes the menu) after a bounded time.
class Poller : public velmora::platform::Window {
 public:
  ~Poller() override { Destroy(); }
  void Start(std::vector<std::function<bool()>> steps) {
    steps_ = std::move(steps);
    started_ = std::chrono::steady_clock::now();
    SetTimer(hwnd(), 1, 5);
  }
  bool gave_up = false;
  CGradientMenu* menu = nullptr;

  LResult WindowProc(uint32_t m, WParam w, LParam l) override {
    if (m != WM_TIMER)
      return DefWindowProc(m, w, l);
    // At most one step runs per tick. A step that returns false stays current and runs again on
    // the next tick, so it must not click before its conditions hold.
    if (next_ < steps_.size()) {
      if (steps_[next_]())
        ++next_;
      // Closing the menu lets TrackPopup return instead of leaving the test hanging, and moving
      // next_ to the end keeps later ticks from running a step on the closed menu.
      if (std::chrono::steady_clock::now() - started_ > std::chrono::seconds(10) && menu) {
        gave_up = true;
        next_ = steps_.size();
        menu->CloseAll();
      }
    }
    return 0;
  }

 private:
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  std::chrono::steady_clock::time_point started_;
};

class GradientMenuX11Test : public velmora::testing::SharedX11DisplayTest {};

TEST_F(GradientMenuX11Test, AMenuWithASubmenuRunsOnTheDisplay) {
  Owner owner;
  CreateParams p;
  p.class_name = "Vel_mora3";
  p.title = "Velmora3";
  p.rect = Rect::FromXywh(50, 50, 400, 300);
  p.style = WS_POPUP | WS_VISIBLE;
  ASSERT_TRUE(owner.Create(p));
  Poller poller;
  CreateParams q;
  q.class_name = "Poller";
  q.style = WS_POPUP;
  ASSERT_TRUE(poller.Create(q));

  MenuHandle sub = Menu::Create();
  sub->Append(MF_STRING, 2020, "&Main Screen");
  sub->Append(MF_STRING, 2021, "&Virtual Extended Screen");
  MenuHandle menu = Menu::Create();
  menu->Append(MF_STRING, 2003, "&Search Server...");
  menu->Append(MF_POPUP, 2006, "&Projection Source", sub);
  menu->Append(MF_STRING, 2015, "E&xit");

  auto click_item = [&](CGradientMenu& m, int index) {
    const Rect r = m.toolbar()->ButtonAt(index)->rect;
    // Takes the middle of the button in client coordinates and converts it, because XTest
    // positions the pointer relative to the root window.
    const Point at =
        ClientToScreen(m.toolbar()->hwnd(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    XTestFakeMotionEvent(probe(), -1, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(probe(), 1, True, CurrentTime);
    XTestFakeButtonEvent(probe(), 1, False, CurrentTime);
    // Xlib buffers requests, so without the flush the three events might not leave the client
    // while the menu loop waits.
    XFlush(probe());
  };
  CGradientMenu top(24, 1);
  top.SetColors(0x0000FF, 0xFF8080, 0xFFFFFF);
  poller.menu = &top;
  poller.Start({[&] {
                  if (!top.toolbar() || !IsWindowVisible(top.hwnd()))
                    return false;
                  click_item(top, 1);
                  return true;
                },
                [&] {
                  CGradientMenu* s = top.open_submenu();
                  if (!s || !s->toolbar() || !IsWindowVisible(s->hwnd()))
                    return false;
                  EXPECT_EQ(s->band_width(), 24);  // inherited
                  click_item(*s, 1);
                  return true;
                }});
  EXPECT_EQ(top.TrackPopup(owner.hwnd(), menu, 100, 100, nullptr), 1);
  PumpWaitingMessages(PumpFilter::kAll);
  EXPECT_FALSE(poller.gave_up);
  // Index 1 of the submenu is 2021. The popup item 2006, clicked first, must not produce a command
  // of its own.
  EXPECT_EQ(owner.commands, (std::vector<uint32_t>{2021}));
}

}  // namespace
