// The main window's buttons and its reactions to the receiver's events, on the headless window
// system with a manual clock, a recording SDK object and scripted dialogs: each click by control
// id, the busy bracket, the projector's power button, the sliders, the exit in order, the
// lost connection (during an SDK wait and during the exit), the capture-layer switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <thread>

#include "tests/app/main_window_fixture.h"

using velmora::dialogs::SkinLayoutRecord;

namespace main_window_test {
namespace {

using namespace velmora::app;

// The calls recorded since the last Clear.
std::vector<std::string> Calls(MainWindowHarness& h) {
  return h.log.All();
}

// The mask of a full-screen picture play with no media.
constexpr uint32_t kFullScreenPlay =
    ui_state::kConnected | ui_state::kImageFullScreen | ui_state::kMediaStopped;

// The receiver reported a picture play started: the window sends, showing `mask`; no call
// recorded yet.
void Sending(MainWindowHarness& h, CQZinMainDlg& w, uint32_t mask) {
  // The event comes first because it turns on the sending mark and works out a mask of its own,
  // which the next line replaces. Clearing the log last removes what this preparation recorded.
  w.OnSdkEvent({SdkEventKind::kStartPlayImage});
  SearchHost(w).SetUIStateMask(mask);
  h.log.Clear();
}

// A connected window with nothing playing and no call recorded yet.
CQZinMainDlg& Connected(MainWindowHarness& h) {
  // Create also starts the receiver search timer; killing it keeps the search from running when a
  // test advances the manual clock. The mask is still 0 on return although the panel is the
  // connected one, so tests that need particular bits set them themselves.
  CQZinMainDlg& w = h.Create();
  vp::KillTimer(w.hwnd(), IDT_APSEARCH);
  h.client->state = SDK_STATE_IDLE;
  h.client->m_bSplitAllowed = 1;
  w.ApplyPanelMode(kPanelPresentation);
  h.log.Clear();
  return w;
}

// Every row runs on a window of its own, so nothing carries over from one click to the next. The
// recorded calls are compared as a whole list: an extra call or another order fails the row just
// as an absent one does.
TEST(MainWindowDispatcher, ClicksByControlId) {
  struct Row {
    const char* name;
    int id;
    // What the SDK object reports and what the window's mask shows are set separately, since a
    // click may consult either of them.
    SdkState state;
    uint32_t mask_before;
    std::vector<std::string> calls;
    uint32_t mask_after;
    std::function<void(MainWindowHarness&)> setup = {};
  };
  const Row rows[] = {
      {"full screen", 10034, SDK_STATE_IDLE, 0, {"StartPlayImage 128"}, kFullScreenPlay},
      {"full screen, muted, repeat",
       10034,
       SDK_STATE_IDLE,
       0,
       {"StartPlayImage 128"},
       kFullScreenPlay | ui_state::kMediaRepeat | ui_state::kMuted,
       [](MainWindowHarness& h) {
         // A mute_state of 0 reports the receiver as muted, which is why the expected mask gains
         // kMuted. The repeat flag likewise shows up as kMediaRepeat, although the click itself
         // sends one picture start and nothing else.
         h.client->mute_state = 0;
         h.client->repeat = true;
       }},
      {"full screen stops the media play first",
       10034,
       SDK_STATE_MEDIA,
       ui_state::kConnected | ui_state::kMediaPlaying,
       {"StopVideoFile", "StartPlayImage 128"},
       kFullScreenPlay},
      {"split 3",
       10037,
       SDK_STATE_IDLE,
       0,
       {"StartPlayImage 3"},
       ui_state::kConnected | ui_state::kImageSplit3 | ui_state::kMediaStopped},
      {"split without split support says why",
       10036,
       SDK_STATE_IDLE,
       0,
       {"ShowMessage 10 2 Info"},
       0,
       [](MainWindowHarness& h) { h.client->m_bSplitAllowed = 0; }},
      {"pause",
       10039,
       SDK_STATE_IMAGE,
       kFullScreenPlay,
       {"PausePlayImage"},
       ui_state::kConnected | ui_state::kImageFullScreen | ui_state::kImagePaused |
           ui_state::kMediaStopped},
      {"resume at split 2",
       10039,
       SDK_STATE_IMAGE_PAUSED,
       ui_state::kConnected | ui_state::kImageSplit2 | ui_state::kImagePaused,
       {"StartPlayImage 2"},
       ui_state::kConnected | ui_state::kImageSplit2},
      {"resume with no position bit",
       10039,
       SDK_STATE_IMAGE_PAUSED,
       ui_state::kConnected | ui_state::kImagePaused,
       {},
       ui_state::kConnected},
      {"stop",
       10040,
       SDK_STATE_IMAGE,
       kFullScreenPlay,
       {"StopPlayImage"},
       ui_state::kConnected | ui_state::kImageStopped},
      {"refresh", 10282, SDK_STATE_IMAGE, kFullScreenPlay, {"RefreshScreenImage"}, kFullScreenPlay},
      {"media pause",
       10043,
       SDK_STATE_MEDIA,
       ui_state::kConnected | ui_state::kMediaPlaying,
       {"PauseResumeVideoFile"},
       ui_state::kConnected | ui_state::kMediaPaused},
      {"media stop",
       10045,
       SDK_STATE_MEDIA,
       ui_state::kConnected | ui_state::kMediaPlaying,
       {"StopVideoFile", "SetVolLevel 49"},
       ui_state::kConnected | ui_state::kMediaStopped},
      {"mute",
       10046,
       SDK_STATE_IDLE,
       ui_state::kConnected | ui_state::kMediaStopped,
       {"MuteUnmuteVolume"},
       ui_state::kConnected | ui_state::kMediaStopped | ui_state::kMuted},
      {"reconnect", 10007, SDK_STATE_DISCONNECTED, 0, {"StartReconnect"}, 0},
      {"system menu", 10009, SDK_STATE_IDLE, 0, {"ShowSystemMenu"}, 0},
      {"time ball: nothing",
       10052,
       SDK_STATE_MEDIA,
       ui_state::kConnected | ui_state::kMediaPlaying,
       {},
       ui_state::kConnected | ui_state::kMediaPlaying},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    // Has to follow Connected, which sets the state to idle. The row's setup then adjusts the SDK
    // object, and the mask comes last, right before the click that reads it.
    h.client->state = row.state;
    if (row.setup)
      row.setup(h);
    SearchHost(w).SetUIStateMask(row.mask_before);
    Click(w, row.id);
    EXPECT_EQ(Calls(h), row.calls);
    EXPECT_EQ(w.UIState(), row.mask_after);
    EXPECT_FALSE(w.IsUiBusy()) << "the busy bracket closed";
  }
}

// The login-code request does not come through Click: it is an event passed to DoEvent with the
// full-screen button as its sender. The log then has to hold ShowLoginCode, so the event code
// decides here and not the sender's id.
TEST(MainWindowDispatcher, PanelButtonsMinimiseAndLoginCode) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  h.client->m_bMediaSupported = 1;
  Click(w, 10030);
  EXPECT_EQ(w.PanelMode(), kPanelVideo);
  EXPECT_EQ(w.FindById(10044)->m_bVisible, 1);
  Click(w, 10029);
  EXPECT_EQ(w.PanelMode(), kPanelPresentation);
  w.DoEvent(DOEVENT_OSD_PRESSED, w.FindById(10034));
  EXPECT_EQ(h.log.Count("ShowLoginCode"), 1);
  Click(w, 10010);
  EXPECT_TRUE(vp::IsIconic(w.hwnd()));
}

// Three different marks make the window busy: the SDK's own busy flag, a running receiver search,
// and an action of this window that has not returned. In each case the same eight clicks must
// record nothing, while the system menu still opens.
TEST(MainWindowDispatcher, BusyWindowIgnoresClicksThatNeedTheSdk) {
  for (const char* busy : {"sdk waits", "search runs", "action runs"}) {
    SCOPED_TRACE(busy);
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    const std::string what = busy;
    if (what == "sdk waits")
      h.client->busy = true;
    if (what == "search runs")
      SearchHost(w).BeginSearch();
    const auto click_all = [&] {
      for (int id : {10034, 10035, 10039, 10040, 10282, 10043, 10045, 10046})
        Click(w, id);
    };
    if (what == "action runs") {
      // The clicks come while a full-screen start waits for the SDK.
      h.client->during_start = [&] {
        // The hook is removed first so that it cannot run again from within the clicks it makes.
        // The outer click's StartPlayImage is recorded before the hook is called, so clearing the
        // log here leaves just what the nested clicks add, which must be nothing.
        h.client->during_start = nullptr;
        h.log.Clear();
        click_all();
      };
      Click(w, 10034);
    } else {
      click_all();
    }
    EXPECT_EQ(Calls(h), std::vector<std::string>{});
    // Clicks that need no SDK still act.
    Click(w, 10009);
    EXPECT_EQ(h.log.Count("ShowSystemMenu"), 1);
  }
}

// Covers the nested case in detail: the second click arrives while the first one's SDK call is on
// the stack. It must be dropped and not queued, and the first click must still close its own
// bracket afterwards.
TEST(MainWindowDispatcher, AClickDuringAnActionIsIgnoredAndTheBracketCloses) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  // Empty until the hook has run. Comparing it with true later therefore fails both when the
  // window was not busy and when the hook was not reached. It also stops the hook from clicking a
  // second time.
  std::optional<bool> busy_during;
  h.client->during_start = [&] {
    if (busy_during)
      return;
    busy_during = w.IsUiBusy();
    Click(w, 10035);  // a second click while the first start waits
  };
  Click(w, 10034);
  EXPECT_EQ(busy_during, true);
  EXPECT_EQ(Calls(h), std::vector<std::string>{"StartPlayImage 128"});
  EXPECT_FALSE(w.IsUiBusy());
  EXPECT_FALSE(static_cast<velmora::app::SystemMenuHost&>(w).IsStartingProjection());
  // The ignored split click must not leave its position selected, or a later action would work
  // with a choice that was not carried out.
  EXPECT_EQ(SearchHost(w).SelectedPlayPosition(), 0);
}

