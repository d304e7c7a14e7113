// Buttons driven by mouse scripts on the headless window system with the manual clock.
#include <gtest/gtest.h>

#include "skin/CQZButton.h"
#include "skin/SkinDrawing.h"
#include "tests/skin/skin_test_dialog.h"
#include "tests/ui/ui_test_support.h"

namespace {

namespace vp = velmora::platform;
using skin_test::SkinTestDialog;

// The dialog sits away from the screen's corner, so a mix-up of dialog and screen coordinates
// shows up as a miss. Dialog point {30, 30}, for example, is screen point {130, 130}.
constexpr vp::Point kDialogOrigin{100, 100};

// Frames 0 to 3 get the red values 40, 80, 120 and 160. The distinct colours let ShownFrame turn a
// pixel back into a frame number. The red value fits its byte up to i = 5; from 6 on the cast
// would wrap.
vp::Color FrameColour(int i) {
  return vp::Argb(0xFF, static_cast<uint8_t>(40 * (i + 1)), 0x10, 0x20);
}
// Lays the frames side by side, so the strip is w * frames wide. AddButton passes the size of the
// button's rectangle as w and h, which makes one frame cover the button exactly.
std::shared_ptr<const vp::Surface> SolidStrip(int frames, int w, int h) {
  auto strip = std::make_shared<vp::Surface>(w * frames, h);
  for (int i = 0; i < frames; ++i) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        strip->SetPixel(w * i + x, y, FrameColour(i));
    }
  }
  return strip;
}

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.CreateAt(vp::Rect::FromXywh(kDialogOrigin.x, kDialogOrigin.y, 640, 172)));
  }
  // The picture is assigned directly, so the tests do not depend on a skin picture being loaded.
  // Each call takes a new id, which keeps buttons apart when a test adds several with the same
  // name. The pump handles whatever the creation queued before the test acts on the button.
  CQZButton* AddButton(const std::string& name, vp::Rect rect, int frames = 4) {
    auto* button = dialog.Add<CQZButton>(++next_id_, name, rect, 0, frames);
    button->m_pImage = SolidStrip(frames, rect.Width(), rect.Height());
    ui.Pump();
    return button;
  }
  vp::Point Screen(vp::Point dialog_point) {
    return {dialog_point.x + kDialogOrigin.x, dialog_point.y + kDialogOrigin.y};
  }
  // The frame the back buffer shows at a dialog point, -1 for none of the strip's.
  int ShownFrame(vp::Point p) {
    // One pixel is enough because each frame is a single colour. The point must lie inside the
    // button and clear of other elements.
    const vp::Color c = dialog.back_buffer().Pixel(p.x, p.y);
    for (int i = 0; i < 4; ++i) {
      if (c == FrameColour(i))
        return i;
    }
    return -1;
  }
  // Moves the mouse there and lets it rest until the hover has come.
  void HoverAt(vp::Point dialog_point) {
    // The move is pumped before the clock advances: the hover wait starts when the button handles
    // the move, and 1 ms later the hover is due. Advancing first would let that time pass unused.
    ui.backend().MouseMove(Screen(dialog_point));
    ui.Pump();
    ui.Advance(1);
  }
  std::vector<int> DoEvents() {
    std::vector<int> codes;
    for (const auto& c : dialog.Calls("DoEvent"))
      codes.push_back(c.value);
    return codes;
  }

  // The window system is declared before the dialog, so it exists when the dialog is built and is
  // destroyed after it.
  velmora::platform::testing::HeadlessUi ui;
  SkinTestDialog dialog;
  int next_id_ = 30000;
};

// One step of a mouse script: an action at a dialog point, then time passing.
enum class Act { kMove, kDown, kUp, kWait };
struct Step {
  Act act;
  vp::Point at;
  // Time that passes after the action and before the checks. With 0 the checks see the state right
  // after the input, such as a button that the mouse has entered but that has not yet become
  // hover.
  int then_ms;
  // Compared with m_nState as a number: 0 normal, 1 hover, 2 pressed, 3 disabled.
  int expect_state;
  int expect_clicks;  // DOEVENT_CLICK calls so far
};

