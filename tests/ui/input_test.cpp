/*
 * Drives a headless window system with made-up mouse, key, activation and placement events and
 * checks which window messages come out, to which window and with what parameters. The fixture
 * builds one dialog with two child elements, each recording the messages it receives. A test
 * injects input through the backend, lets the pump dispatch it, then reads the recordings. Timing
 * runs on virtual time, so a double click or hover limit can be approached to the millisecond.
 */
#include <gtest/gtest.h>

#include "platform/ui/modal_loop.h"
#include "tests/ui/ui_test_support.h"

namespace velmora::platform::testing {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog's client area starts at screen (100, 100). The button therefore covers screen x
    // 110 to 160 and the other child x 200 to 250, both at y 110 to 140. The screen points in the
    // tests rely on these numbers.
    ASSERT_TRUE(dialog.Create(TopLevel({100, 100, 300, 300})));
    auto element = Child(dialog.hwnd(), {10, 10, 60, 40}, 1);
    // Only the button's class asks for double clicks. The other child lacks the style and serves
    // as the counterexample.
    element.class_style = CS_DBLCLKS;
    ASSERT_TRUE(button.Create(element));
    ASSERT_TRUE(other.Create(Child(dialog.hwnd(), {100, 10, 150, 40}, 2)));
    // Creating windows produces messages of its own. They are dispatched and then forgotten, so
    // that the counts in each test start from zero.
    ui.Pump();
    dialog.Clear();
    button.Clear();
    other.Clear();
  }
  // Declared before the windows, so it is constructed before them and destroyed after them.
  HeadlessUi ui;
  RecordingWindow dialog, button, other;
};

