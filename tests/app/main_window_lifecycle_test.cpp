// The main window's life: the ordered set-up and teardown, placement and shape, the private
// messages, the close paths, display changes, the client display size, and the exit's fixes
// (common dialogs cancelled, workers joined before what they use goes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/main_window/main_window_control_ids.h"
#include "desktop/audio_routing.h"
#include "platform/audio/scripted_audio_output_devices.h"
#include "platform/gfx/png.h"
#include "tests/app/connection_fixture.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_test {
namespace {

namespace ui_state = velmora::app::ui_state;
using velmora::app::IDT_RECONNECT;

// The positions of `wanted` in `calls`, in the order they were made (first occurrence each).
std::vector<std::string> InOrderMade(const std::vector<std::string>& calls,
                                     const std::vector<std::string>& wanted) {
  std::vector<std::string> seen;
  for (const std::string& c : calls) {
    if (std::find(wanted.begin(), wanted.end(), c) != wanted.end() &&
        std::find(seen.begin(), seen.end(), c) == seen.end())
      seen.push_back(c);
  }
  return seen;
}

// The set-up's order where a later step depends on an earlier one: the volume is recorded
// before anything else; the SDK object exists before the settings apply to it and before the
// capture layer is switched; the screen saver is saved before the presentation power scheme
// changes it (the exit puts them back the other way round); the volume is set and muted last.
TEST(MainWindowLifecycle, SetUpKeepsItsDependentStepsInOrderAndPlacesTheRoundWindow) {
  HarnessOptions options;
  options.settings =
      "[JXS]\r\nAutoWifi=false\r\nAutoPowerManager=true\r\nCapLayer=true\r\n"
      "SendAudioDisplayOption=1\r\n";
  velmora::testing::FakePowerBackend power = BalancedPowerSchemes();
  KeepAwakeBesidePower keep_awake(power.log);
  MainWindowHarness h(options);
  h.clock().SetAutoAdvance(true);  // the capture-layer switch and the mute runs pause
  h.services.power = &power;
  h.services.keep_awake = &keep_awake;
  auto make_client = h.services.sdk.make;
  h.services.sdk.make = [&] {
    h.log.Add("client made");
    return make_client();
  };
  h.services.open_firewall = [&](const std::string&, const std::string&) {
    h.log.Add("firewall opened");
    return 0;
  };
  CQZinMainDlg& w = h.Create();
  EXPECT_EQ(InOrderMade(h.log.All(),
                        {"spawn VolumeAgent Record", "spawn VolumeAgent Volume", "client made",
                         "firewall opened", "SetCapLayer 1", "spawn VolumeAgent Mute"}),
            (std::vector<std::string>{"spawn VolumeAgent Record", "spawn VolumeAgent Volume",
                                      "client made", "firewall opened", "SetCapLayer 1",
                                      "spawn VolumeAgent Mute"}));
  EXPECT_EQ(InOrderMade(power.log, {"keep-awake switched off", "PowerSetActiveScheme"}),
            (std::vector<std::string>{"keep-awake switched off", "PowerSetActiveScheme"}));
  h.clock().SetAutoAdvance(false);
  // The SDK object reports to the window: an event it hears reaches the window's reaction.
  h.client->OnStopPlayImage(nullptr);
  h.Pump();
  EXPECT_EQ(w.UIState(), ui_state::kConnected | ui_state::kImageStopped);

  EXPECT_EQ(vp::GetWindowText(w.hwnd()), "Velmora3");
  EXPECT_EQ(vp::GetWindowRect(w.hwnd()), vp::Rect::FromXywh(480, 211, 320, 86));
  const auto state = h.backend().State(w.hwnd());
  ASSERT_TRUE(state && state->shape);
  EXPECT_TRUE(state->visible);
  EXPECT_EQ(state->icon_size, (vp::Size{49, 49}));
  // Round corners: the corner pixel is outside, the middle of each edge inside.
  EXPECT_FALSE(state->shape->Contains({0, 0}));
  EXPECT_TRUE(state->shape->Contains({160, 0}));
  EXPECT_TRUE(state->shape->Contains({0, 43}));
  // Compact table A: 42 elements, element i made from record i.
  ASSERT_EQ(w.m_vecChildren.size(), 42u);
  for (size_t i = 0; i < w.m_vecChildren.size(); ++i)
    EXPECT_EQ(w.m_vecChildren[i]->m_nCtrlID, w.layout()[i].m_nCtrlID);
  // The compact interface's volume: the ball 49 points along its bar.
  w.RedrawItems();
  const CQZin* ball = w.FindElement("VIDEOITEM_VOLUME_BALL");
  for (size_t i = 0; i < w.m_vecChildren.size(); ++i) {
    if (w.m_vecChildren[i] == ball) {
      EXPECT_EQ(ball->m_rect.left - w.layout()[i].m_nX, 49);
    }
  }
}

// Only the composition root chooses the system's services: a required one left empty is a wiring
// fault the window, its SDK objects and its receiver connection refuse, never a cue to pick the
// real one themselves.
TEST(MainWindowLifecycle, RequiredServicesLeftEmptyAreRefused) {
  using Services = velmora::app::MainWindowServices;
  const auto window_without = [](std::function<void(Services&)> leave_empty) {
    return [leave_empty] {
      MainWindowHarness h;
      leave_empty(h.services);
      CQZinMainDlg window(h.services);
    };
  };
  const auto sdk_object_without =
      [](std::function<void(velmora::app::SdkClientEnvironment&)> leave_empty) {
        return [leave_empty] {
          velmora::app::SdkClientEnvironment environment = TestClientEnvironment();
          leave_empty(environment);
          velmora::app::CQZJXSClientEx client(std::move(environment));
        };
      };
  struct Row {
    const char* service;
    std::function<void()> make;
  };
  const Row rows[] = {
      {"clock", window_without([](Services& s) { s.clock = nullptr; })},
      {"settings' registry", window_without([](Services& s) { s.settings.registry = nullptr; })},
      {"current folder",
       window_without([](Services& s) { s.settings.current_directory = nullptr; })},
      {"Wi-Fi backend", window_without([](Services& s) { s.wlan = nullptr; })},
      {"Wi-Fi switch's clock", window_without([](Services& s) { s.wifi.clock = nullptr; })},
      {"address watcher", window_without([](Services& s) { s.wifi.make_watcher = nullptr; })},
      {"LAN probe", window_without([](Services& s) { s.wifi.lan_connected = nullptr; })},
      {"dialogs' secret box",
       window_without([](Services& s) { s.wifi.dialogs.secret_box = nullptr; })},
      {"dialogs' Wi-Fi backend",
       window_without([](Services& s) { s.wifi.dialogs.wlan = nullptr; })},
      {"dialogs' registry", window_without([](Services& s) { s.wifi.dialogs.registry = nullptr; })},
      {"dialogs' local data folder",
       window_without([](Services& s) { s.wifi.dialogs.local_app_data.clear(); })},
      {"dialogs' locale", window_without([](Services& s) { s.wifi.dialogs.locale.clear(); })},
      {"dialogs' login name",
       window_without([](Services& s) { s.wifi.dialogs.login_name = nullptr; })},
      {"dialogs' browser launcher",
       window_without([](Services& s) { s.wifi.dialogs.url_launcher = nullptr; })},
      {"dialogs' start folder",
       window_without([](Services& s) { s.wifi.dialogs.start_folder.clear(); })},
      {"SDK objects' maker", window_without([](Services& s) { s.sdk.make = nullptr; })},
      {"MediaInfo library", window_without([](Services& s) { s.media_info = nullptr; })},
      {"version code", window_without([](Services& s) { s.os_version_code = nullptr; })},
      {"program starter", window_without([](Services& s) { s.spawn = nullptr; })},
      {"SDK object's version code",
       sdk_object_without([](auto& environment) { environment.os_version_code = nullptr; })},
      {"remote input's clock",
       sdk_object_without([](auto& environment) { environment.input.clock = nullptr; })},
      {"receiver connection's user name",
       [] {
         MainWindowHarness h;
         connection_test::ScriptedReceiverDialogs dialogs(h.log);
         velmora::app::ReceiverConnectionFlows flows(dialogs, {}, nullptr);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.service);
    EXPECT_THROW(row.make(), std::invalid_argument);
  }
}

TEST(MainWindowLifecycle, AudioSendingSetsTheVolumeAndMutesThisComputer) {
  HarnessOptions options;
  options.settings += "SendAudioDisplayOption=1\r\n";
  MainWindowHarness h(options);
  h.clock().SetAutoAdvance(true);  // the mute runs wait 1000 ms and 300 ms between them
  h.Create();
  EXPECT_EQ(h.log.Count("spawn VolumeAgent Volume"), 2);  // at set-up start and SetVolume
  EXPECT_EQ(h.log.Count("spawn VolumeAgent Mute"), 3);
}

// A launcher whose programs are all absent: it records the attempts and fails them.
class AbsentProgramsLauncher final : public vp::ProgramLauncher {
 public:
  int Launch(const std::string& program, const std::vector<std::string>& args) override {
    std::lock_guard lock(mutex_);
    std::string call = std::filesystem::path(program).filename().string();
    for (const auto& a : args)
      call += " " + a;
    launches_.push_back(call);
    return -ENOENT;
  }
  std::vector<std::string> Launches() {
    std::lock_guard lock(mutex_);
    return launches_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> launches_;
};

// Older systems send the sound through outside programs started on the window's audio thread.
// The thread is held in its pause after the first program until the teardown, which must stop
// and join it before the window goes.
TEST(MainWindowLifecycle, OlderSystemsStartTheAudioProgramsAndTheTeardownJoinsThem) {
  HarnessOptions options;
  options.os_version_code = 14;
  options.settings += "SendAudioDisplayOption=1\r\n";
  MainWindowHarness h(options);
  EmptyRegistry registry;
  vp::ScriptedAudioOutputDevices devices;
  AbsentProgramsLauncher launcher;
  velmora::desktop::AudioRoutingServices audio;
  audio.registry = &registry;
  audio.devices = &devices;
  audio.launcher = &launcher;
  audio.clock = &h.clock();
  audio.program_folder = "/absent";
  audio.program_file_name = "Velmora3";
  h.services.audio = &audio;
  h.ui_sleeps_pass = false;  // the audio thread's pauses never pass by themselves
  CQZinMainDlg& w = h.Create();
  // The mixer folder is missing: the notice is shown and the audio button disabled.
  EXPECT_EQ(h.log.Count("ShowMessage 22 0 "), 1);
  EXPECT_FALSE(MenuHost(w).FindVirtualAudio());
  for (int i = 0; i < 2000 && launcher.Launches().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  h.ui_sleeps_pass = true;  // the raised stop is seen at the end of a pause slice
  h.window.reset();
  // Joined: nothing is launched after the window went.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(launcher.Launches(), std::vector<std::string>{"AudioPick.exe Velmora3"});
}

TEST(MainWindowLifecycle, OlderSystemsRunNoVolumeProgram) {
  HarnessOptions options;
  options.os_version_code = 14;
  MainWindowHarness h(options);
  h.Create();
  EXPECT_EQ(h.log.Count("spawn VolumeAgent Volume"), 0);
}

// The teardown stops and joins the workers before the SDK object they use goes, and puts the
// capture library's display settings back after it.
TEST(MainWindowLifecycle, TeardownJoinsWorkersBeforeTheClientGoes) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  // A reconnection worker is running, waiting.
  vp::SetTimer(w.hwnd(), IDT_RECONNECT, 1000);
  h.Advance(1000);
  for (int i = 0; i < 500 && h.log.Count("AutoReconnect start") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(w.workers().IsRunning("reconnect"));
  h.log.Clear();
  h.window.reset();
  EXPECT_EQ(
      InOrderMade(h.log.All(), {"AutoReconnect end", "client destroyed", "RestoreAllDispSetting"}),
      (std::vector<std::string>{"AutoReconnect end", "client destroyed", "RestoreAllDispSetting"}));
}

TEST(MainWindowLifecycle, PrivateCommands) {
  struct Row {
    vp::WParam w;
    vp::LParam l;
    std::vector<std::string> calls;
    size_t message_boxes;
  };
  const Row rows[] = {
      {10221, 0, {}, 0},
      {50000, 50001, {"ConnectFromServerList"}, 0},
      {50000, 50006, {"OnMenuCommand 2025", "ConnectFromServerList"}, 1},
      {10219, 0, {}, 0},
      {10216, 7, {}, 0},
      {2025, 0, {"OnMenuCommand 2025"}, 0},
      {2050, 0, {"OnMenuCommand 2050"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.w) + "/" + std::to_string(row.l));
    MainWindowHarness h;
    h.message_boxes.AddMessageBoxAnswer(vp::IDOK);
    CQZinMainDlg& w = h.Create();
    vp::SetTimer(w.hwnd(), velmora::app::IDT_WLANJOINUPDATE, 100);
    h.log.Clear();
    vp::PostMessage(w.hwnd(), vp::WM_COMMAND, row.w, row.l);
    h.FinishStartUpSearch();
    std::vector<std::string> calls;
    for (const auto& c : h.log.All()) {
      if (c != "RecordVolume")
        calls.push_back(c);
    }
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(w.IsCommandFileSeen(), row.w == 10221) << "the command file is read on 10221 only";
    ASSERT_EQ(h.message_boxes.asked().size(), row.message_boxes);
    if (row.message_boxes) {
      EXPECT_EQ(h.message_boxes.asked()[0].caption, "");
      EXPECT_NE(h.message_boxes.asked()[0].text.find("Wi"), std::string::npos);
    }
    // The Wi-Fi result ends the Wi-Fi animation.
    if (row.w == 50000) {
      h.log.Clear();
      h.Advance(100);
      EXPECT_EQ(w.Image(10005)->m_nFrame, 0);
    }
  }
}

TEST(MainWindowLifecycle, CloseRequestsRunTheExit) {
  for (const bool system_menu : {false, true}) {
    SCOPED_TRACE(system_menu ? "SC_CLOSE" : "WM_CLOSE");
    MainWindowHarness h;
    CQZinMainDlg& w = h.Create();
    if (system_menu) {
      vp::PostMessage(w.hwnd(), vp::WM_SYSCOMMAND, velmora::app::SC_CLOSE, 0);
    } else {
      vp::WindowSystem::Current()->InjectCloseRequest(w.hwnd());
    }
    EXPECT_EQ(vp::RunModalLoop(w.hwnd()), vp::IDOK);
    EXPECT_EQ(h.log.Count("Logout"), 1);
    EXPECT_EQ(h.log.Count("CancelOpenDialogs"), 1);
    EXPECT_FALSE(h.keep_awake.switched_off);
    EXPECT_EQ(h.keep_awake.restores, 1);
  }
}

TEST(MainWindowLifecycle, ExitEndsAnOpenCommonDialogAsCancelledNeverAsOk) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  // A common dialog runs its own loop when the exit comes; as written, it would take the exit's
  // close command as OK.
  class CommonDialog : public vp::Window {
   public:
    ~CommonDialog() override { Destroy(); }
    vp::LResult WindowProc(uint32_t m, vp::WParam w, vp::LParam l) override {
      if (m == vp::WM_COMMAND && w == velmora::app::IDC_CLOSE_COMMONDLG)
        vp::EndModalLoop(hwnd(), vp::IDOK);
      return DefWindowProc(m, w, l);
    }
  } dialog;
  vp::CreateParams p;
  p.class_name = "#32770";
  p.title = "Kestrane_common";
  p.rect = vp::Rect::FromXywh(10, 10, 100, 50);
  p.owner = w.hwnd();
  p.style = vp::WS_POPUP | vp::WS_VISIBLE;
  ASSERT_TRUE(dialog.Create(p));
  h.dialogs.open_dialogs.push_back(dialog.hwnd());
  vp::PostMessage(w.hwnd(), vp::WM_CLOSE);
  EXPECT_EQ(vp::RunModalLoop(dialog.hwnd()), vp::IDCANCEL);
}

TEST(MainWindowLifecycle, DisplayChangeRestartsARunningImageStream) {
  struct Row {
    const char* name;
    bool ignore;
    int state;
    int start_result;
    std::vector<std::string> calls;
    uint32_t mask;
  };
  const Row rows[] = {
      {"ignored", true, 1, 0, {}, ui_state::kConnected | ui_state::kImageSplit1},
      {"idle", false, 0, 0, {}, ui_state::kConnected | ui_state::kImageSplit1},
      {"media", false, 3, 0, {}, ui_state::kConnected | ui_state::kImageSplit1},
      {"running",
       false,
       1,
       0,
       {"StopPlayImage", "StartPlayImage 3"},
       ui_state::kConnected | ui_state::kImageSplit1},
      {"paused",
       false,
       2,
       0,
       {"StopPlayImage", "StartPlayImage 3", "PausePlayImage"},
       ui_state::kConnected | ui_state::kImageSplit1},
      {"failed", false, 1, -5, {"StopPlayImage", "StartPlayImage 3"}, ui_state::kImageStopped},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h;
    CQZinMainDlg& w = h.Create();
    vp::KillTimer(w.hwnd(), velmora::app::IDT_APSEARCH);
    h.clock().SetAutoAdvance(true);  // the handler settles for 100 ms
    // Split 1 plays on the video panel; the last one started was split 3.
    h.client->play_position = 1;
    w.OnSdkEvent({velmora::app::SdkEventKind::kStartPlayImage});
    ASSERT_EQ(w.UIState(), ui_state::kConnected | ui_state::kImageSplit1);
    Click(w, velmora::app::main_window_ids::kVideoModeButton);
    SearchHost(w).SetImagePlayPosition(3);
    MenuHost(w).IgnoreDisplayChanges(row.ignore);
    h.client->state = row.state;
    h.client->start_result = row.start_result;
    h.log.Clear();
    vp::WindowSystem::Current()->InjectDisplayChange({1024, 768});
    h.Pump();
    EXPECT_EQ(h.log.All(), row.calls);
    EXPECT_EQ(w.UIState(), row.mask);
    EXPECT_EQ(w.IsSending(), row.start_result >= 0);
  }
}

TEST(MainWindowLifecycle, ClientDisplaySize) {
  struct Row {
    const char* name;
    int change_display;
    int receiver_w, receiver_h;
    std::vector<vp::DisplayModeSize> modes;
    int answer;
    const char* sent;  // "" when nothing is sent
    bool asked;
  };
  const std::vector<vp::DisplayModeSize> all = {{1920, 1080}, {1280, 720}, {1024, 768}};
  const Row rows[] = {
      {"ask, confirmed", 2, 1280, 720, all, 1, "SetClientDisplay 1280x720 101", true},
      {"ask, refused", 2, 1280, 720, all, 0, "SetClientDisplay 1920x1080 101", true},
      {"never ask, take it", 0, 1280, 720, all, 0, "SetClientDisplay 1280x720 101", false},
      {"keep the screen", 1, 1280, 720, all, 1, "SetClientDisplay 1920x1080 101", false},
      {"same size", 2, 1920, 1080, all, 1, "SetClientDisplay 1920x1080 101", false},
      {"unknown mode, 1024x768", 0, 1366, 768, all, 0, "SetClientDisplay 1024x768 101", false},
      {"no mode at all", 2, 1366, 768, {{1920, 1080}}, 1, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HarnessOptions options;
    options.screen = {1920, 1080};
    options.settings += "ChangeDisplay=" + std::to_string(row.change_display) + "\r\n";
    options.settings.replace(options.settings.find("CapLayer=false"), 14, "CapLayer=true");
    MainWindowHarness h(options);
    h.display_modes.Set(row.modes);
    CQZinMainDlg& w = h.Create();
    h.client->width = row.receiver_w;
    h.client->height = row.receiver_h;
    h.dialogs.answer = row.answer;
    h.log.Clear();
    w.SetClientDisplay();
    std::vector<std::string> sent, asked;
    for (const auto& c : h.log.All()) {
      if (c.rfind("SetClientDisplay", 0) == 0)
        sent.push_back(c);
      if (c.rfind("ShowMessage", 0) == 0)
        asked.push_back(c);
    }
    EXPECT_EQ(sent, *row.sent ? std::vector<std::string>{row.sent} : std::vector<std::string>{});
    ASSERT_EQ(asked.size(), row.asked ? 1u : 0u);
    if (row.asked) {
      EXPECT_EQ(asked[0], "ShowMessage 9 4 Info");
      EXPECT_NE(h.dialogs.last_text.find("1280 x 720"), std::string::npos);
      EXPECT_FALSE(h.dialogs.last_look.layered);
    }
    if (*row.sent) {
      EXPECT_EQ(h.log.Count("SetAccel 0"), 1);  // CapLayer is on
    }
  }
}

TEST(MainWindowLifecycle, ProjectorOffKeepsTheRestOfTheStateMask) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  w.ApplyPanelMode(velmora::app::kPanelPresentation);
  h.client->m_bPowerOn = 1;
  auto* power = w.Button(10284);
  power->m_nState = SKIN_BUTTON_PRESSED;
  // Connected, full-screen image play, paused, media repeat on.
  SearchHost(w).SetUIStateMask(ui_state::kConnected | ui_state::kImageFullScreen |
                               ui_state::kImagePaused | ui_state::kMediaRepeat);
  w.SendSerialCommand2();
  EXPECT_EQ(h.log.Count("SendUartCommand 2 0"), 1);
  EXPECT_EQ(h.client->m_bPowerOn, 0);
  EXPECT_EQ(power->m_nState, SKIN_BUTTON_NORMAL);
  EXPECT_EQ(power->m_nBitmapID, 5116);
  EXPECT_EQ(w.UIState(), ui_state::kConnected | ui_state::kImageFullScreen |
                             ui_state::kImagePaused | ui_state::kMediaRepeat);
}

TEST(MainWindowLifecycle, SnapshotOfTheStartedWindow) {
  MainWindowHarness h;
  CQZinMainDlg& w = h.Create();
  h.Advance(10);  // the search-and-connect flow shows the searching look
  w.RedrawIfIdle();
  h.Pump();
  const vp::Surface shown = h.backend().Snapshot(w.hwnd());
  ASSERT_EQ(shown.width(), 320);
  EXPECT_EQ(vp::AlphaOf(shown.Pixel(160, 43)), 0xFF);
  std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  EXPECT_TRUE(h.backend().SavePng(w.hwnd(),
                                  std::string(VELMORA_ARTEFACT_DIR) + "/velmora3-main-window.png"));
}

}  // namespace
}  // namespace main_window_test