TEST_F(ButtonTest, MouseScripts) {
  // The button covers {20, 20, 60, 50}, so the first two points lie on it and the third lies
  // outside. The second inside point makes a move that stays on the button.
  constexpr vp::Point in{30, 30}, in2{35, 32}, out{200, 120};
  struct Script {
    const char* name;
    int start_state;
    std::vector<Step> steps;
  };
  const Script scripts[] = {
      {"enter, hover, press, release inside: one click",
       SKIN_BUTTON_NORMAL,
       {{Act::kMove, in, 0, 0, 0},
        {Act::kWait, {}, 1, 1, 0},
        {Act::kDown, in, 0, 2, 0},
        {Act::kUp, in, 0, 0, 1}}},
      {"hover does not change a pressed button; release outside does not click",
       SKIN_BUTTON_NORMAL,
       {{Act::kMove, in, 1, 1, 0},
        {Act::kDown, in, 0, 2, 0},
        {Act::kMove, in2, 5, 2, 0},
        {Act::kUp, out, 0, 0, 0},
        {Act::kWait, {}, 10, 0, 0}}},
      {"leaving restores the normal look",
       SKIN_BUTTON_NORMAL,
       {{Act::kMove, in, 1, 1, 0}, {Act::kMove, out, 0, 0, 0}}},
      {"disabled: no hover, no capture, no click",
       SKIN_BUTTON_DISABLED,
       {{Act::kMove, in, 1, 3, 0},
        {Act::kDown, in, 0, 3, 0},
        {Act::kUp, in, 0, 3, 0},
        {Act::kMove, out, 0, 3, 0}}},
      {"disabled-alternate is drawn and kept as disabled",
       SKIN_BUTTON_DISABLED_ALT,
       {{Act::kMove, in, 1, 3, 0}, {Act::kDown, in, 0, 3, 0}, {Act::kUp, in, 0, 3, 0}}},
      {"double click delivers one click per press pair",
       SKIN_BUTTON_NORMAL,
       {{Act::kMove, in, 1, 1, 0},
        {Act::kDown, in, 0, 2, 0},
        {Act::kUp, in, 50, 0, 1},
        {Act::kDown, in, 0, 0, 1},  // arrives as a double click: ignored by a root element
        {Act::kUp, in, 0, 0, 1}}},
  };
  // Each script gets a fresh button. Before it is added, the recorded calls are cleared, the mouse
  // is parked off the button's rectangle and a second passes, so that no hover is left over and
  // the last press of one script cannot pair with the first press of the next as a double click.
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    dialog.calls.clear();
    ui.backend().MouseMove(Screen({400, 160}));
    ui.Advance(1000);
    CQZButton* button = AddButton("SOME_BUTTON", {20, 20, 60, 50});
    // The start state goes through SetState, not straight into the field. That is why the script
    // starting with SKIN_BUTTON_DISABLED_ALT expects 3 in m_nState from its first step on.
    button->SetState(script.start_state);
    int index = 0;
    for (const Step& step : script.steps) {
      SCOPED_TRACE(index++);
      switch (step.act) {
        case Act::kMove:
          ui.backend().MouseMove(Screen(step.at));
          break;
        case Act::kDown:
          ui.backend().MouseDown(Screen(step.at));
          break;
        case Act::kUp:
          ui.backend().MouseUp(Screen(step.at));
          break;
        case Act::kWait:
          break;
      }
      // The input is handled at the current time and only then does the clock move. In the first
      // script the move with 0 ms leaves state 0, and the following wait of 1 ms brings state 1.
      ui.Pump();
      ui.Advance(step.then_ms);
      EXPECT_EQ(button->m_nState, step.expect_state);
      EXPECT_EQ(static_cast<int>(dialog.Calls("DoEvent").size()), step.expect_clicks);
      // ShownFrame can report frames 0 to 3 only, so the look is compared just for the states that
      // have a frame of their own in a strip of four.
      if (step.expect_state <= SKIN_BUTTON_DISABLED) {
        EXPECT_EQ(ShownFrame({25, 25}), step.expect_state) << "the look follows the state";
      }
      // A disabled button must leave the mouse capture alone even while the mouse is down on it,
      // or other elements would stop getting mouse input.
      if (step.expect_state >= SKIN_BUTTON_DISABLED) {
        EXPECT_FALSE(vp::GetCapture());
      }
    }
    // The next script puts its button on the same rectangle. Hiding this one keeps it from taking
    // that script's mouse input.
    vp::ShowWindow(button->hwnd(), vp::SW_HIDE);
    ui.Pump();
  }
}