TEST_F(InputTest, MouseMessagesGoToTheTopmostChildInClientCoordinates) {
  RecordingWindow overlap;
  ASSERT_TRUE(overlap.Create(Child(dialog.hwnd(), {40, 10, 80, 40}, 3)));  // created later: on top
  // Screen (145, 120) is (45, 20) in the dialog, which lies inside both the button and the
  // overlapping child. Less the latter's origin (40, 10), that gives the expected (5, 10).
  ui.backend().MouseDown({100 + 45, 100 + 20});
  ui.backend().MouseUp({100 + 45, 100 + 20});
  ui.backend().Click({100 + 15, 100 + 25});
  ui.backend().Click({100 + 5, 100 + 5});
  ui.Pump();
  ASSERT_EQ(overlap.Of({WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(PointFromLParam(overlap.Of({WM_LBUTTONDOWN})[0].l), (Point{5, 10}));
  EXPECT_EQ(overlap.Of({WM_LBUTTONDOWN})[0].w, MK_LBUTTON);
  // The parameter tells which buttons are down after the event, so a release of the only pressed
  // button carries 0.
  EXPECT_EQ(overlap.Of({WM_LBUTTONUP})[0].w, 0u);
  ASSERT_EQ(button.Of({WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(PointFromLParam(button.Of({WM_LBUTTONDOWN})[0].l), (Point{5, 15}));
  EXPECT_EQ(dialog.Of({WM_LBUTTONDOWN}).size(), 1u);  // outside every child
}

TEST_F(InputTest, CaptureKeepsMouseMessagesUntilReleased) {
  button.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == WM_LBUTTONDOWN)
      SetCapture(button.hwnd());
    if (m == WM_LBUTTONUP)
      ReleaseCapture();
    return std::nullopt;
  };
  ui.backend().MouseDown({120, 120});
  // Pumping here runs the handler, so the capture is in place before the pointer leaves the
  // dialog.
  ui.Pump();
  ui.backend().MouseMove({400, 400});  // off the dialog entirely
  ui.backend().MouseUp({400, 400});
  ui.Pump();
  ASSERT_EQ(button.Of({WM_MOUSEMOVE}).size(), 1u);
  // Captured coordinates stay relative to the button even far outside it: 400 - 100 - 10 = 290 on
  // both axes.
  EXPECT_EQ(PointFromLParam(button.Of({WM_MOUSEMOVE})[0].l), (Point{290, 290}));
  ASSERT_EQ(button.Of({WM_LBUTTONUP}).size(), 1u);
  EXPECT_FALSE(GetCapture());
  EXPECT_EQ(button.Of({WM_CAPTURECHANGED}).size(), 1u);
  // This point lies over the other child. With the capture gone, hit testing decides again and the
  // button's count stays at one.
  ui.backend().MouseMove({220, 120});
  ui.Pump();
  EXPECT_EQ(button.Of({WM_MOUSEMOVE}).size(), 1u);
  EXPECT_EQ(other.Of({WM_MOUSEMOVE}).size(), 1u);
}

TEST_F(InputTest, DoubleClickNeedsTheClassStyleTimeAndDistance) {
  struct Case {
    const char* name;
    RecordingWindow* target;
    Point first;
    Point second;
    int delay_ms;
    bool expect_double;
  };
  // The first case is off by 3 and 4 pixels and still counts, while 5 pixels to the side is too
  // far. Each failing case breaks a single condition.
  const Case cases[] = {
      {"quick, same place", &button, {120, 120}, {123, 124}, 100, true},
      {"too late", &button, {120, 120}, {120, 120}, 600, false},
      {"too far", &button, {120, 120}, {125, 120}, 100, false},
      {"class without double clicks", &other, {210, 120}, {210, 120}, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.target->Clear();
    ui.backend().Click(c.first);
    ui.Advance(c.delay_ms);
    ui.backend().Click(c.second);
    ui.Pump();
    EXPECT_EQ(c.target->Of({WM_LBUTTONDBLCLK}).size(), c.expect_double ? 1u : 0u);
    // The double click message replaces the second press instead of following it, so a pair gives
    // one press and one double click, or else two presses. Both releases arrive either way.
    EXPECT_EQ(c.target->Of({WM_LBUTTONDOWN}).size(), c.expect_double ? 1u : 2u);
    EXPECT_EQ(c.target->Of({WM_LBUTTONUP}).size(), 2u);
    ui.Advance(1000);  // the next case starts fresh
  }
  // A third quick click after a double click is a single press again.
  button.Clear();
  for (int i = 0; i < 3; ++i)
    ui.backend().Click({120, 120});
  ui.Pump();
  EXPECT_EQ(button.Numbers({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
            (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(InputTest, HoverFiresOnceAtItsTimeAndLeaveWhenTheMouseGoes) {
  button.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == WM_MOUSEMOVE)
      TrackMouseEvent(button.hwnd(), TME_HOVER | TME_LEAVE, 300);
    return std::nullopt;
  };
  ui.backend().MouseMove({120, 120});
  ui.Pump();
  ui.Advance(299);
  EXPECT_TRUE(button.Of({WM_MOUSEHOVER}).empty());
  ui.Advance(1);
  ASSERT_EQ(button.Of({WM_MOUSEHOVER}).size(), 1u);
  EXPECT_EQ(PointFromLParam(button.Of({WM_MOUSEHOVER})[0].l), (Point{10, 10}));
  ui.Advance(1000);
  EXPECT_EQ(button.Of({WM_MOUSEHOVER}).size(), 1u);  // one-shot
  ui.backend().MouseMove({220, 120});
  ui.Pump();
  EXPECT_EQ(button.Of({WM_MOUSELEAVE}).size(), 1u);
  ui.backend().MouseMove({230, 120});
  ui.Pump();
  EXPECT_EQ(button.Of({WM_MOUSELEAVE}).size(), 1u);  // tracking ended with the leave
}

TEST_F(InputTest, HoverRestartsWhenTheMouseMovesAndLeaveComesAtOnceWhenNotOver) {
  ui.backend().MouseMove({120, 120});
  ui.Pump();
  TrackMouseEvent(button.hwnd(), TME_HOVER, 100);
  ui.Advance(80);
  // The move at 80 ms restarts the 100 ms wait, so the hover is due at 180 ms. Nothing has come at
  // 160 ms, and the last 20 ms bring it.
  ui.backend().MouseMove({130, 125});
  ui.Pump();
  ui.Advance(80);
  EXPECT_TRUE(button.Of({WM_MOUSEHOVER}).empty());
  ui.Advance(20);
  EXPECT_EQ(button.Of({WM_MOUSEHOVER}).size(), 1u);
  // The pointer still rests on the button. The leave for the other child is therefore reported at
  // once, and that ends the hover request too.
  TrackMouseEvent(other.hwnd(), TME_LEAVE | TME_HOVER, 1);
  ui.Advance(10);
  EXPECT_EQ(other.Of({WM_MOUSELEAVE}).size(), 1u);
  EXPECT_TRUE(other.Of({WM_MOUSEHOVER}).empty());
}

TEST_F(InputTest, ClickActivationCarriesTheOtherWindowAndForeignActivationCarriesNone) {
  RecordingWindow second;
  ASSERT_TRUE(second.Create(TopLevel({400, 100, 500, 200})));
  ui.Pump();
  ASSERT_EQ(GetActiveWindow(), second.hwnd());
  dialog.Clear();
  second.Clear();
  // The point is (50, 150) in the dialog, clear of both children and of the second window, so the
  // dialog itself is clicked.
  ui.backend().Click({150, 250});
  ui.Pump();
  ASSERT_EQ(second.Of({WM_ACTIVATE}).size(), 1u);
  EXPECT_EQ(LowWord(second.Of({WM_ACTIVATE})[0].w), WA_INACTIVE);
  EXPECT_EQ(static_cast<uint64_t>(second.Of({WM_ACTIVATE})[0].l), dialog.hwnd().value);
  ASSERT_EQ(dialog.Of({WM_ACTIVATE}).size(), 1u);
  EXPECT_EQ(LowWord(dialog.Of({WM_ACTIVATE})[0].w), WA_CLICKACTIVE);
  EXPECT_EQ(static_cast<uint64_t>(dialog.Of({WM_ACTIVATE})[0].l), second.hwnd().value);
  EXPECT_EQ(GetFocus(), dialog.hwnd());  // default activation handling focuses the window
  ui.backend().ActivateOtherProgram();
  ui.Pump();
  ASSERT_EQ(dialog.Of({WM_ACTIVATE}).size(), 2u);
  EXPECT_EQ(LowWord(dialog.Of({WM_ACTIVATE})[1].w), WA_INACTIVE);
  EXPECT_EQ(dialog.Of({WM_ACTIVATE})[1].l, 0);
  EXPECT_FALSE(GetActiveWindow());
}

TEST_F(InputTest, KeysGoToTheFocusWindowAndAltMakesSystemKeys) {
  SetFocus(button.hwnd());
  ui.Pump();
  EXPECT_EQ(button.Of({WM_SETFOCUS}).size(), 1u);
  ui.backend().KeyDown(VK_ESCAPE);
  ui.backend().KeyUp(VK_ESCAPE);
  // Typed text arrives as characters without key messages. The second letter takes two bytes in
  // UTF-8 but gives one WM_CHAR with its code point, 0xE9.
  ui.backend().TypeText("aé");
  ui.backend().KeyDown('F', {.alt = true});
  ui.Pump();
  EXPECT_EQ(button.Numbers({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN}),
            (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_CHAR, WM_SYSKEYDOWN}));
  EXPECT_EQ(button.Of({WM_CHAR})[1].w, 0xE9u);
  SetFocus(other.hwnd());
  // No pump comes before this check, because the focus messages are sent directly and not queued.
  EXPECT_EQ(button.Of({WM_KILLFOCUS}).size(), 1u);
  EXPECT_EQ(button.Of({WM_KILLFOCUS})[0].w, other.hwnd().value);
}

TEST_F(InputTest, DisabledWindowsAndTheOwnerOfAModalLoopGetNoMouseInput) {
  EnableWindow(button.hwnd(), false);
  ui.backend().Click({120, 120});
  ui.Pump();
  EXPECT_TRUE(button.Of({WM_LBUTTONDOWN}).empty());
  EXPECT_TRUE(dialog.Of({WM_LBUTTONDOWN}).empty());  // not passed to the parent either
  EnableWindow(button.hwnd(), true);

  RecordingWindow modal;
  auto params = TopLevel({600, 100, 700, 200});
  params.owner = dialog.hwnd();
  ASSERT_TRUE(modal.Create(params));
  modal.handler = [&](uint32_t m, WParam, LParam) -> std::optional<LResult> {
    if (m == WM_USER) {
      ui.backend().Click({220, 120});  // on the disabled owner
      ui.backend().Click({650, 150});
    }
    if (m == WM_LBUTTONUP)
      EndModalLoop(modal.hwnd(), 1);
    return std::nullopt;
  };
  // Posted before the loop starts, so it is handled inside the loop, while the owner is disabled.
  // The second click then ends the loop with 1.
  PostMessage(modal.hwnd(), WM_USER);
  EXPECT_EQ(RunModalLoop(modal.hwnd()), 1);
  // This child was never disabled itself; its disabled parent is enough to keep the click away.
  EXPECT_TRUE(other.Of({WM_LBUTTONDOWN}).empty());
}

TEST_F(InputTest, APlacementByTheDisplayMovesWhereClicksLand) {
  ui.system().InjectPositionChanged(dialog.hwnd(), {300, 250});
  ui.Pump();
  ASSERT_EQ(dialog.Of({WM_MOVE}).size(), 1u);
  EXPECT_EQ(PointFromLParam(dialog.Of({WM_MOVE})[0].l), (Point{300, 250}));
  // The button keeps its place inside the dialog, so the click at offset (15, 15) lands at (5, 5)
  // in it.
  ui.backend().Click({300 + 15, 250 + 15});
  ui.Pump();
  ASSERT_EQ(button.Of({WM_LBUTTONDOWN}).size(), 1u);
  EXPECT_EQ(PointFromLParam(button.Of({WM_LBUTTONDOWN})[0].l), (Point{5, 5}));
}

TEST_F(InputTest, TheWaitCursorIsSetAndRestored) {
  EXPECT_EQ(SetCursor(PointerShape::kWait), PointerShape::kArrow);
  EXPECT_EQ(ui.backend().cursor(), PointerShape::kWait);
  EXPECT_EQ(SetCursor(PointerShape::kArrow), PointerShape::kWait);
  EXPECT_EQ(ui.backend().cursor(), PointerShape::kArrow);
}

TEST_F(InputTest, HiddenChildrenAreNotHitAndShowingSendsShowWindow) {
  ShowWindow(button.hwnd(), SW_HIDE);
  EXPECT_EQ(button.Of({WM_SHOWWINDOW}).size(), 1u);
  EXPECT_FALSE(IsWindowVisible(button.hwnd()));
  ui.backend().Click({120, 120});
  ui.Pump();
  EXPECT_TRUE(button.Of({WM_LBUTTONDOWN}).empty());
  // Unlike a disabled child, a hidden one lets the click through to its parent.
  EXPECT_EQ(dialog.Of({WM_LBUTTONDOWN}).size(), 1u);
}

}  // namespace
}  // namespace velmora::platform::testing
