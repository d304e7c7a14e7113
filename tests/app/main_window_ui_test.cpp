// What the main window shows: panels by interface size and media support, the connection
// looks, the state mask turned into button states, the two layouts, the animations, each timer's
// rule, the start-up search-and-connect flow, and refreshes asked for from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/app/main_window_fixture.h"

namespace main_window_test {
namespace {

using namespace velmora::app;

// The result of FindById is used unchecked here and in Visible, so the id passed in has to exist
// in the layout the harness was created with.
int BitmapOf(CQZinMainDlg& w, int id) {
  return w.FindById(id)->m_nBitmapID;
}
int Visible(CQZinMainDlg& w, int id) {
  return w.FindById(id)->m_bVisible;
}
// The state is read through Button, not FindById, so the id has to name a button; an image or
// caption id does not fit here.
int StateOf(CQZinMainDlg& w, int id) {
  return w.Button(id)->m_nState;
}
// Where the volume ball stands on its bar: the volume it shows.
int VolumeBallOffset(CQZinMainDlg& w) {
  // The layout records and m_vecChildren are matched by index, so both must keep the same order.
  // The record's m_nX is taken off the child's current left edge, which leaves how far the ball
  // was moved: 96 in LargeAndCompact means 96 pixels right of its recorded place. Without a ball
  // record the test is marked failed and -1 comes back, so the caller's comparison fails too.
  for (size_t i = 0; i < w.layout().size(); ++i) {
    if (w.layout()[i].m_szName == "VIDEOITEM_VOLUME_BALL")
      return w.m_vecChildren[i]->m_rect.left - w.layout()[i].m_nX;
  }
  ADD_FAILURE() << "no volume ball";
  return -1;
}

// Applies two panels in a row to a new window and checks what the second one leaves. The large
// disconnected row shows why the first matters: top and separator go to 5009 and 5061, the images
// of the compact presentation panel, while the digit strip keeps 5175 from the large presentation
// panel applied just before.
TEST(MainWindowPanels, ImagesAndVisibilityByPanelSizeAndMedia) {
  struct Row {
    bool large;
    int panel;
    uint8_t media;
    int top_image, separator_image, digit_image;
    int reconnect, play, refresh, power, video_play, video_mode_button, presentation_mode_button;
  };
  const Row rows[] = {
      {false, kPanelPresentation, 0, 5009, 5061, 5059, 0, 1, 1, 1, 0, 0, 0},
      {false, kPanelPresentation, 1, 5009, 5061, 5059, 0, 1, 1, 0, 0, 1, 0},
      {true, kPanelPresentation, 1, 5125, 5127, 5175, 0, 1, 1, 0, 0, 1, 0},
      {false, kPanelVideo, 1, 5013, 5065, 5063, 0, 0, 0, 0, 1, 0, 1},
      {true, kPanelVideo, 1, 5159, 5164, 5177, 0, 0, 0, 0, 1, 0, 1},
      // Without media support the video controls stay hidden, even in the video panel.
      {false, kPanelVideo, 0, 5013, 5065, 5063, 0, 0, 0, 0, 1, 0, 0},
      {false, kPanelDisconnected, 1, 5009, 5061, 5059, 1, 0, 0, 0, 0, 0, 0},
      {true, kPanelDisconnected, 1, 5009, 5061, 5175, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.large) + "/" + std::to_string(row.panel) + "/" +
                 std::to_string(row.media));
    // The interface size comes in through the options before Create, so a row needs its own
    // harness, and no image or visibility carries over from the row before.
    MainWindowHarness h(row.large ? LargeLayout() : HarnessOptions());
    CQZinMainDlg& w = h.Create();
    h.client->m_bMediaSupported = row.media;
    // The code has to be one the window shows, and to be set before the panels are applied. With
    // 3172 the digits stay hidden, as LoginCodeDigits checks, and the expected 1 for control 10219
    // in the connected rows would fail.
    h.client->m_strLoginCode = "1234";
    w.ApplyPanelMode(kPanelPresentation);  // the digit strip of a connected panel first
    w.ApplyPanelMode(row.panel);
    EXPECT_EQ(BitmapOf(w, 10001), row.top_image);
    EXPECT_EQ(BitmapOf(w, 10008), row.separator_image);
    EXPECT_EQ(BitmapOf(w, 10219), row.digit_image);
    // Controls 10007 and 10013 share one column: they appear together in the disconnected panel
    // and are hidden together in the other two.
    EXPECT_EQ(Visible(w, 10007), row.reconnect);
    EXPECT_EQ(Visible(w, 10013), row.reconnect);
    EXPECT_EQ(Visible(w, 10035), row.play);
    EXPECT_EQ(Visible(w, 10282), row.refresh);
    EXPECT_EQ(Visible(w, 10284), row.power);
    EXPECT_EQ(Visible(w, 10042), row.video_play);
    EXPECT_EQ(Visible(w, 10030), row.video_mode_button);
    EXPECT_EQ(Visible(w, 10029), row.presentation_mode_button);
    EXPECT_EQ(Visible(w, 10219), row.panel == kPanelDisconnected ? 0 : 1);
    if (row.panel == kPanelDisconnected) {
      EXPECT_EQ(BitmapOf(w, 10013), 5075);
    }
    if (row.large && row.panel != kPanelDisconnected) {
      // The blinking connection image follows the panel in the large interface; the
      // presentation one stays shown by its own row, which comes later in table B.
      EXPECT_EQ(Visible(w, 10033), 1);
      EXPECT_EQ(Visible(w, 2065), row.panel == kPanelVideo ? 1 : 0);
      // That panel's image is the one that blinks while a play runs.
      h.client->state = SDK_STATE_IMAGE;
      w.OnSdkEvent({velmora::app::SdkEventKind::kStartPlayImage});
      w.SwapConnectionImage();
      const char* blinking = row.panel == kPanelVideo ? "QZINMAIN_CONNECTION_VIDEO_IMAGE"
                                                      : "QZINMAIN_CONNECTION_IMAGE";
      // One swap takes the image from frame 0 to frame 1, so a 1 here tells that this panel's
      // image was the one stepped. The cast is to a reference: an element of another type throws
      // std::bad_cast instead of giving a null pointer.
      EXPECT_EQ(dynamic_cast<CQZImage&>(*w.FindElement(blinking)).m_nFrame, 1);
    }
  }
}

// A digit's value is its frame number, so 0907 gives frames 0, 9, 0, 7. For a code that is not
// shown the frames must stay 0 as well: 3172 may not leave 3, 1, 7, 2 behind in the hidden images.
TEST(MainWindowPanels, LoginCodeDigits) {
  struct Row {
    const char* code;
    bool shown;
    int frames[4];
  };
  const Row rows[] = {{"1234", true, {1, 2, 3, 4}},
                      {"0907", true, {0, 9, 0, 7}},
                      {"", false, {0, 0, 0, 0}},
                      {"3172", false, {0, 0, 0, 0}}};  // the built-in code is not shown
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    MainWindowHarness h;
    CQZinMainDlg& w = h.Create();
    h.client->m_strLoginCode = row.code;
    w.ApplyPanelMode(kPanelPresentation);
    // The four digit images have consecutive ids from left to right. For 0907, i = 1 reads control
    // 10220 and expects frame 9.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Visible(w, 10219 + i), row.shown ? 1 : 0);
      EXPECT_EQ(w.Image(10219 + i)->m_nFrame, row.frames[i]);
    }
  }
}