TEST(MainWindowDispatcher, FullScreenGoesToPauseOnceWhenAsked) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  Click(w, 10034);
  // The timer a full-screen start sets when it is to go to pause (nothing in this program asks
  // for it yet).
  vp::SetTimer(w.hwnd(), IDT_STARTGOTOPAUSE, kStartGoToPauseMs);
  // 399 ms falls one short of the 400 ms delay, so nothing may have been paused yet. The next
  // millisecond fires the timer, and another full 400 ms shows that it does not fire again.
  h.Advance(399);
  EXPECT_EQ(h.log.Count("PausePlayImage"), 0);
  h.Advance(1);
  h.Advance(400);
  EXPECT_EQ(h.log.Count("PausePlayImage"), 1);
  EXPECT_TRUE(w.UIState() & ui_state::kImagePaused);
}

TEST(MainWindowProjection, FailedStartShowsTheMessageAndTheStoppedState) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  // The start itself returns the failure, while the message is picked from error_code. Both are
  // set because the result alone does not say which text the presenter sees.
  h.client->start_result = -1;
  h.client->error_code = -6528002;  // connection closed
  // The mask claims a running picture, but the SDK is idle and the window has no sending mark.
  // After the failure the mask must follow what really runs: connected, with the picture stopped.
  SearchHost(w).SetUIStateMask(kFullScreenPlay);
  Click(w, 10036);
  EXPECT_EQ(h.log.Count("ShowMessage 10 0 Warning"), 1);
  EXPECT_EQ(h.dialogs.last_text, "Server disconnected.");
  EXPECT_EQ(w.UIState(), ui_state::kConnected | ui_state::kImageStopped);
  EXPECT_FALSE(w.IsSending());
  // The position of the failed start is kept: 10036 is the split 2 button, so 2 stays remembered
  // although no picture runs.
  EXPECT_EQ(MenuHost(w).ImagePlayPosition(), 2);

  // Another play of this sender was running: its state stays while the SDK still plays it; one
  // the SDK stopped on the way before the start failed shows as stopped.
  struct Row {
    SdkState state;
    uint32_t mask;
    bool sending;
  };
  // The start still fails in these rows, as start_result stays -1. With the SDK in the image or
  // paused state the old play goes on, so mask and sending mark stay; with the SDK idle the old
  // play is gone and both are taken back.
  for (const Row& row :
       {Row{SDK_STATE_IMAGE, kFullScreenPlay, true},
        Row{SDK_STATE_IMAGE_PAUSED, kFullScreenPlay, true},
        Row{SDK_STATE_IDLE, ui_state::kConnected | ui_state::kImageStopped, false}}) {
    SCOPED_TRACE(row.state);
    h.client->state = row.state;
    // The rows share one window and a failed row may have ended its sending, so the running play
    // is set up anew each time.
    Sending(h, w, kFullScreenPlay);
    Click(w, 10037);
    EXPECT_EQ(w.UIState(), row.mask);
    EXPECT_EQ(w.IsSending(), row.sending);
  }
}

// A media start that fails after the SDK stopped the picture (the media server cannot start)
// leaves the window showing nothing running; one refused before that keeps the picture's state.
TEST(MainWindowMedia, FailedStartShowsWhatStillRuns) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  // The file needs some content: an empty one is refused by the window before the SDK is asked,
  // and the failing media start would not be reached.
  const std::string song = h.cwd() + "/talk.mp3";
  std::ofstream(song) << "not empty";
  h.client->media_result = -1;
  h.client->error_code = -6528507;  // the media server plug-in cannot be loaded
  struct Row {
    SdkState state;
    uint32_t mask;
    bool sending;
  };
  // The SDK state stands for the moment of the failure. Idle means that the picture was stopped on
  // the way, so both picture and media show as stopped; the image state means the refusal came
  // earlier and the full-screen mask must survive untouched.
  for (const Row& row :
       {Row{SDK_STATE_IDLE,
            ui_state::kConnected | ui_state::kImageStopped | ui_state::kMediaStopped, false},
        Row{SDK_STATE_IMAGE, kFullScreenPlay, true}}) {
    SCOPED_TRACE(row.state);
    h.client->state = row.state;
    Sending(h, w, kFullScreenPlay);
    // One click on the open button uses up one scripted choice, so the choice is added again for
    // each row.
    h.message_boxes.AddFileChoice(song);
    Click(w, 10044);
    // Searching backwards from position 0 can match just at the start, so this is a prefix check.
    // The text after the first sentence is left open.
    EXPECT_EQ(h.dialogs.last_text.rfind("Failed to stream the selected file.", 0), 0u)
        << h.dialogs.last_text;
    EXPECT_EQ(w.UIState(), row.mask);
    EXPECT_EQ(w.IsSending(), row.sending);
  }
}

