#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/ui/modal_loop.h"
#include "platform/ui/x11_backend.h"
#include "tests/support/required_tool.h"
#include "tests/support/thread_times.h"
#include "tests/support/x11_window_fixture.h"
#include "tests/support/xvfb.h"
#include "tests/ui/ui_test_support.h"

// Xlib last: its macros (None, Bool, Status...) would otherwise rename things in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace velmora::platform::testing {
namespace {

using velmora::testing::PumpInRealTimeUntil;

class X11Test : public velmora::testing::SharedX11DisplayTest {
 protected:
  bool Mapped(Hwnd h) {
    XWindowAttributes attrs;
    return XGetWindowAttributes(probe(), x11().XWindowOf(h), &attrs) &&
           attrs.map_state == IsViewable;
  }
  unsigned long ScreenPixel(int x, int y) {
    XImage* image = XGetImage(probe(), DefaultRootWindow(probe()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
      return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }
};

class RedWindow : public RecordingWindow {
 public:
  RedWindow() {
    handler = [this](uint32_t m, WParam, LParam) -> std::optional<LResult> {
      if (m != WM_PAINT)
        return std::nullopt;
      PaintScope paint(hwnd());
      if (Canvas* c = paint.canvas())
        c->FillRect({0, 0, 1000, 1000}, 0xFFFF0000);
      ++paints;
      return 0;
    };
  }
  int paints = 0;
};

TEST_F(X11Test, AWindowAppearsShowsItsPixelsAndReceivesAClickAndKeys) {
  RedWindow w;
  ASSERT_TRUE(w.Create(TopLevel({200, 150, 360, 250}, "Vel_mora3", "Velmora3")));
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return Mapped(w.hwnd()) && w.paints > 0; }));
  ASSERT_TRUE(PumpInRealTimeUntil([&] {
    InvalidateRect(w.hwnd());
    return ScreenPixel(250, 200) == 0xFF0000;
  }));

  XTestFakeMotionEvent(probe(), -1, 230, 180, CurrentTime);
  XTestFakeButtonEvent(probe(), 1, True, CurrentTime);
  XTestFakeButtonEvent(probe(), 1, False, CurrentTime);
  XFlush(probe());
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return !w.Of({WM_LBUTTONUP}).empty(); }));
  ASSERT_EQ(w.Of({WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(PointFromLParam(w.Of({WM_LBUTTONDOWN})[0].l), (Point{30, 30}));

  // Keys typed on the display reach the focus window as key and character messages.
  const KeyCode a = XKeysymToKeycode(probe(), XK_a);
  XTestFakeKeyEvent(probe(), a, True, CurrentTime);
  XTestFakeKeyEvent(probe(), a, False, CurrentTime);
  XFlush(probe());
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return !w.Of({WM_KEYUP}).empty(); }));
  EXPECT_EQ(w.Of({WM_KEYDOWN})[0].w, static_cast<WParam>('A'));
  ASSERT_EQ(w.Of({WM_CHAR}).size(), 1u);
  EXPECT_EQ(w.Of({WM_CHAR})[0].w, static_cast<WParam>('a'));

  ShowWindow(w.hwnd(), SW_HIDE);
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return !Mapped(w.hwnd()); }));
}