// The three looks are applied to one window in turn, so each has to undo the one before: the
// access point look must hide image 10004, which the searching look showed, and the connected look
// must hide caption 10006.
TEST(MainWindowPanels, ConnectionLooks) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  w.SetStatusImages(kLookSearching);
  EXPECT_EQ(Visible(w, 10004), 1);
  EXPECT_EQ(Visible(w, 10005), 0);
  EXPECT_EQ(w.FindById(10006)->m_strCaption, "Searching");
  w.SetStatusImages(kLookAccessPoint);
  EXPECT_EQ(Visible(w, 10004), 0);
  EXPECT_EQ(Visible(w, 10005), 1);
  EXPECT_EQ(w.FindById(10006)->m_strCaption, "Connecting");
  w.SetStatusImages(kLookConnected);
  EXPECT_EQ(Visible(w, 10006), 0);
  // The same place as in the compact layout, which LargeAndCompact checks after
  // ApplyCompactLayout; the two have to change together.
  EXPECT_EQ(w.FindById(10011)->m_rect, vp::Rect::FromXywh(303, 5, 13, 13));
  EXPECT_EQ(BitmapOf(w, 10011), 5025);
}

// Sets a mask, refreshes and compares the buttons. State 4 marks the button of the running
// position, and full screen wins over a split: with both bits set, 10034 gets 4 and 10036 gets 0.
// State 3 is SKIN_BUTTON_DISABLED, the value WorkersChangeTheMaskAndTheUiThreadDraws expects of
// the refresh button for the mask of the "stopped" row.
TEST(MainWindowRefresh, StateMaskToButtonStates) {
  // Buttons: split 1-4, full screen, pause, stop, video play, video pause, video stop.
  const int ids[] = {10035, 10036, 10037, 10038, 10034, 10039, 10040, 10042, 10043, 10045};
  struct Row {
    const char* name;
    uint32_t mask;
    int states[10];
    int refresh_state;
  };
  // The value is put into the buttons before the refresh and is none of the states the rows expect
  // to be written (0, 3 and 4), so a 9 found afterwards shows that RefreshUI did not touch the
  // button. In the "stopped" row the three video buttons keep it.
  constexpr int K = 9;  // left as it was
  const Row rows[] = {
      {"nothing", 0, {K, K, K, K, K, K, K, K, K, K}, 3},
      {"full screen",
       ui_state::kConnected | ui_state::kImageFullScreen,
       {0, 0, 0, 0, 4, 0, 0, 0, 0, 3},
       3},
      {"split 2", ui_state::kConnected | ui_state::kImageSplit2, {0, 4, 0, 0, 0, 0, 0, 0, 0, 3}, 3},
      {"full before split",
       ui_state::kConnected | ui_state::kImageSplit2 | ui_state::kImageFullScreen,
       {0, 0, 0, 0, 4, 0, 0, 0, 0, 3},
       3},
      {"stopped",
       ui_state::kConnected | ui_state::kImageStopped,
       {0, 0, 0, 0, 0, 3, 3, K, K, K},
       3},
      // Paused: only the pause and refresh buttons, whatever else is set.
      {"paused",
       ui_state::kConnected | ui_state::kImageSplit1 | ui_state::kImageFullScreen |
           ui_state::kImagePaused,
       {K, K, K, K, K, 0, K, K, K, K},
       0},
      {"media playing",
       ui_state::kConnected | ui_state::kMediaPlaying,
       {0, 0, 0, 0, 0, 3, 3, 3, 0, 0},
       3},
      {"media stopped",
       ui_state::kConnected | ui_state::kMediaStopped,
       {K, K, K, K, K, K, K, 0, 0, 3},
       3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h;
    CQZinMainDlg& w = h.Create();
    for (int id : ids)
      w.Button(id)->m_nState = K;
    // No row expects 9 for the refresh button, so RefreshUI has to write it each time, even for an
    // empty mask, where it becomes 3.
    w.Button(10282)->m_nState = K;
    SearchHost(w).SetUIStateMask(row.mask);
    w.RefreshUI();
    // ids and states run in parallel, so a new button needs an entry in both at the same index. In
    // "split 2", i = 1 is button 10036 and expects 4.
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(StateOf(w, ids[i]), row.states[i]) << ids[i];
    EXPECT_EQ(StateOf(w, 10282), row.refresh_state);
  }
}

TEST(MainWindowRefresh, SplitButtonsStayClickableWithoutSplitAndMuteFollowsTheReceiver) {
  MainWindowHarness h(LargeLayout());
  CQZinMainDlg& w = h.Create();
  h.client->m_bSplitAllowed = 0;
  SearchHost(w).SetUIStateMask(ui_state::kConnected | ui_state::kImageFullScreen);
  w.RefreshUI();
  // Their click tells why they do not split.
  for (int id = 10035; id <= 10038; ++id)
    EXPECT_EQ(w.Button(id)->m_bInert, 0);
  EXPECT_EQ(BitmapOf(w, 10039), 5136);

  h.client->mute_state = 0;  // 0: the receiver is muted
  SearchHost(w).SetUIStateMask(ui_state::kConnected | ui_state::kMediaPlaying);
  // The mask just set has no mute bit, yet UIState holds one afterwards: RefreshUI takes the mute
  // from the client and writes it into the mask. That is why the second half only changes
  // mute_state and refreshes again, without setting a mask.
  w.RefreshUI();
  EXPECT_TRUE(w.UIState() & ui_state::kMuted);
  EXPECT_EQ(BitmapOf(w, 10046), 5174);
  h.client->mute_state = 1;
  w.RefreshUI();
  EXPECT_FALSE(w.UIState() & ui_state::kMuted);
  EXPECT_EQ(BitmapOf(w, 10046), 5162);
}

// The refresh button holds 9, a value no refresh gives it, so it tells whether drawing took place.
// It must still be 9 after the worker's 51 calls and change only when the UI thread runs its
// messages.
TEST(MainWindowRefresh, WorkersChangeTheMaskAndTheUiThreadDraws) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  w.Button(10282)->m_nState = 9;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i)
      w.UpdateUIStateBits(ui_state::kConnected | ui_state::kImageStopped, ui_state::kImagePaused);
    w.PostUIState(ui_state::kConnected | ui_state::kImageStopped);
  });
  // Joining first makes sure that the post has been made and that the button is not read while the
  // worker still runs. What is left is the waiting message, which Pump then handles.
  worker.join();
  // Nothing was drawn on the worker; the UI thread refreshes once it runs its messages.
  EXPECT_EQ(StateOf(w, 10282), 9);
  h.Pump();
  EXPECT_EQ(StateOf(w, 10282), SKIN_BUTTON_DISABLED);
  EXPECT_EQ(StateOf(w, 10039), SKIN_BUTTON_DISABLED);
}