// Resuming is a new picture start in the SDK, so start_result decides whether it works. A refusal
// must leave both the position bit and the pause bit in the mask: without the position the next
// press would not know where to resume, and without the pause bit it would pause.
TEST(MainWindowProjection, RefusedResumeKeepsThePauseAndShowsTheMessage) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  h.client->state = SDK_STATE_IMAGE_PAUSED;
  SearchHost(w).SetUIStateMask(ui_state::kConnected | ui_state::kImageFullScreen |
                               ui_state::kImagePaused | ui_state::kMediaStopped);
  h.client->start_result = -1;
  h.client->error_code = -6528101;  // command time-out
  EXPECT_FALSE(w.TogglePause());
  EXPECT_EQ(h.log.Count("ShowMessage 10 0 Warning"), 1);
  EXPECT_EQ(h.dialogs.last_text, "System is busy now. Please retry later!");
  EXPECT_EQ(w.UIState(), ui_state::kConnected | ui_state::kImageFullScreen |
                             ui_state::kImagePaused | ui_state::kMediaStopped);
  // Pressed again once the receiver takes it, the same button resumes.
  h.client->start_result = 0;
  EXPECT_TRUE(w.TogglePause());
  // The successful resume removes just the pause bit. Full screen, connected and media-stopped
  // remain, and these three together are kFullScreenPlay.
  EXPECT_EQ(w.UIState(), kFullScreenPlay);
}

// Three SDK requests fail one after the other on the same window. Each must return false, show its
// own message and leave the mask as it was, since a refused pause or stop means that the play goes
// on.
TEST(MainWindowProjection, FailedStopPauseAndMediaCallsKeepTheState) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  h.client->error_code = -6528303;  // stop refused
  h.client->pause_result = -1;
  h.client->media_result = -1;
  SearchHost(w).SetUIStateMask(kFullScreenPlay);
  EXPECT_FALSE(w.TogglePause());
  EXPECT_FALSE(w.StopMediaPlay());
  EXPECT_FALSE(w.ToggleMediaPause());
  EXPECT_EQ(w.UIState(), kFullScreenPlay);
  // One message for each of the three calls. They share error_code, so the last text stands for
  // them all.
  EXPECT_EQ(h.log.Count("ShowMessage 10 0 Warning"), 3);
  EXPECT_EQ(h.dialogs.last_text, "Project stop fail.");
}

TEST(MainWindowMedia, PlayAndOpenFile) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  const std::string song = h.cwd() + "/talk.mp3";
  // The temporary stream is closed at the end of the statement, which puts the bytes in the file
  // before the window looks at its size.
  std::ofstream(song) << "not empty";
  const std::string empty = h.cwd() + "/empty.mp3";
  std::ofstream{empty};

  // Open file: an empty file is refused before anything is sent.
  h.message_boxes.AddFileChoice(empty);
  Click(w, 10044);
  EXPECT_EQ(h.log.Count("ShowMessage 10 0 Warning"), 1);
  EXPECT_EQ(h.dialogs.last_text, "Unsupported file format!");
  EXPECT_EQ(h.log.Count("PlayAudioFileW empty.mp3"), 0);

  // The refused file must not have become the kept one. After this choice the volume is sent
  // before the file, so the play starts at the window's level.
  h.log.Clear();
  h.message_boxes.AddFileChoice(song);
  Click(w, 10044);
  EXPECT_EQ(Calls(h), (std::vector<std::string>{"SetVolLevel 49", "PlayAudioFileW talk.mp3"}));
  EXPECT_EQ(w.UIState(), ui_state::kConnected | ui_state::kMediaPlaying);
  EXPECT_TRUE(w.IsSending());

  // Play with the kept file asks nothing.
  h.log.Clear();
  // The number of file questions so far. The play button has to leave it unchanged as long as the
  // kept file can be used, and raise it by exactly one when the file is gone.
  const size_t asked = h.message_boxes.file_requests().size();
  Click(w, 10042);
  EXPECT_EQ(Calls(h), (std::vector<std::string>{"SetVolLevel 49", "PlayAudioFileW talk.mp3"}));
  EXPECT_EQ(h.message_boxes.file_requests().size(), asked);
  // Play while the media play is paused resumes it.
  h.log.Clear();
  // Both sides are set to paused. The same play button now has to send a resume instead of
  // starting the file over, and no volume is sent.
  h.client->state = SDK_STATE_MEDIA_PAUSED;
  SearchHost(w).SetUIStateMask(ui_state::kConnected | ui_state::kMediaPaused);
  Click(w, 10042);
  EXPECT_EQ(Calls(h), std::vector<std::string>{"PauseResumeVideoFile"});
  EXPECT_EQ(w.UIState(), ui_state::kConnected | ui_state::kMediaPlaying);
  // A cancelled choice plays nothing.
  h.log.Clear();
  h.client->state = SDK_STATE_IDLE;
  std::filesystem::remove(song);  // the kept file is gone: the play asks again
  h.message_boxes.AddFileChoice(std::nullopt);
  Click(w, 10042);
  // The volume goes out before the file question, so it is recorded even though the cancelled
  // choice leaves nothing to play.
  EXPECT_EQ(Calls(h), std::vector<std::string>{"SetVolLevel 49"});
  EXPECT_EQ(h.message_boxes.file_requests().size(), asked + 1);
}

// The same button does three things: with the projector off a click asks for power and remembers
// that the source keys must follow, with the projector on it sends the source keys directly, and
// holding it down switches the projector off.
TEST(MainWindowPower, ShortPressByProjectorStateAndLongPressSwitchesOff) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  h.client->m_bPowerOn = 0;
  Click(w, 10284);
  EXPECT_EQ(Calls(h), std::vector<std::string>{"SendUartCommand 1 0"});
  EXPECT_TRUE(w.IsPowerOnPending());
  // One second later the source keys follow (the projector is still warming up: 89 s).
  h.Advance(1000);
  // The first second starts the wait for the source keys and these 89 seconds use it up. A count
  // of exactly one also shows that the waiting timer does not send the keys again on a later tick.
  h.Advance(89'000);
  EXPECT_EQ(h.log.Count("SendUartCommand 9 1 0"), 1);

  h.log.Clear();
  h.client->m_bPowerOn = 1;
  Click(w, 10284);
  EXPECT_EQ(Calls(h), std::vector<std::string>{"SendUartCommand 9 1 0"});

  // Held for three seconds: switched off once, and the release clicks nothing more.
  h.log.Clear();
  // The press and the release are sent to the button's own window as separate messages, so that
  // the clock can be moved while the button is down. The assertion first makes sure that the
  // button has such a window.
  CQZButton* power = w.Button(10284);
  ASSERT_NE(power->hwnd(), vp::Hwnd{});
  vp::SendMessage(power->hwnd(), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON, vp::MakeLParam(3, 3));
  // The limit is 3000 ms: at 2999 nothing is sent, and one more millisecond sends the power-off
  // while the button is still held.
  h.Advance(2999);
  EXPECT_EQ(h.log.Count("SendUartCommand 2 0"), 0);
  h.Advance(1);
  EXPECT_EQ(h.log.Count("SendUartCommand 2 0"), 1);
  EXPECT_EQ(h.client->m_bPowerOn, 0);
  // The long-press mark is already back to 0 before the release. The release must nevertheless not
  // count as a click, which the unchanged call list below shows.
  EXPECT_EQ(power->m_bLongPressFired, 0);
  vp::SendMessage(power->hwnd(), vp::WM_LBUTTONUP, 0, vp::MakeLParam(3, 3));
  h.Pump();
  EXPECT_EQ(Calls(h), std::vector<std::string>{"SendUartCommand 2 0"});
}

