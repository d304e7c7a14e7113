// The main window on a headless window system with a manual clock, fake SDK objects, a recording
// login flow and system menu, and fake system services; the settings file is written by each test.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window/CQZinMainDlg.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"
#include "platform/ui/dialog_service.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/wifi/scripted_wlan_backend.h"
#include "skin/CQZButton.h"
#include "skin/CQZImage.h"
#include "tests/desktop/fake_media_info_library.h"
#include "tests/desktop/fake_power_backend.h"
#include "tests/support/fake_address_watcher.h"
#include "tests/support/recording_url_launcher.h"
#include "tests/support/temp_dir.h"

namespace main_window_test {

namespace vp = velmora::platform;
using velmora::app::CQZinMainDlg;

// Records the calls as short texts, shared by the fakes of one test.
class CallLog {
 public:
  void Add(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  std::vector<std::string> All() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int Count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The desktop an SDK object of the tests gets: no input injection, no PC-sound plug-in, the
// real clock (its connections run in real time).
inline velmora::app::SdkClientEnvironment TestClientEnvironment() {
  velmora::app::SdkClientEnvironment environment;
  environment.input.clock = &vp::RealClock::Instance();
  environment.sound_beam_library = "/nonexistent/SoundBeam.so";
  environment.os_version_code = [] { return 17; };
  return environment;
}

// An SDK object whose facade calls are recorded and answered from the fields below.
class FakeClient : public velmora::app::CQZJXSClientEx {
 public:
  explicit FakeClient(CallLog& log)
      : velmora::app::CQZJXSClientEx(TestClientEnvironment()), log_(log) {}
  ~FakeClient() override { log_.Add("client destroyed"); }
  SdkState GetState() override { return state; }
  bool IsBusy() override { return busy; }
  int GetErrorCode() override { return error_code; }
  int GetDeviceResolution(int* w, int* h) override {
    *w = width;
    *h = height;
    return 0;
  }
  int StopPlayImage() override { return log_.Add("StopPlayImage"), 0; }
  int StartPlayImage(PlayPosition p) override {
    log_.Add("StartPlayImage " + std::to_string(p));
    if (during_start)
      during_start();
    return start_result;
  }
  PlayPosition GetPlayPosition() override { return play_position; }
  // The searches find nobody at once: the network is never asked.
  int DeviceDiscover(std::vector<DeviceRecord>* found, const std::atomic<bool>*, bool, uint16_t,
                     uint16_t, int) override {
    found->clear();
    return 0;
  }
  int PausePlayImage() override { return log_.Add("PausePlayImage"), pause_result; }
  int RefreshScreenImage() override { return log_.Add("RefreshScreenImage"), 0; }
  int SetCapLayer(bool on) override { return log_.Add("SetCapLayer " + std::to_string(on)), 0; }
  bool GetVideoFileRepeat() override { return repeat; }
  int PlayVideoFileW(const std::string& path, bool, bool) override {
    log_.Add("PlayVideoFileW " + std::filesystem::path(path).filename().string());
    return media_result;
  }
  int PlayAudioFileW(const std::string& path, bool) override {
    log_.Add("PlayAudioFileW " + std::filesystem::path(path).filename().string());
    return media_result;
  }
  int StopVideoFile() override { return log_.Add("StopVideoFile"), media_result; }
  int PauseResumeVideoFile() override {
    log_.Add("PauseResumeVideoFile");
    if (during_media_pause)
      during_media_pause();
    return media_result;
  }
  int SeekVideoFile(int seconds) override {
    return log_.Add("SeekVideoFile " + std::to_string(seconds)), media_result;
  }
  int SetVolLevel(int level) override {
    return log_.Add("SetVolLevel " + std::to_string(level)), 0;
  }
  int MuteUnmuteVolume() override { return log_.Add("MuteUnmuteVolume"), 0; }
  // A serial command frame, as "SendUartCommand <command> <data bytes> [<first data byte>]".
  int GetValue(const uint8_t name[32], uint8_t[32], int) override {
    const int length = name[6] - 6;
    log_.Add("SendUartCommand " + std::to_string(name[4]) + " " + std::to_string(length) +
             (length > 0 ? " " + std::to_string(name[7]) : ""));
    return 0;
  }
  int SetClientDisplay(int w, int h, bool a, bool b, bool c) override {
    log_.Add("SetClientDisplay " + std::to_string(w) + "x" + std::to_string(h) + " " +
             std::to_string(a) + std::to_string(b) + std::to_string(c));
    return 0;
  }
  int GetMuteState() override { return mute_state; }
  int Logout() override { return log_.Add("Logout"), 0; }
  int GetDeviceStatus(uint8_t status[2]) override {
    status[0] = status[1] = 0;
    return 0;
  }

  SdkState state = SDK_STATE_DISCONNECTED;
  int width = 1280, height = 720;
  int start_result = 0;
  int pause_result = 0;
  int media_result = 0;
  int error_code = 0;
  int mute_state = 1;
  bool repeat = false;
  bool busy = false;
  PlayPosition play_position = PLAY_POSITION_FULL;
  // Run inside StartPlayImage and PauseResumeVideoFile, as messages pumped during the SDK's
  // wait would.
  std::function<void()> during_start;
  std::function<void()> during_media_pause;

 private:
  CallLog& log_;
};

class FakePicker final : public velmora::app::ProfilePicker {
 public:
  FakePicker(CallLog& log, int groups, int modal_answer, velmora::dialogs::ProfileRecord profile)
      : log_(log), groups_(groups), modal_answer_(modal_answer), profile_(std::move(profile)) {}
  int LoadProfileList() override { return log_.Add("LoadProfileList"), groups_; }
  void SelectFirstProfile() override { log_.Add("SelectFirstProfile"); }
  int DoModal() override { return log_.Add("PickerDoModal"), modal_answer_; }
  velmora::dialogs::ProfileRecord GetCurrentProfile() override { return profile_; }

 private:
  CallLog& log_;
  int groups_;
  int modal_answer_;
  velmora::dialogs::ProfileRecord profile_;
};

class FakeDialogs final : public velmora::app::CommonDialogs {
 public:
  explicit FakeDialogs(CallLog& log) : log_(log) {}
  velmora::app::DialogOutcome ShowMessage(int mode, int icon, const std::string& title,
                                          const std::string& text,
                                          const velmora::app::CommonDialogLook& look) override {
    log_.Add("ShowMessage " + std::to_string(mode) + " " + std::to_string(icon) + " " + title);
    last_text = text;
    last_look = look;
    // Runs while the dialog is open, as messages pumped by its modal loop would.
    if (while_open)
      while_open(mode);
    return {modal_result.value_or(answer == 1 ? vp::IDOK : vp::IDCANCEL), answer};
  }
  std::unique_ptr<velmora::app::ProfilePicker> PrepareProfilePicker(
      const velmora::app::ProfilePickerSetup& setup) override {
    log_.Add("PrepareProfilePicker");
    last_picker = setup;
    return std::make_unique<FakePicker>(log_, profile_groups, picker_answer, profile);
  }
  void CancelOpenDialogs() override {
    log_.Add("CancelOpenDialogs");
    // A common dialog that runs its own loop ends as cancelled.
    for (vp::Hwnd h : open_dialogs)
      vp::EndModalLoop(h, vp::IDCANCEL);
  }

  // The dialog's answer, and its modal result when it is not the one a button click gives (Enter
  // in a question answers 1 but leaves with IDCANCEL).
  int answer = 0;
  std::optional<int> modal_result;
  velmora::app::ProfilePickerSetup last_picker;
  std::function<void(int mode)> while_open;
  int profile_groups = 0;
  int picker_answer = vp::IDCANCEL;
  // The profile the picker hands over.
  velmora::dialogs::ProfileRecord profile = [] {
    velmora::dialogs::ProfileRecord r;
    r.ServerIP = "10.1.2.3";
    return r;
  }();
  std::string last_text;
  velmora::app::CommonDialogLook last_look;
  std::vector<vp::Hwnd> open_dialogs;

 private:
  CallLog& log_;
};

// A system menu that records its popup and its commands; a test hands the commands on to the
// real system menu, or to the window's layout-size commands alone.
class RecordingSystemMenu final : public velmora::app::SystemMenuHandler {
 public:
  explicit RecordingSystemMenu(CallLog& log) : log_(log) {}
  void BuildSystemMenu(velmora::app::SystemMenuHost& host) override {
    log_.Add("ShowSystemMenu");
    if (forward_to)
      forward_to->BuildSystemMenu(host);
  }
  void OnMenuCommand(velmora::app::SystemMenuHost& host, int id) override {
    log_.Add("OnMenuCommand " + std::to_string(id));
    if (forward_to)
      forward_to->OnMenuCommand(host, id);
    else if (run_layout_size_commands)
      host.OnLayoutSizeCommand(id);
  }

  velmora::app::SystemMenuHandler* forward_to = nullptr;
  bool run_layout_size_commands = false;

 private:
  CallLog& log_;
};

// The login, search and reconnection, recorded, with the answers a test sets.
class RecordingConnection final : public velmora::app::ReceiverConnection {
 public:
  explicit RecordingConnection(CallLog& log) : log_(log) {}
  void ShowLoginCode(velmora::app::ReceiverSearchHost&) override { log_.Add("ShowLoginCode"); }
  void StartReconnect(velmora::app::ReceiverSearchHost&) override { log_.Add("StartReconnect"); }
  void ResetConnection(velmora::app::ReceiverSearchHost&) override { log_.Add("ResetConnection"); }
  void ShowReconnectDialog(velmora::app::ReceiverSearchHost& host) override {
    log_.Add("ShowReconnectDialog");
    // The host is the window under test.
    if (on_reconnect_dialog)
      on_reconnect_dialog(static_cast<CQZinMainDlg&>(host));
  }
  bool ConnectWithProfile(velmora::app::ReceiverSearchHost&) override {
    log_.Add("ConnectWithProfile");
    return connect_with_profile_results.empty() ? false : Pop(connect_with_profile_results);
  }
  bool LoginWithDialog(velmora::app::ReceiverSearchHost&, const std::string& address) override {
    log_.Add("LoginWithDialog " + address);
    return login_with_dialog;
  }
  void ConnectFromServerList(velmora::app::ReceiverSearchHost& host,
                             std::optional<std::vector<DeviceRecord>> found) override {
    log_.Add("ConnectFromServerList");
    // The search the start-up search made ends here, as the flows end it.
    if (found)
      host.EndSearch();
  }
  std::function<void(velmora::platform::ThreadStop&)> MakeAutoReconnect(
      velmora::app::ReceiverSearchHost&) override {
    if (reconnect_body)
      return reconnect_body;
    return [this](velmora::platform::ThreadStop& stop) {
      log_.Add("AutoReconnect start");
      // A reconnection that waits until it is told to stop.
      while (stop.WaitFor(velmora::platform::Clock::Duration(60'000))) {
      }
      log_.Add("AutoReconnect end");
    };
  }
  void HideLoginCodeOsd(velmora::app::ReceiverSearchHost&) override {
    log_.Add("HideLoginCodeOsd");
  }
  void ShowLoginFailure(velmora::app::ReceiverSearchHost&) override {
    log_.Add("ShowLoginFailure");
  }
  void ApplyLoginQuality(velmora::app::ReceiverSearchHost&) override {
    log_.Add("ApplyLoginQuality");
  }
  void VirtualScreenStep(velmora::app::ReceiverSearchHost&) override {
    log_.Add("VirtualScreenStep");
  }

  std::function<void(CQZinMainDlg&)> on_reconnect_dialog;
  // The reconnection worker's body in place of the one that waits for its stop.
  std::function<void(velmora::platform::ThreadStop&)> reconnect_body;
  std::vector<bool> connect_with_profile_results;
  bool login_with_dialog = false;

 private:
  static bool Pop(std::vector<bool>& v) {
    const bool r = v.front();
    v.erase(v.begin());
    return r;
  }
  CallLog& log_;
};

// Answers the Wi-Fi switch's dialogs on its worker: the access-point list with a network or
// without a row (or skipped), the key dialog with a typed key (or cancelled).
class AccessPointAnswers final : public velmora::dialogs::CommonDlgNestedRunner {
 public:
  explicit AccessPointAnswers(CallLog& log) : log_(log) {}
  velmora::dialogs::CommonDlgOutcome Run(velmora::dialogs::CQZCommonDlg&,
                                         const velmora::dialogs::CommonDlgSetup& setup) override {
    log_.Add("AccessPointDialog " + std::to_string(setup.mode));
    velmora::dialogs::CommonDlgOutcome outcome;
    if (setup.mode != velmora::dialogs::common_dlg_mode::kAccessPoints) {
      outcome.result = typed_key.empty() ? vp::IDCANCEL : vp::IDOK;
      outcome.key = typed_key;
      return outcome;
    }
    outcome.result = chooser_result;
    outcome.selected = -1;
    const auto& aps = std::get<velmora::dialogs::AccessPointListSetup>(setup.page).access_points;
    for (size_t i = 0; i < aps.size(); ++i) {
      if (aps[i].ssid == choose) {
        outcome.selected = static_cast<int>(i);
        outcome.access_point = aps[i];
      }
    }
    return outcome;
  }

  int chooser_result = vp::IDCANCEL;
  std::string choose;
  std::string typed_key;

 private:
  CallLog& log_;
};

// A registry that holds nothing: the data folder is the current directory.
class EmptyRegistry final : public vp::Registry {
 public:
  vp::RegistryStatus OpenKey(std::string_view) const override {
    return vp::RegistryStatus::kNotFound;
  }
  vp::RegistryStatus CreateKey(std::string_view) override { return vp::RegistryStatus::kIoError; }
  vp::RegistryStatus QueryString(std::string_view, std::string_view, size_t,
                                 std::string*) const override {
    return vp::RegistryStatus::kNotFound;
  }
  vp::RegistryStatus SetString(std::string_view, std::string_view, std::string_view) override {
    return vp::RegistryStatus::kIoError;
  }
};

struct HarnessOptions {
  vp::Size screen{1280, 720};
  // A display backend in place of the headless one (the X11 tests).
  std::function<std::unique_ptr<vp::Backend>()> backend;
  bool real_clock = false;
  // CapLayer is off so the set-up takes no pause of its own (tests switch it on to see it).
  std::string settings = "[JXS]\r\nAutoWifi=false\r\nAutoPowerManager=false\r\nCapLayer=false\r\n";
  int os_version_code = 17;
  // The window's SDK objects, in place of the recording fakes.
  std::function<std::unique_ptr<velmora::app::CQZJXSClientEx>()> make_client;
};

// Power schemes named by GUID with Balanced active, as the presentation scheme finds them.
inline velmora::testing::FakePowerBackend BalancedPowerSchemes() {
  velmora::testing::FakePowerBackend power;
  power.guid_schemes = {{vp::kBalancedScheme, "Balanced"},
                        {vp::kHighPerformanceScheme, "High performance"}};
  power.active_guid = vp::kBalancedScheme;
  return power;
}

// Puts what the keep-awake settings are asked for beside the power scheme's calls.
class KeepAwakeBesidePower final : public vp::PresentationKeepAwake {
 public:
  explicit KeepAwakeBesidePower(std::vector<std::string>& log) : log_(log) {}
  void SaveAndSwitchOff() override { log_.push_back("keep-awake switched off"); }
  void Restore() override { log_.push_back("keep-awake restored"); }
  void KeepSystemAwake() override {}

 private:
  std::vector<std::string>& log_;
};

// The large interface (UISIZE=1) with the harness's other settings.
inline HarnessOptions LargeLayout() {
  HarnessOptions o;
  o.settings += "UISIZE=1\r\n";
  return o;
}

// The window as its flows see it: tests drive and read its state through the same operations.
inline velmora::app::ReceiverSearchHost& SearchHost(CQZinMainDlg& w) {
  return w;
}
inline velmora::app::SystemMenuHost& MenuHost(CQZinMainDlg& w) {
  return w;
}
// The window's SDK object, as its flows reach it.
inline velmora::app::CQZJXSClientEx& ClientOf(CQZinMainDlg& w) {
  return *SearchHost(w).Client();
}
// No search is left marked as running: a new one can begin.
inline void ExpectNoSearchRunning(CQZinMainDlg& w) {
  EXPECT_TRUE(SearchHost(w).BeginSearch()) << "a search is still marked as running";
  SearchHost(w).EndSearch();
}

// A click on the window's element with that control id, as the skin reports it.
inline void Click(CQZinMainDlg& w, int id) {
  w.DoEvent(DOEVENT_CLICK, w.FindById(id));
}

class MainWindowHarness {
 public:
  explicit MainWindowHarness(HarnessOptions options = {}) : options_(options) {
    vp::Clock& clock = options.real_clock ? static_cast<vp::Clock&>(vp::RealClock::Instance())
                                          : static_cast<vp::Clock&>(clock_);
    if (options.backend) {
      system_ = std::make_unique<vp::WindowSystem>(options.backend(), clock);
    } else {
      auto backend = std::make_unique<vp::HeadlessBackend>(options.screen);
      backend_ = backend.get();
      system_ = std::make_unique<vp::WindowSystem>(std::move(backend), clock_);
    }
    system_->SetDialogService(&message_boxes);
    std::filesystem::create_directories(cwd());
    std::ofstream(cwd() + "/jxs.ini") << options.settings;

    services.clock = &clock;
    services.settings.registry = &registry_;
    services.settings.local_app_data = (dir_.path() / "share").string();
    services.settings.current_directory = [c = cwd()] { return c; };
    services.settings.app_folder = cwd();
    services.keep_awake = &keep_awake;
    services.display_modes = &display_modes;
    services.spawn = [this](const std::string& path, const std::vector<std::string>& args) {
      std::string call = "spawn " + std::filesystem::path(path).filename().string();
      for (const auto& a : args)
        call += " " + a;
      log.Add(call);
      return 0;
    };
    services.set_accel = [this](int level) { log.Add("SetAccel " + std::to_string(level)); };
    services.set_direct_draw = [this](bool on) { log.Add("SetDirectDraw " + std::to_string(on)); };
    services.restore_display_settings = [this] { log.Add("RestoreAllDispSetting"); };
    services.os_version_code = [this] { return options_.os_version_code; };
    services.font_installed = [](const std::string&) { return true; };
    services.media_info = [this] { return media_info; };
    services.sdk.make = [this] {
      auto c = std::make_unique<FakeClient>(log);
      client = c.get();
      return c;
    };
    if (options.make_client)
      services.sdk.make = options.make_client;
    services.dialogs = &dialogs;
    services.connection = &connection;
    services.system_menu = &system_menu;
    // Wi-Fi: the scripted library, the dialogs answered, an address that comes at once, and
    // worker pauses that pass without waiting.
    wlan->SetListHook([this] { log.Add("ListAP"); });
    services.wlan = wlan;
    services.wifi.dialogs.nested = &access_points;
    services.wifi.dialogs.registry = &registry_;
    services.wifi.dialogs.local_app_data = services.settings.local_app_data;
    services.wifi.dialogs.locale = "C";
    services.wifi.dialogs.login_name = [] { return std::string("presenter"); };
    services.wifi.dialogs.url_launcher = &browser_;
    services.wifi.dialogs.start_folder = cwd();
    services.wifi.dialogs.secret_box = &box_;
    services.wifi.dialogs.wlan = wlan;
    services.wifi.clock = &wifi_clock_;
    services.wifi.make_watcher = [] {
      return std::make_unique<velmora::testing::FakeAddressWatcher>(0, true);
    };
    services.wifi.lan_connected = [] { return true; };
    services.program_files_folder = (dir_.path() / "programs").string();
    // The UI thread's own short pauses (the capture-layer switch, a display change) pass in
    // virtual time: whenever the UI thread sleeps on the manual clock, it is moved on. Workers'
    // waits on it pass only when a test moves it.
    if (!options.real_clock)
      waker_ = std::thread([this] { WakeSleepers(); });
  }
  ~MainWindowHarness() {
    window.reset();
    system_.reset();
    stop_waker_.store(true);
    if (waker_.joinable())
      waker_.join();
  }

  CQZinMainDlg& Create() {
    window = std::make_unique<CQZinMainDlg>(services);
    EXPECT_TRUE(window->CreateMainWindow());
    Pump();
    return *window;
  }
  void Pump() { vp::PumpWaitingMessages(vp::PumpFilter::kAll); }
  void Advance(int ms) {
    clock_.Advance(std::chrono::milliseconds(ms));
    Pump();
  }
  // Runs the window until its start-up search has ended: its steps wait for workers (the Wi-Fi
  // switch, the discovery) on their own threads, and their messages come when those end.
  void FinishStartUpSearch() {
    Pump();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (window->IsStartupSearchRunning() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Pump();
    }
    EXPECT_FALSE(window->IsStartupSearchRunning()) << "the start-up search did not end";
  }
  std::string cwd() const { return (dir_.path() / "cwd").string(); }
  // The data folder's jxs.ini as the window reads it.
  std::string Setting(const std::string& key) { return window->ReadJxsIniText(key); }
  vp::HeadlessBackend& backend() { return *backend_; }
  vp::ManualClock& clock() { return clock_; }

  CallLog log;
  FakeDialogs dialogs{log};
  RecordingConnection connection{log};
  RecordingSystemMenu system_menu{log};
  vp::FakePresentationKeepAwake keep_awake;
  vp::FixedDisplayModeList display_modes{{{1920, 1080}, {1280, 720}, {1024, 768}}};
  vp::ScriptedDialogService message_boxes;
  std::shared_ptr<vp::ScriptedWlanBackend> wlan = std::make_shared<vp::ScriptedWlanBackend>();
  AccessPointAnswers access_points{log};
  // What a chosen video is probed with: a MediaInfo that knows no field.
  std::shared_ptr<velmora::testing::FakeMediaInfoLibrary> media_info =
      std::make_shared<velmora::testing::FakeMediaInfoLibrary>();
  velmora::app::MainWindowServices services;
  FakeClient* client = nullptr;
  std::unique_ptr<CQZinMainDlg> window;

 private:
  HarnessOptions options_;
  velmora::testing::TempDir dir_;
  vp::SecretBox box_{(dir_.path() / "keys" / "k").string()};
  EmptyRegistry registry_;
  velmora::testing::RecordingUrlLauncher browser_;
  vp::ManualClock clock_;
  vp::ManualClock wifi_clock_{/*auto_advance=*/true};
  vp::HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<vp::WindowSystem> system_;
  std::atomic<bool> stop_waker_{false};
  // The thread that made the harness runs the window; workers' waits are moved by the tests.
  const std::thread::id ui_thread_ = std::this_thread::get_id();
  std::thread waker_;

  void WakeSleepers() {
    while (!stop_waker_.load()) {
      if (clock_.IsSleeping(ui_thread_) && ui_sleeps_pass.load())
        clock_.Advance(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 public:
  // False while a test itself moves the clock for a sleeping thread.
  std::atomic<bool> ui_sleeps_pass{true};
};

// The presenter opens a media file and the receiver plays it: a video the probe gives `seconds`
// of play time, or with 0 a song (its duration unknown). Nothing is recorded afterwards.
inline void PlayMedia(MainWindowHarness& h, CQZinMainDlg& w, int seconds) {
  using Kind = velmora::desktop::MediaStreamKind;
  h.media_info->Set(Kind::kVideo, "Codec", "avc1");
  h.media_info->Set(Kind::kGeneral, "Audio_Codec_List", "AAC LC");
  h.media_info->Set(Kind::kGeneral, "PlayTime", std::to_string(seconds * 1000));
  const std::string path = h.cwd() + (seconds > 0 ? "/clip.mp4" : "/song.mp3");
  std::ofstream(path) << "media";
  h.message_boxes.AddFileChoice(path);
  Click(w, 10044);  // open file
  EXPECT_EQ(w.UIState(),
            velmora::app::ui_state::kConnected | velmora::app::ui_state::kMediaPlaying);
  h.client->state = SDK_STATE_MEDIA;
  h.log.Clear();
}

}  // namespace main_window_test