// In a window created with the compact interface the call must leave the width at 320, not the 640
// it gives in LargeAndCompact.
TEST(MainWindowLayouts, TheCompactInterfaceHasNoLargeLayout) {
  MainWindowHarness compact;
  CQZinMainDlg& c = compact.Create();
  c.ApplyLargeLayout();
  EXPECT_EQ(vp::GetWindowRect(c.hwnd()).Width(), 320);
}

TEST(MainWindowLayouts, LargeAndCompact) {
  MainWindowHarness h(LargeLayout());
  CQZinMainDlg& w = h.Create();
  ASSERT_EQ(w.m_vecChildren.size(), 43u);
  w.RedrawItems();
  EXPECT_EQ(VolumeBallOffset(w), 96) << "the large interface's volume";
  EXPECT_EQ(vp::GetWindowRect(w.hwnd()).Width(), 320);  // placed compact until connected
  w.ApplyLargeLayout();
  const vp::Rect large = vp::GetWindowRect(w.hwnd());
  // Both layouts keep the top left corner at 480, 211; only the size changes, from 320x87 to
  // 640x172 and back.
  EXPECT_EQ(large, vp::Rect::FromXywh(480, 211, 640, 172));
  EXPECT_EQ(w.FindById(10011)->m_rect, vp::Rect::FromXywh(607, 13, 22, 22));
  EXPECT_EQ(BitmapOf(w, 10034), 5131);
  // In a window of 640x172, row 171 is the last one. Its point at x = 320 belongs to the shape
  // while the corner at x = 639 does not, so the shape is not the full rectangle.
  auto shape = h.backend().State(w.hwnd())->shape;
  EXPECT_TRUE(shape->Contains({320, 171}));
  EXPECT_FALSE(shape->Contains({639, 171}));
  w.ApplyCompactLayout();
  EXPECT_EQ(vp::GetWindowRect(w.hwnd()), vp::Rect::FromXywh(480, 211, 320, 87));
  EXPECT_EQ(w.FindById(10011)->m_rect, vp::Rect::FromXywh(303, 5, 13, 13));
  EXPECT_EQ(w.FindById(10008)->m_rect, vp::Rect::FromXywh(277, 5, 7, 13));
  EXPECT_EQ(BitmapOf(w, 10034), 5036);
}