// Looks a layout record up by its exact name. An unknown name fails the test but still returns an
// empty record, which is static so that the reference stays valid after the return; the caller
// then goes on with zero coordinates.
const SkinLayoutRecord& Record(CQZinMainDlg& w, const std::string& name) {
  for (const SkinLayoutRecord& r : w.layout()) {
    if (r.m_szName == name)
      return r;
  }
  static const SkinLayoutRecord none{};
  ADD_FAILURE() << name;
  return none;
}

TEST(MainWindowSliders, VolumeClickZoneAndLevels) {
  struct Row {
    bool large;
    int dx, dy;
    // The mark for "no call" lies far below zero because a small negative number is a real level:
    // the leftmost click that counts gives -2.
    int level;  // -99: nothing
  };
  // The level is the distance from the bar's left edge less 8: 6 gives -2, 57 gives 49, and 104 in
  // the large layout gives 96. One step outside, at 5, 58 or 105, nothing is sent. Clicks on the
  // bar's top edge or bottom edge are outside as well.
  const Row rows[] = {
      {false, 5, 5, -99},  {false, 6, 5, -2},    {false, 57, 5, 49}, {false, 58, 5, -99},
      {false, 30, 0, -99}, {false, 30, -1, -99}, {true, 104, 5, 96}, {true, 105, 5, -99},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.large) + " " + std::to_string(row.dx));
    MainWindowHarness h(row.large ? LargeLayout() : HarnessOptions());
    CQZinMainDlg& w = Connected(h);
    const SkinLayoutRecord& bar = Record(w, "VIDEOITEM_VOLUME_SCROLLBAR");
    // A negative dy stands for the bottom edge. It is computed from the record's height, so the
    // row needs no height of its own.
    const int y = row.dy < 0 ? bar.m_nY + bar.m_nHeight : bar.m_nY + row.dy;
    // Called directly, the slider reacts even though the presentation panel is showing. The check
    // for the video panel belongs to the mouse release that normally leads here.
    w.OnSliderClick(bar.m_nX + row.dx, y);
    if (row.level == -99) {
      EXPECT_EQ(Calls(h), std::vector<std::string>{});
    } else {
      EXPECT_EQ(Calls(h), std::vector<std::string>{"SetVolLevel " + std::to_string(row.level)});
    }
  }
}

TEST(MainWindowSliders, MutedVolumeStaysAndTheBallStartsAtTheBar) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  h.client->m_bMediaSupported = 1;
  w.ApplyPanelMode(kPanelVideo);
  const SkinLayoutRecord& bar = Record(w, "VIDEOITEM_VOLUME_SCROLLBAR");
  const SkinLayoutRecord& ball = Record(w, "VIDEOITEM_VOLUME_BALL");
  // The lowest level, 6 - 8 = -2, has to put the ball exactly at the place the layout gives it.
  // That place is the reference for the rest of the test.
  w.OnSliderClick(bar.m_nX + 6, bar.m_nY + 5);  // level -2
  EXPECT_EQ(w.FindElement("VIDEOITEM_VOLUME_BALL")->m_rect.left, ball.m_nX);
  // The receiver reports itself muted while a media play runs.
  h.client->mute_state = 0;
  SearchHost(w).SetUIStateMask(ui_state::kConnected | ui_state::kMediaPlaying);
  // The refresh is what takes the receiver's mute report over into the window. Without it the
  // following click would still find the volume unmuted and send a level.
  w.RefreshUI();
  h.log.Clear();
  w.OnSliderClick(bar.m_nX + 40, bar.m_nY + 5);
  w.OnVolumeBallMoved(20);
  EXPECT_EQ(Calls(h), std::vector<std::string>{});
  // Redrawing places the ball from the stored level. Had the click been accepted, the level would
  // be 40 - 8 = 32 and the ball would have moved; at its old place it proves that the level was
  // not changed silently.
  w.RedrawItems();
  EXPECT_EQ(w.FindElement("VIDEOITEM_VOLUME_BALL")->m_rect.left, ball.m_nX) << "the level stays";
}

TEST(MainWindowSliders, SeekByClickAndBall) {
  struct Row {
    bool large;
    int duration;
    SdkState state;
    int dx;
    int media_result;
    std::vector<std::string> calls;
    double ball;
  };
  // In the compact layout the ball's path is 204 long, so a click at 102 is half of it: 50 out of
  // a duration of 100. The ball lands at 102 - 8 = 94, in the large layout at 200 - 17 = 183. A
  // refused seek is still recorded as a call but leaves the ball at 7.
  const Row rows[] = {
      {false, 100, SDK_STATE_MEDIA, 102, 0, {"SeekVideoFile 50"}, 94},
      {true, 100, SDK_STATE_MEDIA, 200, 0, {"SeekVideoFile 50"}, 183},
      {false, 100, SDK_STATE_MEDIA, 102, -1, {"SeekVideoFile 50"}, 7},  // refused: stays
      {false, 0, SDK_STATE_MEDIA, 102, 0, {}, 7},
      {false, 100, SDK_STATE_MEDIA_PAUSED, 102, 0, {}, 7},
      {false, 100, SDK_STATE_MEDIA, 209, 0, {}, 7},  // outside the zone
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.large) + " " + std::to_string(row.dx));
    MainWindowHarness h(row.large ? LargeLayout() : HarnessOptions());
    CQZinMainDlg& w = Connected(h);
    PlayMedia(h, w, row.duration);
    // Puts the ball at a recognisable start while the media play still runs. The row's state is
    // set afterwards because a paused play does not let the ball be moved.
    w.OnTimerBallMoved(7);
    h.client->state = row.state;
    h.client->media_result = row.media_result;
    // Started here so that a successful seek has a running timer to stop. Without it the wait at
    // the end would prove nothing.
    vp::SetTimer(w.hwnd(), IDT_MEDIAPROGRESS, kMediaProgressMs);
    const SkinLayoutRecord& bar = Record(w, "VIDEOITEM_TIMER_SCROLLBAR");
    w.OnSliderClick(bar.m_nX + row.dx, bar.m_nY + 3);
    EXPECT_EQ(Calls(h), row.calls);
    EXPECT_EQ(w.GetTimeBallPos(), row.ball);
    if (!row.calls.empty()) {
      // The seek stopped the progress timer: the ball stays where the click put it.
      h.Advance(3000);
      EXPECT_EQ(w.GetTimeBallPos(), row.ball);
    }
  }
}