TEST_F(ButtonTest, FrameFollowsTheStripLength) {
  struct Case {
    int frames;
    std::array<int, 4> frame_of_state;  // normal, hover, pressed, disabled
  };
  // Four frames map one to one. With two, only pressed has its own picture, while hover and
  // disabled fall back to frame 0. With one, every state shows frame 0.
  const Case cases[] = {{4, {0, 1, 2, 3}}, {2, {0, 0, 1, 0}}, {1, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    // These buttons pile up on one rectangle without being hidden. That does no harm here: no
    // mouse is used, and the Draw just before each check paints over the older ones.
    CQZButton* button = AddButton("SOME_BUTTON", {20, 20, 60, 50}, c.frames);
    for (int state = 0; state < 4; ++state) {
      // Writing the field directly avoids the drawing that SetState does, so the check sees the
      // frame chosen by Draw alone.
      button->m_nState = state;
      button->Draw();
      EXPECT_EQ(ShownFrame({25, 25}), c.frame_of_state[static_cast<size_t>(state)]) << state;
    }
  }
  // Three frames: a full repaint shows frame 0, a state change the state (disabled as pressed).
  CQZButton* three = AddButton("SOME_BUTTON", {20, 20, 60, 50}, 3);
  three->SetState(SKIN_BUTTON_DISABLED);
  EXPECT_EQ(ShownFrame({25, 25}), 2);
  three->Draw();
  EXPECT_EQ(ShownFrame({25, 25}), 0);
}

TEST_F(ButtonTest, HiddenButtonDrawsNothingAndHidesItsWindow) {
  CQZButton* button = AddButton("SOME_BUTTON", {20, 20, 60, 50});
  // Only the field changes, with no call to ShowWindow. Draw has to carry the hidden state over to
  // the button's window, as the last check shows.
  button->m_bVisible = 0;
  // Adding the button may already have painted it. Without clearing, an old frame in the buffer
  // would look like a fresh drawing.
  dialog.ClearBackBuffer();
  button->Draw();
  EXPECT_EQ(ShownFrame({25, 25}), -1);
  EXPECT_FALSE(vp::IsWindowVisible(button->hwnd()));
}

TEST_F(ButtonTest, PowerButtonLongPressFiresOnceAt3000Ms) {
  struct Case {
    const char* name;
    int hold_ms;
    std::vector<int> fired_flags;  // m_bLongPressFired seen by each DoEvent
  };
  // The limit itself counts as a long press: 2999 ms gives a click with the flag at 0, 3000 ms
  // gives one with the flag at 1. The release after a long press must not add a second call.
  const Case cases[] = {
      {"released at 2999 ms: one plain click", 2999, {0}},
      {"held 3000 ms: the long press only", 3000, {1}},
      {"held 10 s: still the long press only", 10000, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.calls.clear();
    CQZButton* power = AddButton(std::string(skin_button_name::kPower), {100, 20, 137, 57}, 4);
    HoverAt({110, 30});
    ui.backend().MouseDown(Screen({110, 30}));
    ui.Pump();
    // The press arms the long press. After the release the field must be 0 again, whether or not
    // the long press fired.
    EXPECT_EQ(power->m_bLongPressArmed, 1);
    // Time passes in steps of at most 500 ms, with the last one cut to fit. For 2999 ms that is
    // five steps of 500 and one of 499, so the hold ends exactly 1 ms short of the limit.
    for (int ms = 0; ms < c.hold_ms; ms += 500)
      ui.Advance(std::min(500, c.hold_ms - ms));
    ui.backend().MouseUp(Screen({110, 30}));
    ui.Pump();
    // Five more seconds pass after the release. A long-press timer that outlived the release would
    // fire here and add an entry to the flags.
    ui.Advance(5000);
    std::vector<int> flags;
    // A long press and a plain click arrive with the same code, DOEVENT_CLICK. The flag recorded
    // with the call tells them apart, and comparing the whole list also checks how many calls
    // came.
    for (const auto& call : dialog.Calls("DoEvent")) {
      EXPECT_EQ(call.value, DOEVENT_CLICK);
      flags.push_back(call.long_press_fired);
    }
    EXPECT_EQ(flags, c.fired_flags);
    EXPECT_EQ(power->m_bLongPressArmed, 0);
    vp::ShowWindow(power->hwnd(), vp::SW_HIDE);
    ui.backend().MouseMove(Screen({600, 160}));
    ui.Advance(1);
  }
}

TEST_F(ButtonTest, PowerButtonLeaveFollowsTheProjector) {
  struct Case {
    uint8_t power_on;
    int expect_state;
  };
  // Leaving the power button does not simply restore the normal look: 1 gives pressed and 0 gives
  // normal. With another value, here 7, the state is left as it was, which is hover.
  const Case cases[] = {{1, SKIN_BUTTON_PRESSED}, {0, SKIN_BUTTON_NORMAL}, {7, SKIN_BUTTON_HOVER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.power_on));
    dialog.power_on = c.power_on;
    CQZButton* power = AddButton(std::string(skin_button_name::kPower), {100, 20, 137, 57});
    HoverAt({110, 30});
    // The third case expects hover after the leave as well. It proves something only if the button
    // was in hover before.
    ASSERT_EQ(power->m_nState, SKIN_BUTTON_HOVER);
    ui.backend().MouseMove(Screen({600, 160}));
    ui.Pump();
    EXPECT_EQ(power->m_nState, c.expect_state);
    // The value must arrive in projector_power unchanged, even when it is neither 0 nor 1.
    EXPECT_EQ(dialog.projector_power, c.power_on);
    vp::ShowWindow(power->hwnd(), vp::SW_HIDE);
  }
}

TEST_F(ButtonTest, SliderBallsStopAtTheEndsOfTheirTracks) {
  struct Case {
    std::string_view name;
    bool large;
    // Left edge of the ball at value 0. Adding far_right gives its last place: the normal volume
    // ball runs from 208 to 208 + 48 = 256.
    int record_x;
    const char* moved;  // owner call while dragging
    int far_right, far_left;
    const char* release_call;  // "" for none
  };
  const Case cases[] = {
      {skin_button_name::kVolumeBall, false, 208, "VolumeMoved", 48, 0, "SetVolume"},
      {skin_button_name::kVolumeBall, true, 422, "VolumeMoved", 95, 0, ""},
      {skin_button_name::kTimerBall, false, 57, "TimerMoved", 199, 0, "Seek"},
      {skin_button_name::kTimerBall, true, 123, "TimerMoved", 394, 0, "Seek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.large ? " large" : " normal"));
    dialog.calls.clear();
    dialog.large_ui = c.large;
    CQZButton* ball =
        AddButton(std::string(c.name), vp::Rect::FromXywh(c.record_x, 140, 10, 10), 1);
    // The main window moves the ball to the value it took.
    const auto follow = [&](int value) {
      vp::MoveWindow(ball->hwnd(), vp::Rect::FromXywh(c.record_x + value, 140, 10, 10), false);
    };
    // Both callbacks are set because the table mixes the two kinds of ball. Without them the
    // ball's window would stay put during the drag and the check on m_rect would fail.
    dialog.on_volume_moved = follow;
    dialog.on_timer_moved = follow;
    // This timer is a probe. KillTimer returns true just while the timer exists, so its result
    // further down tells whether the drag had already stopped it.
    vp::SetTimer(dialog.hwnd(), IDT_MEDIAPROGRESS, 1000);
    ui.backend().MouseMove(Screen({c.record_x + 3, 145}));
    ui.Pump();
    ui.backend().MouseDown(Screen({c.record_x + 3, 145}));
    ui.Pump();
    ui.backend().MouseMove(Screen({c.record_x + 20, 145}));
    ui.Pump();
    ASSERT_FALSE(dialog.Calls(c.moved).empty());
    // The ball was gripped 3 pixels from its left edge, and that offset is kept: a mouse 20 pixels
    // along the track gives 20 - 3 = 17.
    EXPECT_EQ(dialog.Calls(c.moved).back().value, 17);
    // This point is beyond the end of each track and well above it, so the drag has to follow the
    // mouse off the ball and stop the value at far_right. For the large time ball the raw value
    // would be 639 - 3 - 123 = 513, cut to 394.
    ui.backend().MouseMove(Screen({639, 100}));
    ui.Pump();
    EXPECT_EQ(dialog.Calls(c.moved).back().value, c.far_right);
    EXPECT_EQ(ball->m_rect.left, c.record_x + c.far_right);
    ui.backend().MouseMove(Screen({-50, 100}));
    ui.Pump();
    EXPECT_EQ(dialog.Calls(c.moved).back().value, c.far_left);
    // Coming back from beyond the end gives 10 - 3 = 7, so the overshoot on either side has not
    // shifted the grip.
    ui.backend().MouseMove(Screen({c.record_x + 10, 145}));
    ui.Pump();
    const int last = dialog.Calls(c.moved).back().value;
    // Dragging the time ball stops the main window's progress timer.
    EXPECT_EQ(vp::KillTimer(dialog.hwnd(), IDT_MEDIAPROGRESS),
              c.name == skin_button_name::kVolumeBall);
    EXPECT_EQ(last, 7);
    ui.backend().MouseUp(Screen({c.record_x + 10, 145}));
    ui.Pump();
    // The large volume ball makes no owner call on release. The others report the last dragged
    // value exactly once.
    if (*c.release_call) {
      ASSERT_EQ(dialog.Calls(c.release_call).size(), 1u);
      EXPECT_EQ(dialog.Calls(c.release_call)[0].value, last);
    } else {
      EXPECT_TRUE(dialog.Calls("SetVolume").empty());
    }
    vp::ShowWindow(ball->hwnd(), vp::SW_HIDE);
    ui.backend().MouseMove(Screen({600, 20}));
    ui.Advance(1);
  }
}

TEST_F(ButtonTest, SplitButtonsAndOsdButtonTellTheMainWindow) {
  CQZButton* split = AddButton(std::string(skin_button_name::kPlay2), {20, 20, 60, 46});
  ui.backend().Click(Screen({25, 25}));
  ui.Pump();
  // Press: DOEVENT_SPLIT_STATE; release: the click.
  EXPECT_EQ(DoEvents(), (std::vector<int>{DOEVENT_SPLIT_STATE, DOEVENT_CLICK}));
  dialog.calls.clear();
  // No mouse is involved here: a state change made from code also reports DOEVENT_SPLIT_STATE,
  // without a click.
  split->SetState(SKIN_BUTTON_DISABLED);
  EXPECT_EQ(DoEvents(), (std::vector<int>{DOEVENT_SPLIT_STATE}));
  vp::ShowWindow(split->hwnd(), vp::SW_HIDE);

  dialog.calls.clear();
  dialog.received.clear();
  AddButton(std::string(skin_button_name::kOsd), {300, 16, 358, 23}, 1);
  ui.backend().Click(Screen({310, 18}));
  ui.Pump();
  EXPECT_EQ(DoEvents(), (std::vector<int>{DOEVENT_OSD_PRESSED, DOEVENT_CLICK}));
  ASSERT_FALSE(dialog.received.empty());
  EXPECT_EQ(dialog.received[0], vp::WM_LBUTTONDOWN) << "the window is dragged by it";
}

TEST_F(ButtonTest, InertButtonIgnoresHoverAndPress) {
  CQZButton* button = AddButton("SOME_BUTTON", {20, 20, 60, 50});
  // The field blocks mouse hover and press while the state stays normal, so an inert button does
  // not look disabled. The check on all recorded calls covers more than DoEvent.
  button->m_bInert = 1;
  HoverAt({30, 30});
  ui.backend().Click(Screen({30, 30}));
  ui.Pump();
  EXPECT_EQ(button->m_nState, SKIN_BUTTON_NORMAL);
  EXPECT_TRUE(dialog.calls.empty());
}

TEST_F(ButtonTest, TooltipShowsItsTextAfterTheMouseRests) {
  CQZButton* button = AddButton("SOME_BUTTON", {20, 20, 60, 50});
  button->m_strTooltip = "Exit";
  HoverAt({30, 30});  // the tooltip is made ready
  ASSERT_NE(button->Tooltip(), nullptr);
  EXPECT_TRUE(button->Tooltip()->active());
  // A move within the button starts the wait for the text. One millisecond before kInitialDelayMs
  // nothing is shown, and at the full delay the text is there.
  ui.backend().MouseMove(Screen({31, 30}));
  ui.Pump();
  ui.Advance(vp::Tooltip::kInitialDelayMs - 1);
  EXPECT_EQ(button->Tooltip()->ShownText(), "");
  ui.Advance(1);
  EXPECT_EQ(button->Tooltip()->ShownText(), "Exit");
  ui.backend().MouseMove(Screen({300, 150}));
  ui.Pump();
  EXPECT_EQ(button->Tooltip()->ShownText(), "") << "hidden once the mouse has left";
}

TEST_F(ButtonTest, CaptionColourFollowsStateAndName) {
  struct Case {
    std::string_view name;
    int state;
    vp::Color expect;
  };
  const Case cases[] = {
      {"SOME_BUTTON", SKIN_BUTTON_NORMAL, 0xFF000000},
      {"SOME_BUTTON", SKIN_BUTTON_DISABLED, 0xFF7D7D7D},
      {"SOME_BUTTON", SKIN_BUTTON_DISABLED_ALT, 0xFF7D7D7D},
      {skin_button_name::kReconnect, SKIN_BUTTON_HOVER, 0xFFFFFFFF},
      {skin_button_name::kReconnect, SKIN_BUTTON_DISABLED, 0xFF7D7D7D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.state));
    CQZButton* button = AddButton(std::string(c.name), {20, 20, 100, 50}, 1);
    // A fully transparent strip: only the caption reaches the back buffer.
    button->m_pImage = std::make_shared<vp::Surface>(80, 30, kSkinColorKey);
    button->m_strCaption = "HHHH";
    button->m_nState = c.state;
    dialog.ClearBackBuffer();
    button->Draw();
    // The ink pixel farthest from the background carries the caption colour.
    const auto distance = [](vp::Color a, vp::Color b) {
      return std::abs(vp::RedOf(a) - vp::RedOf(b)) + std::abs(vp::GreenOf(a) - vp::GreenOf(b)) +
             std::abs(vp::BlueOf(a) - vp::BlueOf(b));
    };
    // Smoothed glyph edges are blends of the caption colour and the background, so a pixel picked
    // at random could be any mix. The search starts from the background, at distance 0, and keeps
    // the pixel that lies farthest from it.
    vp::Color strongest = SkinTestDialog::kBackground;
    for (int y = 20; y < 50; ++y) {
      for (int x = 20; x < 100; ++x) {
        const vp::Color p = dialog.back_buffer().Pixel(x, y);
        if (distance(p, SkinTestDialog::kBackground) >
            distance(strongest, SkinTestDialog::kBackground))
          strongest = p;
      }
    }
    // The distance sums the differences of red, green and blue, so it can reach 765. The margin of
    // 60 allows for strokes too thin to reach the full colour.
    EXPECT_LT(distance(strongest, c.expect), 60) << std::hex << strongest;
    vp::ShowWindow(button->hwnd(), vp::SW_HIDE);
  }
}

TEST_F(ButtonTest, OsdButtonHoverNeedsAnOwnLoginCode) {
  dialog.own_login_code = false;
  CQZButton* osd = AddButton(std::string(skin_button_name::kOsd), {300, 16, 358, 23}, 1);
  HoverAt({310, 18});
  EXPECT_EQ(osd->m_nState, SKIN_BUTTON_NORMAL);
  EXPECT_EQ(osd->m_bHover, 0);
  // The mouse has to leave before the login code is switched on, so that the second HoverAt enters
  // the button afresh.
  ui.backend().MouseMove(Screen({600, 160}));
  ui.Pump();
  dialog.own_login_code = true;
  HoverAt({310, 18});
  EXPECT_EQ(osd->m_nState, SKIN_BUTTON_HOVER);
}

}  // namespace