TEST(MainWindowLayouts, LayeredSwitches) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  // Reads the style from the window system at each call, so the checks see the window's current
  // style and not a value the dialog remembers.
  auto layered = [&] {
    return (vp::WindowSystem::Current()->GetExStyle(w.hwnd()) & vp::WS_EX_LAYERED) != 0;
  };
  ASSERT_TRUE(layered());  // UIVisible is on by default
  w.ClearLayered();
  EXPECT_FALSE(layered());
  // Has to bring the layered style back by itself, since ClearLayered has just removed it, and set
  // the opacity to 255, fully opaque.
  w.SetLayeredOpaque();
  EXPECT_TRUE(layered());
  EXPECT_EQ(h.backend().State(w.hwnd())->opacity, 255);
}

TEST(MainWindowTimers, AnimationsShareOneCounter) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  std::vector<int> search;
  for (int i = 0; i < 5; ++i) {
    // The counter moves before the frame is shown, so a new window shows frame 1 first. It wraps
    // after 3, and the fifth step leaves it at 1.
    w.StepAnimation(0);
    search.push_back(w.Image(10004)->m_nFrame);
  }
  EXPECT_EQ(search, (std::vector<int>{1, 2, 3, 0, 1}));
  std::vector<int> connect;
  // The counter is not reset when the animation changes: it comes in as 1, so the first step here
  // makes it 2. This animation wraps after 2, not after 3.
  for (int i = 0; i < 4; ++i) {
    w.StepAnimation(1);
    connect.push_back(w.Image(10005)->m_nFrame);
  }
  // Counter 2, 0, 1, 2: frame 2 lies outside the two-frame strip and shows frame 0.
  EXPECT_EQ(connect, (std::vector<int>{0, 0, 1, 0}));
}