TEST(MainWindowSliders, BallDragAndRelease) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  // A duration of 408 is twice the ball's path of 204, so positions and times cannot be mixed up:
  // position 102 has to be sent as 408 * 102 / 204 = 204.
  PlayMedia(h, w, 408);
  w.OnTimerBallMoved(300);
  // 300 lies beyond the end of the path and is cut to 204.
  EXPECT_EQ(w.GetTimeBallPos(), 204.0f);  // kept on the bar
  EXPECT_EQ(w.SeekVideo(102), 0);
  EXPECT_EQ(h.log.Count("SeekVideoFile 204"), 1);
  h.client->state = SDK_STATE_MEDIA_PAUSED;
  w.OnTimerBallMoved(10);
  EXPECT_EQ(w.GetTimeBallPos(), 204.0f) << "no move while the play is paused";
}

TEST(MainWindowMouse, DragMovesTheWindowAndAReleaseClicksTheSlider) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  const vp::Rect before = vp::GetWindowRect(w.hwnd());
  // The press takes the mouse capture and remembers the point (10, 10). The move to (30, 25) then
  // shifts the window by the difference, 20 to the right and 15 down.
  vp::SendMessage(w.hwnd(), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON, vp::MakeLParam(10, 10));
  vp::SendMessage(w.hwnd(), vp::WM_MOUSEMOVE, vp::MK_LBUTTON, vp::MakeLParam(30, 25));
  EXPECT_EQ(vp::GetWindowRect(w.hwnd()).left, before.left + 20);
  EXPECT_EQ(vp::GetWindowRect(w.hwnd()).top, before.top + 15);
  const SkinLayoutRecord& bar = Record(w, "VIDEOITEM_VOLUME_SCROLLBAR");
  // Released in the presentation panel: no slider.
  vp::SendMessage(w.hwnd(), vp::WM_LBUTTONUP, 0, vp::MakeLParam(bar.m_nX + 20, bar.m_nY + 5));
  // The release must give the capture back whether or not it hits a slider. Otherwise the next
  // move would go on dragging the window.
  EXPECT_EQ(vp::GetCapture(), vp::Hwnd{});
  // Moves without the capture do nothing.
  vp::SendMessage(w.hwnd(), vp::WM_MOUSEMOVE, 0, vp::MakeLParam(90, 90));
  EXPECT_EQ(vp::GetWindowRect(w.hwnd()).left, before.left + 20);
  EXPECT_EQ(Calls(h), std::vector<std::string>{});
  Click(w, 10030);  // the video panel
  vp::SendMessage(w.hwnd(), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON, vp::MakeLParam(1, 1));
  vp::SendMessage(w.hwnd(), vp::WM_LBUTTONUP, 0, vp::MakeLParam(bar.m_nX + 20, bar.m_nY + 5));
  // The release point counts, not the press at (1, 1): 20 from the bar's left edge gives level 20
  // - 8 = 12.
  EXPECT_EQ(Calls(h), std::vector<std::string>{"SetVolLevel 12"});
}

// ---- Exit
// ------------------------------------------------------------------------------------------

TEST(MainWindowExit, IdlePlayingCancelledAndPlayingConfirmed) {
  struct Row {
    const char* name;
    SdkState state;
    int answer;
    uint8_t skip_question;
    bool ends;
  };
  const Row rows[] = {
      {"idle", SDK_STATE_IDLE, 0, 0, true},
      {"playing, cancelled", SDK_STATE_IMAGE, 0, 0, false},
      {"media paused, confirmed", SDK_STATE_MEDIA_PAUSED, 1, 0, true},
      {"playing, restart asks nothing", SDK_STATE_IMAGE, 0, 1, true},
  };
  // The rows cross the three things that decide an exit: whether something plays, what the
  // presenter answers, and whether the question is skipped. With the skip mark set, an answer of 0
  // must have no effect.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    h.client->state = row.state;
    h.dialogs.answer = row.answer;
    if (row.skip_question)
      static_cast<velmora::app::SystemMenuHost&>(w).SkipExitConfirm();
    // Two empty records are enough to tell an exit that clears the search result from a cancelled
    // one that leaves it alone.
    SearchHost(w).KeepSearchResult(std::vector<DeviceRecord>(2), {});
    Click(w, 10011);
    // A paused play counts as playing here: of the states tested, just idle goes without the
    // question.
    const bool asked = row.state != SDK_STATE_IDLE && row.skip_question == 0;
    std::vector<std::string> expected;
    if (asked)
      expected.push_back("ShowMessage 9 0 Info");
    if (row.ends) {
      // The order is part of the check: the volume is restored first, then the session is logged
      // out, and the dialogs still open are cancelled last.
      for (const char* c : {"spawn VolumeAgent Restore", "Logout", "CancelOpenDialogs"})
        expected.push_back(c);
    }
    EXPECT_EQ(Calls(h), expected);
    if (asked) {
      EXPECT_EQ(h.dialogs.last_text,
                "Projecting!!\nAre you sure you want to close this application?");
    }
    // A cancelled exit has to leave everything usable: no exit mark, a living window, the found
    // receivers and no keep-awake restore. A finished exit turns each of these around.
    EXPECT_EQ(SearchHost(w).IsExitConfirming(), row.ends);
    EXPECT_EQ(vp::IsWindow(w.hwnd()), !row.ends);
    EXPECT_EQ(SearchHost(w).FoundReceivers().empty(), row.ends);
    EXPECT_EQ(h.keep_awake.restores, row.ends ? 1 : 0);
  }
}

TEST(MainWindowExit, WorkersEndBeforeTheLogout) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  vp::SetTimer(w.hwnd(), IDT_RECONNECT, kReconnectMs);
  h.Advance(1000);
  // The reconnection runs on a real thread, which the manual clock does not drive, so its start is
  // awaited in real time for about one second at most.
  for (int i = 0; i < 500 && h.log.Count("AutoReconnect start") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(w.workers().IsRunning("reconnect"));
  w.OnExit();
  const auto calls = Calls(h);
  const auto end = std::find(calls.begin(), calls.end(), "AutoReconnect end");
  const auto logout = std::find(calls.begin(), calls.end(), "Logout");
  // Both entries must exist before their places are compared; otherwise an absent one would equal
  // the end of the list and the comparison could pass by accident.
  ASSERT_NE(end, calls.end());
  ASSERT_NE(logout, calls.end());
  // The worker has to be finished before the logout, since both use the same SDK object.
  EXPECT_LT(end, logout);
}

TEST(MainWindowExit, VolumeProgramOnlyOnVersionCodes16To18) {
  // The values lie on both sides of the range: 14 and 19 outside, 16 and 18 on its two ends, which
  // count as inside.
  for (const int code : {14, 16, 18, 19}) {
    SCOPED_TRACE(code);
    HarnessOptions options;
    options.os_version_code = code;
    MainWindowHarness h(options);
    // Create is used directly because Connected clears the log, and the call recorded during
    // set-up would be lost.
    CQZinMainDlg& w = h.Create();
    const bool runs = code >= 16 && code <= 18;
    EXPECT_EQ(h.log.Count("spawn VolumeAgent Record"), runs ? 1 : 0) << "recorded at set-up";
    w.RestoreVolume();
    EXPECT_EQ(h.log.Count("spawn VolumeAgent Restore"), runs ? 1 : 0);
  }
}