TEST_F(X11Test, AnotherProcessFindsTheWindowByClassAndTitleAndPostsACommand) {
  RecordingWindow target;
  auto params = TopLevel({10, 10, 60, 60}, "Kestrane", "Kestrane_common");
  params.style = WS_POPUP;  // hidden windows are found too
  ASSERT_TRUE(target.Create(params));
  // The example program looks for nothing; this process plays the finder instead, from a
  // program of its own: the example's window is found here and told to exit by command.
  const std::string program = VELMORA_UI_EXAMPLE;
  std::vector<std::string> args = {program,           "--class",  "Kestrane",          "--title",
                                   "Kestrane",        "--hidden", "--exit-on-command", "10221",
                                   "--quit-after-ms", "10000"};
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  char ready[6] = {};
  ASSERT_EQ(read(out[0], ready, 5), 5);
  close(out[0]);

  const std::string cls = "Kestrane", title = "Kestrane";
  const Hwnd found = FindWindow(&cls, &title);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found.IsRemote());
  EXPECT_FALSE(IsWindowVisible(found));
  const std::string common = "Kestrane_common";
  EXPECT_EQ(FindWindow(&cls, &common), target.hwnd());  // our own window, found locally

  ShowWindow(found, SW_SHOWNORMAL);
  EXPECT_TRUE(PumpInRealTimeUntil([&] { return IsWindowVisible(found); }));
  EXPECT_TRUE(PostMessage(found, WM_COMMAND, 10221, 0));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(X11Test, PopupsShapesAndHintsAreAppliedToTheXWindow) {
  RecordingWindow menu;
  auto params = TopLevel({300, 300, 400, 360});
  params.ex_style = WS_EX_UNMANAGED_POPUP | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  ASSERT_TRUE(menu.Create(params));
  SetWindowRgn(menu.hwnd(), Region::RoundRect({0, 0, 100, 60}, 10, 10));
  SetLayeredOpacity(menu.hwnd(), 150);
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return Mapped(menu.hwnd()); }));
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(probe(), x11().XWindowOf(menu.hwnd()), &attrs));
  EXPECT_TRUE(attrs.override_redirect);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(probe(), x11().XWindowOf(menu.hwnd()),
                               XInternAtom(probe(), "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                               AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
  ASSERT_TRUE(data);
  EXPECT_EQ(*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFF, 150ul * 0x01010101ul);
  XFree(data);
}

// A window manager takes a window into a frame of its own that it places only afterwards, and tells
// the window nothing when it counts the place as unchanged: the window system still hears where the
// window went, from the frame's moves.
TEST_F(X11Test, AWindowInAFrameIsWhereTheFrameTakesIt) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({400, 300, 700, 500})));
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return Mapped(w.hwnd()); }));
  const ::Window window = x11().XWindowOf(w.hwnd());
  const ::Window root = DefaultRootWindow(probe());
  const ::Window frame = XCreateSimpleWindow(probe(), root, 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(probe(), frame);
  XReparentWindow(probe(), window, frame, 0, 0);
  XSync(probe(), False);
  EXPECT_TRUE(PumpInRealTimeUntil([&] {
    return GetWindowRect(w.hwnd()) == Rect::FromXywh(0, 0, 300, 200);
  })) << "taken into the frame";
  XMoveWindow(probe(), frame, 500, 200);
  XSync(probe(), False);
  EXPECT_TRUE(PumpInRealTimeUntil([&] {
    return GetWindowRect(w.hwnd()) == Rect::FromXywh(500, 200, 300, 200);
  })) << "moved with the frame";
  // Given back before the frame goes, which would take the window with it.
  XReparentWindow(probe(), window, root, 500, 200);
  XDestroyWindow(probe(), frame);
  XSync(probe(), False);
}

// Times the backend's event thread has been scheduled so far.
double EventThreadWakes() {
  double slices = 0;
  for (const auto& thread : velmora::testing::ThisProcessThreads()) {
    if (thread.name == "vm-ui-events")
      slices += thread.slices;
  }
  return slices;
}

TEST_F(X11Test, TheEventThreadSleepsWhileIdleAndStillSeesEventsThatARequestReadFirst) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(TopLevel({100, 100, 300, 250})));
  ASSERT_TRUE(PumpInRealTimeUntil([&] { return Mapped(w.hwnd()); }));
  PumpInRealTimeUntil([] { return false; },
                      std::chrono::milliseconds(200));  // the first expose and paint
  const double before = EventThreadWakes();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(EventThreadWakes() - before, 2);  // a loop waking every 10 ms: about 30

  // The server has the click for this process before the round trip below asks its question,
  // so the request reads the click into Xlib's queue: the event thread must still deliver it.
  const Hwnd self_as_remote{Hwnd::kRemoteBit | x11().XWindowOf(w.hwnd())};
  for (size_t i = 1; i <= 10; ++i) {
    XTestFakeMotionEvent(probe(), -1, 150, 150, CurrentTime);
    XTestFakeButtonEvent(probe(), 1, True, CurrentTime);
    XTestFakeButtonEvent(probe(), 1, False, CurrentTime);
    XSync(probe(), False);
    x11().IsRemoteVisible(self_as_remote);
    ASSERT_TRUE(PumpInRealTimeUntil([&] { return w.Of({WM_LBUTTONUP}).size() == i; }));
  }
}

}  // namespace
}  // namespace velmora::platform::testing