// A tick comes once a second. While the client state is 1 the image alternates between frames 1
// and 0, and in state 3 it stands on frame 2.
TEST(MainWindowTimers, ConnectionImageBlinksWhileSending) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  auto* image = w.Image(10033);
  w.OnSdkEvent({velmora::app::SdkEventKind::kStartPlayImage});
  h.client->state = 1;
  std::vector<int> frames;
  for (int i = 0; i < 4; ++i) {
    h.Advance(1000);
    frames.push_back(image->m_nFrame);
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 0, 1, 0}));
  h.client->state = 3;
  h.Advance(1000);
  EXPECT_EQ(image->m_nFrame, 2);
  // The test leaves the client state at 3, which gave frame 2 a second ago. The next tick still
  // shows frame 0, so the stop event counts and not the client state alone.
  w.OnSdkEvent({velmora::app::SdkEventKind::kStopPlayImage});
  h.Advance(1000);
  EXPECT_EQ(image->m_nFrame, 0);
}

// Checks both sides of the limit: nothing at 49,999 ms, the first call at 50,000 and the second at
// 100,000. A timer that fired once would leave the count at 1.
TEST(MainWindowTimers, KeepAwakeEveryFiftySeconds) {
  MainWindowHarness h;
  h.Create();
  h.Advance(49'999);
  EXPECT_EQ(h.keep_awake.keep_awake_calls, 0);
  h.Advance(1);
  h.Advance(50'000);
  EXPECT_EQ(h.keep_awake.keep_awake_calls, 2);
}

// The limit is checked before the step, so the ball may pass it once. In the compact interface it
// is 204 - 10 - 1 = 193: from 192 the ball still moves by 2.04 to 194.04, from 193 it stays. In
// the large one it is 409 - 17 - 1 = 391, but the step is 3.99 a second, not 409 / 100, so the two
// numbers must not be derived from each other.
TEST(MainWindowTimers, TimeBallMovesOneSecondAndStopsShortOfTheEnd) {
  struct Row {
    bool large;
    uint8_t device_notice;
    int start;
    double expected;
  };
  // Ball width: 10 in table A, 17 in table B (from their records); duration 100 s.
  const Row rows[] = {
      {false, 1, 0, 2.04},  {false, 0, 0, 0},       {false, 1, 192, 194.04},
      {false, 1, 193, 193},                                               // 204 - ball width - 1
      {true, 1, 0, 3.99},   {true, 1, 390, 393.99}, {true, 1, 391, 391},  // 409 - ball width - 1
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.large) + "/" + std::to_string(row.start));
    MainWindowHarness h(row.large ? LargeLayout() : HarnessOptions());
    CQZinMainDlg& w = h.Create();
    // The expected positions are worked out from these widths; another ball image moves the limit
    // and makes the rows wrong, so the test ends here in that case.
    ASSERT_EQ(w.FindElement("VIDEOITEM_TIMER_BALL")->m_rect.Width(), row.large ? 17 : 10);
    PlayMedia(h, w, 100);
    w.OnTimerBallMoved(row.start);
    vp::SetTimer(w.hwnd(), IDT_MEDIAPROGRESS, kMediaProgressMs);
    if (row.device_notice) {
      h.Advance(1000);
    } else {
      // The second passes while a media pause waits for the SDK.
      h.client->during_media_pause = [&] { h.Advance(1000); };
      // The click runs the hook set above, so the timer's second passes inside the pause call. The
      // ball must not move in that time: the row starts at 0 and expects 0.
      Click(w, 10043);
    }
    // Values such as 2.04 have no exact binary form, so the position is compared with a tolerance.
    EXPECT_NEAR(w.GetTimeBallPos(), row.expected, 1e-4);
  }
}