// Nobody may be there to answer the question when a termination signal comes: the exit goes on
// without it, and a question already open is closed.
TEST(MainWindowExit, ATerminationSignalExitsWithoutTheQuestion) {
  for (const bool question_open : {false, true}) {
    SCOPED_TRACE(question_open ? "question open" : "no question yet");
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    h.client->state = SDK_STATE_IMAGE;
    // An answer of 0 would cancel an ordinary exit. That the window is gone in the end therefore
    // shows that the signal overrides the answer.
    h.dialogs.answer = 0;
    const auto signal = [&] {
      vp::SendMessage(w.hwnd(), CQZinMainDlg::kTerminationSignalMessage, SIGTERM, 0);
    };
    std::vector<std::string> expected;
    if (question_open) {
      // The signal arrives while the question is open, from inside the exit that asked it. The
      // handler closes the question, which explains the extra CancelOpenDialogs before the usual
      // three calls, and the exit that was already under way then finishes.
      h.dialogs.while_open = [&](int) { signal(); };
      w.OnExit();
      expected = {"ShowMessage 9 0 Info", "CancelOpenDialogs"};
    } else {
      signal();
    }
    for (const char* c : {"spawn VolumeAgent Restore", "Logout", "CancelOpenDialogs"})
      expected.push_back(c);
    EXPECT_EQ(Calls(h), expected);
    EXPECT_FALSE(vp::IsWindow(w.hwnd()));
    // Exactly one restore, also in the case where the exit and the signal overlap: the closing
    // steps must not run twice.
    EXPECT_EQ(h.keep_awake.restores, 1);
  }
}

TEST(MainWindowExit, LostConnectionDuringTheExitQuestion) {
  for (const int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    h.client->state = SDK_STATE_IMAGE;
    h.dialogs.answer = answer;
    // The connection is lost while the question is open. The loss cannot be handled at this point,
    // so the answer decides what becomes of it.
    h.dialogs.while_open = [&](int) { w.OnSdkEvent({SdkEventKind::kConnectClose}); };
    w.OnExit();
    if (answer == 1) {
      // The exit goes on: the close is dropped, the exit ends.
      EXPECT_EQ(h.log.Count("ShowReconnectDialog"), 0);
      EXPECT_FALSE(vp::IsWindow(w.hwnd()));
    } else {
      // Cancelled: the close is handled once, after the question.
      EXPECT_EQ(h.log.Count("ShowReconnectDialog"), 1);
      EXPECT_EQ(w.PanelMode(), kPanelDisconnected);
      EXPECT_EQ(h.log.Count("Logout"), 0);
      // A later close is handled as usual.
      w.OnSdkEvent({SdkEventKind::kConnectClose});
      // The second loss opens the dialog a second time, so holding back the first one has left no
      // mark behind that would swallow later ones.
      EXPECT_EQ(h.log.Count("ShowReconnectDialog"), 2);
    }
  }
}

// ---- Receiver events
// -------------------------------------------------------------------------------

TEST(MainWindowEvents, StartedPlayByPositionAndStoppedPlay) {
  // A position the window has no button for (the receiver orders the play) shows as the
  // full-screen play: the play runs, and the presenter must be able to pause and stop it.
  const std::pair<PlayPosition, uint32_t> rows[] = {
      {PLAY_POSITION_FULL, ui_state::kConnected | ui_state::kImageFullScreen},
      {1, ui_state::kConnected | ui_state::kImageSplit1},
      {2, ui_state::kConnected | ui_state::kImageSplit2},
      {3, ui_state::kConnected | ui_state::kImageSplit3},
      {4, ui_state::kConnected | ui_state::kImageSplit4},
      {0, ui_state::kConnected | ui_state::kImageFullScreen},
      {7, ui_state::kConnected | ui_state::kImageFullScreen},
      {0x81, ui_state::kConnected | ui_state::kImageFullScreen}};
  // The event carries no position; the window asks the SDK object for it when the event is
  // handled. For 1 to 4 the matching split bit is set, while 0, 7 and 0x81 fall back to full
  // screen like the full-screen position itself.
  for (const auto& [position, mask] : rows) {
    SCOPED_TRACE(position);
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    SearchHost(w).SetUIStateMask(ui_state::kConnected | ui_state::kImageStopped);
    // The refresh carries the mask over to the buttons. The stop button is checked as disabled
    // first, so that finding it enabled later is a change made by the event.
    w.RefreshUI();
    ASSERT_EQ(w.Button(10040)->m_nState, SKIN_BUTTON_DISABLED);
    h.client->play_position = position;
    w.OnSdkEvent({SdkEventKind::kStartPlayImage});
    EXPECT_EQ(w.UIState(), mask);
    EXPECT_TRUE(w.IsSending());
    EXPECT_NE(w.Button(10040)->m_nState, SKIN_BUTTON_DISABLED);
    EXPECT_NE(w.Button(10039)->m_nState, SKIN_BUTTON_DISABLED);
  }
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  w.OnSdkEvent({SdkEventKind::kStartPlayImage});
  // Stopping keeps the connected bit, takes back the sending mark and disables the stop button
  // again.
  w.OnSdkEvent({SdkEventKind::kStopPlayImage});
  EXPECT_EQ(w.UIState(), ui_state::kConnected | ui_state::kImageStopped);
  EXPECT_FALSE(w.IsSending());
  EXPECT_EQ(w.Button(10040)->m_nState, SKIN_BUTTON_DISABLED);
}

TEST(MainWindowEvents, StoppedMediaPlayWithAndWithoutRepeat) {
  for (const uint8_t repeat : {0, 1}) {
    SCOPED_TRACE(repeat);
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    if (repeat)
      MenuHost(w).ToggleMediaRepeat();
    // Sets a level that differs from 49, so that the volume sent after the play's end tells which
    // of the two was used.
    w.OnVolumeBallMoved(30);
    PlayMedia(h, w, 100);
    w.OnTimerBallMoved(50);
    vp::SetTimer(w.hwnd(), IDT_MEDIAPROGRESS, kMediaProgressMs);
    // The play ends; the receiver is muted meanwhile.
    h.client->state = SDK_STATE_IDLE;
    // The mute arrives before the stop event and is picked up by it without repeat. With repeat
    // the expected mask stays without the mute bit.
    h.client->mute_state = 0;
    w.OnSdkEvent({SdkEventKind::kStopVideo});
    EXPECT_EQ(w.GetTimeBallPos(), 0);
    h.Advance(1000);
    EXPECT_EQ(w.GetTimeBallPos(), 0) << "progress timer stopped";
    // With repeat the window still counts as sending, because the next round of the same file is
    // to follow. Without it the end of the file ends the sending.
    EXPECT_EQ(w.IsSending(), repeat == 1);
    // The refresh of a stopped media play leaves the mute bit as the event set it.
    EXPECT_EQ(w.UIState(),
              repeat ? (ui_state::kConnected | ui_state::kMediaStopped)
                     : (ui_state::kConnected | ui_state::kMediaStopped | ui_state::kMuted));
    // With repeat the level chosen above, 30, goes out; without it the level is 49. In both cases
    // it is sent twice.
    EXPECT_EQ(h.log.Count(repeat ? "SetVolLevel 30" : "SetVolLevel 49"), 2);
  }
}

TEST(MainWindowEvents, DeviceNoticeRestartsTheProgressOnlyWithADuration) {
  for (const int duration : {0, 100}) {
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    PlayMedia(h, w, duration);
    w.OnTimerBallMoved(10);
    // The notice comes while a media pause waits for the SDK: the wait's busy mark ends.
    std::optional<bool> busy_after_notice;
    // The notice is delivered from inside the pause call, so the value read here is the busy mark
    // in the middle of the action and not after it. The optional stays empty if the pause does not
    // reach the SDK.
    h.client->during_media_pause = [&] {
      w.OnSdkEvent({SdkEventKind::kDeviceNotice});
      busy_after_notice = w.IsUiBusy();
    };
    Click(w, 10043);
    EXPECT_EQ(busy_after_notice, false);
    // Only the notice's timer moves the ball on.
    vp::KillTimer(w.hwnd(), IDT_MEDIAPROGRESS);
    w.OnSdkEvent({SdkEventKind::kDeviceNotice});
    h.Advance(1000);
    // The ball stood at 10. Within one second it moves on if the duration is 100; with a duration
    // of 0 there is nothing to measure progress against, and the notice must not start the timer.
    EXPECT_EQ(w.GetTimeBallPos() > 10, duration > 0) << duration;
  }
}

TEST(MainWindowEvents, ProjectorReportsAndThePowerOnFollowUp) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  SearchHost(w).SetUIStateMask(ui_state::kConnected | ui_state::kImageFullScreen |
                               ui_state::kImagePaused);  // paused full screen
  h.client->m_bPowerOn = 1;
  // The report makes the window show the power state it reads from the SDK object: with the
  // projector on, the power button appears pressed.
  w.OnSdkEvent({SdkEventKind::kChangeValue, 2});
  EXPECT_EQ(w.Button(10284)->m_nState, SKIN_BUTTON_PRESSED);
  EXPECT_EQ(w.Button(10284)->m_nBitmapID, 5116);
  // The report leaves the play state for the pause button to resume.
  EXPECT_EQ(w.UIState(),
            ui_state::kConnected | ui_state::kImageFullScreen | ui_state::kImagePaused);

  // The power button was pressed while the projector was off.
  h.client->m_bPowerOn = 0;
  Click(w, 10284);
  // The click also starts the slower wait for the source keys. With that timer gone, the keys sent
  // below can come just from the projector's own report.
  vp::KillTimer(w.hwnd(), IDT_WAITSOURCEKEYS);
  ASSERT_TRUE(w.IsPowerOnPending());
  h.client->m_bPowerOn = 1;
  h.log.Clear();
  w.OnSdkEvent({SdkEventKind::kChangeValue, 1, true});
  // The report starts a delay of 5000 ms. Nothing is sent at 4999, the keys follow with the next
  // millisecond, and that also ends the pending mark.
  h.Advance(4999);
  EXPECT_EQ(Calls(h), std::vector<std::string>{});
  h.Advance(1);
  EXPECT_EQ(Calls(h), std::vector<std::string>{"SendUartCommand 9 1 0"});
  EXPECT_FALSE(w.IsPowerOnPending());
  h.Advance(5000);  // one shot
  EXPECT_EQ(h.log.Count("SendUartCommand 9 1 0"), 1);
}

TEST(MainWindowEvents, LostConnectionSequence) {
  for (const bool reconnected : {false, true}) {
    SCOPED_TRACE(reconnected);
    MainWindowHarness h(LargeLayout());
    CQZinMainDlg& w = Connected(h);
    w.ApplyLargeLayout();
    // The login data is filled in so that it can be seen to vanish if the reconnection fails, and
    // to stay if it succeeds.
    h.client->m_strLoginCode = "1234";
    h.client->m_strUserName = "anna";
    h.client->m_dwReceiverIp = 0x0100007F;
    // Comes before the reconnect click: it sets up the running play and empties the log, and the
    // click then adds the manual mark that the loss has to remove.
    Sending(h, w, kFullScreenPlay);
    // The presenter had pressed the reconnect button: a loss ends that search's mark.
    Click(w, 10007);
    h.connection.on_reconnect_dialog = [&](CQZinMainDlg& dlg) {
      // The dialog opens with the window back to the presentation panel, compact.
      EXPECT_EQ(dlg.PanelMode(), kPanelPresentation);
      EXPECT_EQ(vp::GetWindowRect(dlg.hwnd()).Width(), 320);
      EXPECT_FALSE(SearchHost(dlg).IsManualReconnect());
      // Marking the reconnection as done from inside the dialog stands for one that succeeded
      // while it was open. If it is not marked, the window falls back to the disconnected panel
      // once the dialog returns.
      if (reconnected)
        SearchHost(dlg).MarkReconnectDone(true);
    };
    w.OnSdkEvent({SdkEventKind::kConnectClose});
    EXPECT_EQ(h.log.Count("ShowReconnectDialog"), 1);
    if (reconnected) {
      EXPECT_EQ(w.PanelMode(), kPanelPresentation);
      EXPECT_EQ(h.client->m_strLoginCode, "1234");
    } else {
      EXPECT_EQ(w.PanelMode(), kPanelDisconnected);
      EXPECT_FALSE(w.IsSending());
      // The connected bit is gone as well, and picture and media both show as stopped.
      EXPECT_EQ(w.UIState(), ui_state::kImageStopped | ui_state::kMediaStopped);
      EXPECT_EQ(h.client->m_strLoginCode, "");
      EXPECT_EQ(h.client->m_strUserName, "");
      EXPECT_EQ(h.client->m_dwReceiverIp.load(), vp::kIpv4None);
      EXPECT_EQ(w.FindById(10007)->m_bVisible, 1);
    }
    // The reconnect timer starts the reconnection a second later.
    h.Advance(1000);
    // The timer fires on the manual clock but the reconnection runs on a real thread, so its start
    // has to be awaited in real time.
    for (int i = 0; i < 500 && h.log.Count("AutoReconnect start") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(h.log.Count("AutoReconnect start"), 1);
  }
}

TEST(MainWindowEvents, LostConnectionDuringAnSdkWaitIsHandledAfterTheWait) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  // Inside a button's SDK call: handled as soon as the action ends.
  h.client->during_start = [&] { w.OnSdkEvent({SdkEventKind::kConnectClose}); };
  Click(w, 10034);
  EXPECT_EQ(Calls(h), (std::vector<std::string>{"StartPlayImage 128", "ShowReconnectDialog"}));

  // Inside a request of another part (the SDK busy): handled once the SDK is free again.
  h.log.Clear();
  h.client->busy = true;
  // Two losses are reported while the SDK is busy. They have to merge into one, so a single dialog
  // is expected later.
  w.OnSdkEvent({SdkEventKind::kConnectClose});
  w.OnSdkEvent({SdkEventKind::kConnectClose});
  // Gives the held-back loss two chances to be handled too early. It has to keep waiting for as
  // long as the SDK is busy.
  h.Advance(30);
  h.Advance(30);
  EXPECT_EQ(h.log.Count("ShowReconnectDialog"), 0);
  h.client->busy = false;
  h.Advance(30);
  h.Advance(30);
  EXPECT_EQ(h.log.Count("ShowReconnectDialog"), 1);
}