// Runs one timer at a time and compares the whole list of calls, so a second shot or an unexpected
// call fails as well. Of the ready values, 1 sends the source keys without the warm-up, 0 sends
// them after it, and 7 sends nothing in the four seconds that row runs.
TEST(MainWindowTimers, OneShotAndSourceKeyRules) {
  struct Row {
    const char* name;
    uintptr_t timer;
    uint8_t source_set;
    uint8_t ready;
    std::vector<std::string> calls;  // within 91 s, timers run to their end
  };
  const Row rows[] = {
      {"hide login code", IDT_HIDEOSD, 0, 0, {"HideLoginCodeOsd"}},
      {"go to pause", IDT_STARTGOTOPAUSE, 0, 0, {"PausePlayImage"}},
      {"source keys", IDT_SOURCEKEYS, 0, 0, {"SendUartCommand 9 1 0"}},
      {"wait, ready", IDT_WAITSOURCEKEYS, 0, 1, {"SendUartCommand 9 1 0"}},
      {"wait, warming up", IDT_WAITSOURCEKEYS, 0, 0, {"SendUartCommand 9 1 0"}},
      {"wait, source set", IDT_WAITSOURCEKEYS, 1, 1, {}},
      {"wait, odd ready", IDT_WAITSOURCEKEYS, 0, 7, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h;
    CQZinMainDlg& w = h.Create();
    // The start-up search would otherwise run within the time advanced below and add its own calls
    // to the log.
    vp::KillTimer(w.hwnd(), IDT_APSEARCH);
    h.client->m_bSourceSet = row.source_set;
    h.client->m_bReady = row.ready;
    vp::SetTimer(w.hwnd(), row.timer, 1000);
    h.log.Clear();
    h.Advance(1000);
    if (row.ready == 0 && row.timer == IDT_WAITSOURCEKEYS) {
      // The warm-up counts from the first tick at 1,000 ms, so 88,999 ms more stops at 89,999, one
      // millisecond before it ends. The loop below then carries the clock past the end.
      h.Advance(88'999);
      EXPECT_EQ(h.log.Count("SendUartCommand 9 1 0"), 0) << "warm-up is 89 s";
    }
    for (int i = 0; i < 3; ++i)
      h.Advance(1000);
    std::vector<std::string> calls;
    // RecordVolume is left out because it is not part of the timer rules under test.
    for (const auto& c : h.log.All()) {
      if (c != "RecordVolume")
        calls.push_back(c);
    }
    EXPECT_EQ(calls, row.calls);
  }
}

TEST(MainWindowTimers, ReconnectTimerStartsOneOwnedWorker) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  vp::SetTimer(w.hwnd(), IDT_RECONNECT, kReconnectMs);
  h.Advance(1000);
  h.Advance(1000);  // one shot
  // The worker is a real thread and the harness clock does not drive it, so the wait is in real
  // time: up to 500 naps of 2 ms, about a second, ending as soon as the start is logged.
  for (int i = 0; i < 500 && h.log.Count("AutoReconnect start") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(h.log.Count("AutoReconnect start"), 1);
  EXPECT_TRUE(w.workers().IsRunning("reconnect"));
}

// Each row fixes the settings and the answers of the fakes, then compares the exact order of
// calls. The picker opens only if there are profiles. With none, or when it is cancelled, the flow
// goes on to ConnectFromServerList. A failed automatic profile leads back to the picker, and a
// failed picked profile leads to the login dialog.
TEST(MainWindowSearch, StartUpFlow) {
  struct Row {
    const char* name;
    std::string settings;
    int groups;
    int picker_answer;
    std::vector<bool> connect_results;
    bool dialog_login;
    std::vector<std::string> calls;
  };
  // The row's text replaces the harness's default settings instead of adding to them, so it needs
  // its own section line and the switches common to all rows.
  const std::string base = "[JXS]\r\nAutoPowerManager=false\r\nCapLayer=false\r\n";
  const Row rows[] = {
      {"no profiles, no Wi-Fi",
       base + "AutoWifi=false\r\n",
       0,
       vp::IDCANCEL,
       {},
       false,
       {"PrepareProfilePicker", "LoadProfileList", "ConnectFromServerList"}},
      {"no profiles, Wi-Fi first",
       base + "AutoWifi=true\r\n",
       0,
       vp::IDCANCEL,
       {},
       false,
       {"PrepareProfilePicker", "LoadProfileList", "ListAP", "ConnectFromServerList"}},
      {"picker cancelled",
       base + "AutoWifi=false\r\n",
       2,
       vp::IDCANCEL,
       {},
       false,
       {"PrepareProfilePicker", "LoadProfileList", "PickerDoModal", "ConnectFromServerList"}},
      {"automatic profile connects",
       base + "AutoWifi=false\r\nAutoProfileConnect=true\r\n",
       1,
       vp::IDOK,
       {true},
       false,
       {"PrepareProfilePicker", "LoadProfileList", "SelectFirstProfile", "ConnectWithProfile"}},
      {"automatic fails, the user picks",
       base + "AutoWifi=false\r\nAutoProfileConnect=true\r\n",
       1,
       vp::IDOK,
       {false, true},
       false,
       {"PrepareProfilePicker", "LoadProfileList", "SelectFirstProfile", "ConnectWithProfile",
        "PrepareProfilePicker", "LoadProfileList", "PickerDoModal", "ConnectWithProfile"}},
      {"picked fails, dialog login works",
       base + "AutoWifi=false\r\n",
       1,
       vp::IDOK,
       {false},
       true,
       {"PrepareProfilePicker", "LoadProfileList", "PickerDoModal", "ConnectWithProfile",
        "LoginWithDialog 10.1.2.3", "SetClientDisplay 1280x720 101", "ApplyLoginQuality",
        "VirtualScreenStep", "StartPlayImage 128"}},
      {"picked fails, dialog login fails",
       base + "AutoWifi=true\r\n",
       1,
       vp::IDOK,
       {false},
       false,
       {"PrepareProfilePicker", "LoadProfileList", "PickerDoModal", "ListAP", "ConnectWithProfile",
        "LoginWithDialog 10.1.2.3", "ShowLoginFailure"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HarnessOptions options;
    options.settings = row.settings;
    MainWindowHarness h(options);
    h.dialogs.profile_groups = row.groups;
    h.dialogs.picker_answer = row.picker_answer;
    // One result per connection attempt, in order: {false, true} fails the automatic profile and
    // lets the one picked afterwards connect.
    h.connection.connect_with_profile_results = row.connect_results;
    h.connection.login_with_dialog = row.dialog_login;
    CQZinMainDlg& w = h.Create();
    // Create logs calls of its own; clearing after it leaves only those of the search in the
    // comparison.
    h.log.Clear();
    h.Advance(10);
    h.Advance(10);  // one shot
    h.FinishStartUpSearch();
    std::vector<std::string> calls;
    for (const auto& c : h.log.All()) {
      // Searching backwards from position 0 can match only at the start, so this drops the entries
      // that begin with SetAccel and keeps those that merely contain it.
      if (c != "RecordVolume" && c.rfind("SetAccel", 0) != 0)
        calls.push_back(c);
    }
    EXPECT_EQ(calls, row.calls);
    // The picker's editors follow the Wi-Fi setting and show the receiver in use.
    EXPECT_EQ(h.dialogs.last_picker.auto_wifi, w.settings().values().m_bAutoWifi);
    EXPECT_EQ(h.dialogs.last_picker.device, &ClientOf(w));
    // A picked profile is the one the next search connects with.
    h.log.Clear();
    // The Wi-Fi result message starts the search from the receiver search on.
    vp::PostMessage(w.hwnd(), vp::WM_COMMAND, IDC_APCONNECT_NOTIFY, kApConnectDone);
    h.FinishStartUpSearch();
    // The log was cleared before the message, so only the second search is counted. With two
    // groups but a cancelled picker there is no profile to connect with and the count is 0; with
    // one group and IDOK it is 1.
    EXPECT_EQ(h.log.Count("ConnectWithProfile"),
              row.groups > 0 && row.picker_answer == vp::IDOK ? 1 : 0);
    if (row.dialog_login) {
      EXPECT_EQ(w.PanelMode(), kPanelPresentation);
    }
  }
}

// The service status is set before Create, so the start-up search already finds no service. The
// switch is observed through menu command 2025, which must run exactly once along with one
// warning.
TEST(MainWindowSearch, NoWifiServiceSwitchesAutoWifiOff) {
  HarnessOptions options;
  options.settings = "[JXS]\r\nAutoPowerManager=false\r\nAutoWifi=true\r\nCapLayer=false\r\n";
  MainWindowHarness h(options);
  h.wlan->SetServiceStatus(-1, 0);
  h.Create();
  h.log.Clear();
  h.Advance(10);
  h.FinishStartUpSearch();
  EXPECT_EQ(h.log.Count("ShowMessage 12 2 Warning"), 1);
  EXPECT_EQ(h.log.Count("OnMenuCommand 2025"), 1);
  EXPECT_NE(h.dialogs.last_text.find("Wi"), std::string::npos);
}

}  // namespace
}  // namespace main_window_test