TEST(MainWindowEvents, EventsPostedFromAnotherThreadRunOnTheUiThread) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  h.client->play_position = 2;
  std::thread sdk([&] {
    h.client->OnStartPlayImage(nullptr);
    const uint8_t notice[1] = {0xB6};
    h.client->OnDeviceNotice(notice);
  });
  // After the join both notifications have been delivered from the other thread, while this thread
  // has not yet pumped. A mask of 0 at this point proves that they were queued and not handled
  // where they were raised.
  sdk.join();
  EXPECT_EQ(w.UIState(), 0u) << "nothing ran on the SDK thread";
  h.Pump();
  // The pump handles the queued start on this thread, and the position 2 set beforehand becomes
  // the split 2 bit.
  EXPECT_EQ(w.UIState(), ui_state::kConnected | ui_state::kImageSplit2);
  EXPECT_TRUE(w.IsSending());
}

TEST(MainWindowEvents, GivenUpPictureEndsTheSessionShowsWhyAndReconnects) {
  MainWindowHarness h;
  CQZinMainDlg& w = Connected(h);
  Sending(h, w, kFullScreenPlay);
  h.client->m_strLoginCode = "1234";
  h.client->error_code = SDK_E_IMAGE_BLOCK_SEND;
  // Noted from inside the message, because after it has closed one could no longer tell whether
  // the reconnection had started behind it or after it.
  bool reconnecting_behind_message = false;
  h.dialogs.while_open = [&](int) {
    // The control connection reports the same loss: one reconnection.
    w.OnSdkEvent({SdkEventKind::kConnectClose});
    // The reconnection does not wait for the presenter to read the message.
    h.Advance(1000);
    for (int i = 0; i < 500 && h.log.Count("AutoReconnect start") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    reconnecting_behind_message = h.log.Count("AutoReconnect start") == 1;
    // Reconnected, and the new picture is given up too: this message tells of it as well.
    SearchHost(w).MarkReconnectDone(true);
    w.OnSdkEvent(SdkEventMessage::SendIBError(SDK_E_IMAGE_BLOCK_SEND));
  };
  h.connection.on_reconnect_dialog = [](CQZinMainDlg& dlg) {
    SearchHost(dlg).MarkReconnectDone(true);
  };
  // From the SDK's thread, as the stalled image connection's close notifier calls it.
  std::thread sdk([&] { h.client->OnSendIBError(); });
  sdk.join();
  EXPECT_EQ(Calls(h), std::vector<std::string>{}) << "nothing ran on the SDK thread";
  h.Pump();
  // Two picture failures and one closed connection lead to two logouts, one message, one started
  // reconnection and one dialog. The dialog comes last because it waits until the message has been
  // closed.
  EXPECT_EQ(Calls(h),
            (std::vector<std::string>{"Logout", "ShowMessage 10 0 Warning", "AutoReconnect start",
                                      "Logout", "ShowReconnectDialog"}));
  EXPECT_EQ(h.dialogs.last_text, "Server disconnected.");
  EXPECT_TRUE(reconnecting_behind_message);
  // Back to the presentation panel with the play the reconnection restarts still in the mask.
  EXPECT_EQ(w.PanelMode(), kPanelPresentation);
  EXPECT_EQ(w.UIState(), kFullScreenPlay);
  // The dialog hook reports success, so the login data is kept for the running session.
  EXPECT_EQ(h.client->m_strLoginCode, "1234");
}

// ---- Capture-layer switch
// ---------------------------------------------------------------------------

TEST(MainWindowLayerCapture, SwitchByPlayState) {
  struct Row {
    const char* name;
    SdkState state;
    int position;
    bool on;
    int start_result;
    std::vector<std::string> calls;
  };
  // A running picture is stopped before the two switches and started again afterwards at its old
  // position, so that the capture way does not change under it. In the other states just the
  // switches are set. A refused restart comes after them, so the new setting stays.
  const Row rows[] = {
      {"full screen runs",
       SDK_STATE_IMAGE,
       0,
       true,
       0,
       {"StopPlayImage", "SetCapLayer 1", "SetDirectDraw 1", "StartPlayImage 0"}},
      {"split 3 runs",
       SDK_STATE_IMAGE,
       3,
       false,
       0,
       {"StopPlayImage", "SetCapLayer 0", "SetDirectDraw 0", "StartPlayImage 3"}},
      {"paused", SDK_STATE_IMAGE_PAUSED, 0, true, 0, {"SetCapLayer 1", "SetDirectDraw 1"}},
      {"media", SDK_STATE_MEDIA, 0, true, 0, {"SetCapLayer 1", "SetDirectDraw 1"}},
      {"not connected", SDK_STATE_DISCONNECTED, 0, false, 0, {"SetCapLayer 0", "SetDirectDraw 0"}},
      {"restart refused",
       SDK_STATE_IMAGE,
       2,
       true,
       -1,
       {"StopPlayImage", "SetCapLayer 1", "SetDirectDraw 1", "StartPlayImage 2",
        "ShowMessage 10 0 Warning"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h;
    CQZinMainDlg& w = Connected(h);
    h.client->state = row.state;
    h.client->start_result = row.start_result;
    h.client->error_code = -6528202;
    Sending(h, w, kFullScreenPlay);
    // The restart takes its position from here and not from the mask, which says full screen in
    // every row: the split 3 row has to send StartPlayImage 3.
    SearchHost(w).SetImagePlayPosition(row.position);
    // Leaves the presentation panel, so that finding its full-screen button visible after a
    // refused restart shows that the window went back to it.
    Click(w, 10030);  // the video panel
    const uint64_t before = h.clock().NowMs();
    if (row.on) {
      w.EnableLayerCapture();
    } else {
      w.DisableLayerCapture();
    }
    // The switch lets at least 100 ms pass on the harness clock, also in the rows where no picture
    // is restarted.
    EXPECT_GE(h.clock().NowMs() - before, 100u);
    EXPECT_EQ(Calls(h), row.calls);
    if (row.start_result < 0) {
      EXPECT_EQ(h.dialogs.last_text, "Server disconnected.");
      // The refused restart takes the connected bit away too, leaving just the stopped picture.
      // After a switch that worked the mask is the same as before, even though the picture was
      // stopped in between.
      EXPECT_EQ(w.UIState(), ui_state::kImageStopped);
      EXPECT_FALSE(w.IsSending());
      EXPECT_EQ(w.FindById(10034)->m_bVisible, 1) << "presentation panel";
    } else {
      EXPECT_EQ(w.UIState(), kFullScreenPlay);
    }
  }
}

TEST(MainWindowLayerCapture, SetUpSwitchesItOnWhenTheSettingSaysSo) {
  HarnessOptions options;
  // 14 is the length of "CapLayer=false". If the settings text lacked that entry, find would
  // return npos and replace would throw, so the test cannot pass on unchanged settings.
  options.settings.replace(options.settings.find("CapLayer=false"), 14, "CapLayer=true");
  MainWindowHarness h(options);
  // Connected would clear the log and with it the two calls made during set-up, so the window is
  // created directly.
  h.Create();
  EXPECT_EQ(h.log.Count("SetCapLayer 1"), 1);
  EXPECT_EQ(h.log.Count("SetDirectDraw 1"), 1);
}

}  // namespace
}  // namespace main_window_test
