// The Wi-Fi switch before a receiver search and the way back at exit, against the scripted Wi-Fi
// backend, with the access-point dialogs answered by the test (or shown headless on the worker's
// thread), a fake address watcher and virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "app/wifi_connection/wifi_connection.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"
#include "platform/ui/messages.h"
#include "platform/wifi/scripted_wlan_backend.h"
#include "tests/support/fake_address_watcher.h"
#include "tests/support/recording_url_launcher.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

using velmora::dialogs::AccessPointKeySetup;
using velmora::dialogs::AccessPointListSetup;
using velmora::dialogs::CommonDlgNestedRunner;
using velmora::dialogs::CommonDlgOutcome;
using velmora::dialogs::CommonDlgSetup;
using velmora::dialogs::CQZCommonDlg;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace {

namespace vp = velmora::platform;
namespace app = velmora::app;
using namespace std::chrono_literals;

// Polls in real time, unlike the virtual clocks the tests hand to the code. After 10 seconds it
// gives up without reporting anything, so a broken condition shows up in the expectations that
// follow instead of hanging the run.
template <typename Condition>
void WaitUntil(Condition condition) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!condition() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(1ms);
}

// The settings are read and written by the test and by the connection's worker thread, so the
// accessors take the mutex.
class FakeOwner : public app::WifiConnectionOwner {
 public:
  vp::Hwnd MainWindow() override { return main_window; }
  std::string ReadJxsIniText(const std::string& key) override {
    std::lock_guard lock(mutex);
    // A key that was never written reads as "", the same as one written empty; a test that must
    // tell them apart looks at the write log.
    const auto found = settings.find(key);
    return found == settings.end() ? "" : found->second;
  }
  void WriteJxsIniValue(const std::string& key, const std::string& value) override {
    std::lock_guard lock(mutex);
    // The map keeps the last value of a key, while the log keeps every write in order, repeated
    // ones included.
    settings[key] = value;
    writes.push_back(key + "=" + value);
  }
  std::vector<std::string> Writes() {
    std::lock_guard lock(mutex);
    return writes;
  }

  vp::Hwnd main_window;
  std::mutex mutex;
  std::map<std::string, std::string> settings;
  std::vector<std::string> writes;
};

// The page setup of family T the opener gave, or T's defaults.
template <typename T>
T PageSetupOf(const CommonDlgSetup& setup) {
  // The page holds one family at a time and get_if gives null for another, so Run can ask for both
  // families whatever the mode.
  const T* given = std::get_if<T>(&setup.page);
  return given ? *given : T{};
}

// Answers the access-point dialogs: the chooser with a network (or none), the key dialog with a
// typed key (or a cancel).
class ScriptedApDialogs : public CommonDlgNestedRunner {
 public:
  struct Seen {
    int mode;
    std::vector<std::string> listed;
    std::string ap_name;
    int security;
    std::string key;
  };
  CommonDlgOutcome Run(CQZCommonDlg&, const CommonDlgSetup& setup) override {
    const auto list = PageSetupOf<AccessPointListSetup>(setup);
    const auto key = PageSetupOf<AccessPointKeySetup>(setup);
    Seen seen{setup.mode, {}, key.ap_name, key.security, key.key};
    for (const auto& ap : list.access_points)
      seen.listed.push_back(ap.ssid);
    // Recorded before the answer is worked out, so a cancelled dialog counts as seen too.
    seen_.push_back(seen);
    CommonDlgOutcome outcome;
    if (setup.mode == common_dlg_mode::kAccessPoints) {
      outcome.result = chooser_result;
      // Stays -1 when choose is empty or names a network that is not listed. The result is still
      // chooser_result, which is how a test confirms the chooser without a row.
      outcome.selected = -1;
      for (size_t i = 0; i < list.access_points.size(); ++i) {
        if (choose && list.access_points[i].ssid == *choose) {
          // The index counts rows in the order the dialog received them, not the order given to
          // SetNetworks.
          outcome.selected = static_cast<int>(i);
          outcome.access_point = list.access_points[i];
        }
      }
      return outcome;
    }
    // A mode other than the chooser's is answered as the key dialog.
    outcome.result = typed_key ? vp::IDOK : vp::IDCANCEL;
    outcome.key = typed_key.value_or("");
    return outcome;
  }

  int chooser_result = vp::IDOK;
  std::optional<std::string> choose;
  // No value cancels the key dialog; an empty string would confirm it with an empty key.
  std::optional<std::string> typed_key;
  std::vector<Seen> seen_;
};

vp::ScriptedWlanBackend::Network Net(const char* ssid, int quality, int secured,
                                     int auth = vp::kWlanAuthOpen, const char* stored_key = "") {
  vp::ScriptedWlanBackend::Network n;
  // Each network sits on the adapter "wlan0", the name the tests later expect in oldAPName and in
  // the logged calls.
  n.info = {ssid, "wlan0", quality, secured};
  n.auth = auth;
  n.stored_key = stored_key;
  return n;
}

class WifiConnectionTest : public ::testing::Test {
 protected:
  WifiConnectionTest() {
    EXPECT_TRUE(main_.Create(vp::testing::TopLevel(vp::Rect::FromXywh(0, 0, 100, 100))));
    owner_.main_window = main_.hwnd();
    // One network for each path: Home is in use, Room is secured with a stored key, Guest is open,
    // and Fresh is secured with no stored key.
    wlan_->SetNetworks({Net("Home", 40, 1, vp::kWlanAuthRsnaPsk, "home-key"),
                        Net("Room", 70, 1, vp::kWlanAuthWpaPsk, "room-key"), Net("Guest", 90, 0),
                        Net("Fresh", 20, 1, vp::kWlanAuthRsnaPsk)});
    // With Home in use, joining one of the others is a real switch, and Home is the network to
    // return to.
    wlan_->SetCurrentNetwork("Home");
    services_.dialogs.nested = &dialogs_;
    services_.dialogs.registry = &registry_;
    services_.dialogs.secret_box = &box_;
    services_.dialogs.wlan = wlan_;
    services_.dialogs.local_app_data = (dir_.path() / "local").string();
    services_.dialogs.locale = "C";
    services_.dialogs.login_name = [] { return std::string("presenter"); };
    services_.dialogs.url_launcher = &browser_;
    services_.dialogs.start_folder = dir_.path().string();
    // This clock advances itself, so the worker's pauses take no real time yet can still be
    // measured by TimedConnect.
    services_.clock = &worker_clock_;
    // The lambda reads the members when it is called, so a test can change the watcher's behaviour
    // after the services are set up.
    services_.make_watcher = [this] {
      return std::make_unique<velmora::testing::FakeAddressWatcher>(
          watcher_start_, address_changes_, &watcher_starts_);
    };
    services_.lan_connected = [this] {
      ++probes_;
      // True from the chosen probe on: with lan_after_probes_ at 3, the first two probes say no
      // and the third says yes.
      return probes_ >= lan_after_probes_;
    };
  }

  // A test that replaces something in services_ does so before calling this.
  std::unique_ptr<app::WifiConnection> Make() {
    return std::make_unique<app::WifiConnection>(owner_, &library_, services_);
  }
  // The backend's log covers the whole test, so a loop over several cases has to compare with the
  // count before its case.
  int Joins() const {
    const auto calls = wlan_->Calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
      return c.starts_with("WlanJoin");
    }));
  }
  // Virtual milliseconds one connect took on the worker's clock.
  long long TimedConnect(app::WifiConnection& wifi, const app::ApConnectRequest& request,
                         int* result) {
    const auto start = worker_clock_.Now();
    *result = wifi.ConnectAccessPoint(request);
    return (worker_clock_.Now() - start).count();
  }

  vp::testing::HeadlessUi ui_;
  vp::testing::RecordingWindow main_;
  velmora::testing::TempDir dir_;
  vp::FileRegistry registry_{(dir_.path() / "registry").string()};
  vp::SecretBox box_{(dir_.path() / "keys" / "k").string()};
  velmora::testing::RecordingUrlLauncher browser_;
  std::shared_ptr<vp::ScriptedWlanBackend> wlan_ = std::make_shared<vp::ScriptedWlanBackend>();
  // Built from wlan_, which therefore has to be declared before it.
  vp::CWlanJoin library_{wlan_};
  vp::ManualClock worker_clock_{/*auto_advance=*/true};
  FakeOwner owner_;
  ScriptedApDialogs dialogs_;
  app::WifiConnectionServices services_;
  // 0 lets the watcher start; a negative errno such as -EACCES makes the start fail.
  int watcher_start_ = 0;
  bool address_changes_ = true;
  std::atomic<int> watcher_starts_{0};
  std::atomic<int> probes_{0};
  int lan_after_probes_ = 1;
};

TEST_F(WifiConnectionTest, ServiceStatesAndAnEmptyListEndBeforeAnyChoice) {
  const struct {
    int status;
    int windows_setting;
    bool networks;
    int result;
  } cases[] = {
      {-1, 1, true, app::kApConnectNotManaged},
      {0, 0, true, app::kApConnectNotManaged},
      {0, -2, true, app::kApConnectDone},
      {0, 1, false, app::kApConnectDone},
  };
  // The first two cases end as not managed, through a bad status or a setting of 0. The last two
  // end as done, through a setting of -2 or an empty list.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.windows_setting));
    wlan_->SetServiceStatus(c.status, c.windows_setting);
    // The emptied list stays for later iterations, so the case without networks has to come last.
    if (!c.networks)
      wlan_->SetNetworks({});
    auto wifi = Make();
    EXPECT_EQ(wifi->ConnectAccessPoint({}), c.result);
    // Ending early means no dialog, no join and no setting touched, so there is no way back to
    // restore either.
    EXPECT_TRUE(dialogs_.seen_.empty());
    EXPECT_EQ(Joins(), 0);
    EXPECT_TRUE(owner_.Writes().empty());
  }
  // Without a Wi-Fi library there is nothing to do at all.
  app::WifiConnection none(owner_, nullptr, services_);
  EXPECT_EQ(none.ConnectAccessPoint({}), 0);
}

TEST_F(WifiConnectionTest, AProfileJoinsItsNetworkOnlyWhenListedExactly) {
  // The names differ only in case. The unlisted one runs first because Joins() adds up over both
  // rounds: 0 after "room", 1 after "Room".
  for (const char* ssid : {"room", "Room"}) {
    SCOPED_TRACE(ssid);
    auto wifi = Make();
    app::ApConnectRequest request;
    request.use_profile = true;
    request.profile_ssid = ssid;
    request.profile_key = "profile-key";
    // A profile whose network is not listed still ends as done; only the missing join tells the
    // two rounds apart.
    EXPECT_EQ(wifi->ConnectAccessPoint(request), app::kApConnectDone);
    EXPECT_TRUE(dialogs_.seen_.empty());
    const bool listed = std::string(ssid) == "Room";
    EXPECT_EQ(Joins(), listed ? 1 : 0);
    // The profile's key is used although Room has the stored key "room-key"; the authentication
    // comes from the listed network.
    EXPECT_EQ(wifi->last_connection().key, listed ? "profile-key" : "");
    EXPECT_EQ(wifi->last_connection().auth, listed ? vp::kWlanAuthWpaPsk : 0);
  }
}

TEST_F(WifiConnectionTest, TheChooserAndKeyDialogDecideTheNetworkAndKey) {
  const struct {
    const char* name;
    int chooser_result;
    std::optional<std::string> choose;
    std::optional<std::string> typed;
    int result;
    std::optional<std::string> joined_key;  // nullopt: no connect call
    int key_dialog_security;                // 0: no key dialog
    std::string key_dialog_start;
  } cases[] = {
      {"skip", vp::IDCANCEL, "Room", {}, app::kApConnectDone, {}, 0, ""},
      {"confirmed without a row", vp::IDOK, {}, {}, app::kApConnectNoSelection, {}, 0, ""},
      {"the network in use", vp::IDOK, "Home", {}, app::kApConnectDone, {}, 0, ""},
      {"key cancelled", vp::IDOK, "Room", {}, app::kApConnectKeyCancelled, {}, 2, "0000000000"},
      {"placeholder kept", vp::IDOK, "Room", "0000000000", app::kApConnectDone, "room-key", 2,
       "0000000000"},
      {"placeholder extended", vp::IDOK, "Room", "00000000001", app::kApConnectDone, "00000000001",
       2, "0000000000"},
      // Without a stored key there is no placeholder: those digits are the user's key.
      {"no stored key", vp::IDOK, "Fresh", "0000000000", app::kApConnectDone, "0000000000", 3, ""},
      {"open network", vp::IDOK, "Guest", {}, app::kApConnectDone, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also empties seen_, so the dialog count below belongs to this case alone.
    dialogs_ = {};
    dialogs_.chooser_result = c.chooser_result;
    dialogs_.choose = c.choose;
    dialogs_.typed_key = c.typed;
    const int joins_before = Joins();
    // Otherwise the SelectAPName of an earlier case would still be there when a case without a
    // join expects "".
    owner_.settings.clear();
    auto wifi = Make();
    EXPECT_EQ(wifi->ConnectAccessPoint({}), c.result);
    EXPECT_EQ(Joins() - joins_before, c.joined_key ? 1 : 0);
    // For Room the dialog opens with ten zeros in place of the stored key. Confirmed unchanged,
    // they give "room-key"; with a 1 added, the eleven digits are taken as typed.
    EXPECT_EQ(wifi->last_connection().key, c.joined_key.value_or(""));
    // An assertion, because the lines below index the second entry. The chooser comes first, and
    // the key dialog follows only for a secured network that is not in use.
    ASSERT_EQ(dialogs_.seen_.size(), c.key_dialog_security ? 2u : 1u);
    if (c.key_dialog_security) {
      EXPECT_EQ(dialogs_.seen_[1].ap_name, *c.choose);
      EXPECT_EQ(dialogs_.seen_[1].security, c.key_dialog_security);
      EXPECT_EQ(dialogs_.seen_[1].key, c.key_dialog_start);
    }
    // The chosen network is recorded only when a join was made, not when the chooser or the key
    // dialog was cancelled.
    EXPECT_EQ(owner_.ReadJxsIniText("SelectAPName"), c.joined_key ? *c.choose : "");
    // A case that joined has left Home, and the next case counts on starting there.
    wlan_->SetCurrentNetwork("Home");
  }
  // The empty confirmation is handed back, not posted: the caller goes on to one search.
  EXPECT_TRUE(main_.Of({vp::WM_COMMAND}).empty());
}

TEST_F(WifiConnectionTest, TheChooserListsByStrengthKeepingTheOrderOfEqualOnes) {
  wlan_->SetNetworks({Net("A", 5, 0), Net("B", 5, 0), Net("C", 7, 0)});
  // Cancelling is enough here, since only the list handed to the chooser matters.
  dialogs_.chooser_result = vp::IDCANCEL;
  auto wifi = Make();
  wifi->ConnectAccessPoint({});
  ASSERT_EQ(dialogs_.seen_.size(), 1u);
  // C leads with 7. A and B tie at 5 and are expected as B, then A, the reverse of the order given
  // to SetNetworks.
  EXPECT_EQ(dialogs_.seen_[0].listed, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(WifiConnectionTest, JoinResultsPausesAndTheAddressWait) {
  const struct {
    const char* name;
    int os_version_code;
    int join;
    int watcher_start;
    bool changes;
    int lan_after;
    int result;
    long long virtual_ms;
    int probes;
  } cases[] = {
      {"done at once", 16, 0, 0, true, 1, app::kApConnectDone, 0, 0},
      {"done at once, Windows 7", 17, 0, 0, true, 1, app::kApConnectDone, 15000, 0},
      {"failed", 16, -3, 0, true, 1, app::kApConnectJoinFailed, 0, 0},
      {"address came", 16, 1, 0, true, 1, app::kApConnectDone, 0, 1},
      {"address came late", 16, 1, 0, true, 3, app::kApConnectDone, 2000, 3},
      {"no address", 17, 1, 0, false, 100, app::kApConnectDone, 15000 + 13000 + 11 * 1000, 11},
      {"no watcher", 16, 1, -EACCES, true, 1, app::kApConnectDone, 0, 0},
  };
  dialogs_.choose = "Guest";
  // A join result of 0 is done, -3 is a failure and 1 leads to the wait for an address. Version
  // code 17 adds a pause of 15000 ms that 16 does not have. An address on the third probe costs
  // two pauses of 1000 ms, so 2000. With none at all, 15000 + 13000 + 11 * 1000 = 39000 ms pass
  // over 11 probes, and the result is still done. A watcher that fails to start skips the probes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Guest was joined by the case before; without this it would already be the network in use and
    // nothing would be joined.
    wlan_->SetCurrentNetwork("Home");
    wlan_->ScriptJoinResults({c.join});
    watcher_start_ = c.watcher_start;
    address_changes_ = c.changes;
    lan_after_probes_ = c.lan_after;
    probes_ = 0;
    auto wifi = Make();
    app::ApConnectRequest request;
    request.os_version_code = c.os_version_code;
    int result = 0;
    EXPECT_EQ(TimedConnect(*wifi, request, &result), c.virtual_ms);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(probes_, c.probes);
  }
}

TEST_F(WifiConnectionTest, TheWayBackIsTheFirstSwitchOfARunAndIsRestoredOnce) {
  auto wifi = Make();
  // Clears what an earlier run left in the settings. The order of the five writes is checked as
  // well as their values.
  wifi->ResetWifiRestoreKeys();
  EXPECT_EQ(owner_.Writes(), (std::vector<std::string>{"SelectAPName=", "isQZZCFlag=0",
                                                       "oldAPName=", "oldNTName=", "isRestore=0"}));
  // With isRestore at 0 there is nothing to go back to.
  EXPECT_FALSE(wifi->RestoreWifiConnection());

  // Two switches in one run, Home to Guest and Guest to Room. The way back must stay Home, while
  // SelectAPName follows the latest choice.
  dialogs_.choose = "Guest";
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  dialogs_.choose = "Room";
  dialogs_.typed_key = "0000000000";
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  // Despite its name, this key holds the adapter; the network is in oldNTName.
  EXPECT_EQ(owner_.ReadJxsIniText("oldAPName"), "wlan0");
  EXPECT_EQ(owner_.ReadJxsIniText("oldNTName"), "Home");
  EXPECT_EQ(owner_.ReadJxsIniText("SelectAPName"), "Room");
  EXPECT_EQ(owner_.ReadJxsIniText("isRestore"), "1");
  // A lost connection joins the last network again without asking.
  dialogs_ = {};
  app::ApConnectRequest lost;
  lost.connection_lost = true;
  // The network in use has to differ from Room, or there would be nothing to join again.
  wlan_->SetCurrentNetwork("Elsewhere");
  EXPECT_EQ(wifi->ConnectAccessPoint(lost), app::kApConnectDone);
  EXPECT_TRUE(dialogs_.seen_.empty());
  EXPECT_EQ(wlan_->Calls().back(), "WlanJoin wlan0 Room xxxx 4");

  EXPECT_TRUE(wifi->RestoreWifiConnection());
  const auto calls = wlan_->Calls();
  // The restore asks for Home's stored key first and then joins with it, so these are the last two
  // calls, in that order.
  EXPECT_EQ(calls[calls.size() - 2], "GetWEPKey wlan0 Home");
  EXPECT_EQ(calls.back(), "WlanJoin wlan0 Home xxxx 0");
  // Clearing this mark is what makes the second restore below return false.
  EXPECT_EQ(owner_.ReadJxsIniText("isRestore"), "0");
  EXPECT_FALSE(wifi->RestoreWifiConnection());
}

TEST_F(WifiConnectionTest, AConnectCallOutlastingTheBoundedStopIsUndoneAtTheEnd) {
  // The connect call hangs past the exit's bounded stop, and ends only while the end of the
  // program waits for it.
  std::atomic<bool> joining{false}, release{false};
  // Holds the worker inside its join until release is set.
  wlan_->SetJoinHook([&] {
    joining = true;
    WaitUntil([&] { return release.load(); });
  });
  dialogs_.choose = "Guest";
  auto wifi = Make();
  // Starts with the value the test does not expect, so a posted task that never ran fails the
  // check below.
  bool stopped = true;
  // The task runs while ConnectAccessPoint waits on this thread with its messages still being
  // handled. It stops only once the join has begun, as an earlier stop would leave no switch to
  // undo.
  vp::PostTask(main_.hwnd(), [&] {
    WaitUntil([&] { return joining.load(); });
    // The stop's bound runs on the window system's clock, while the window keeps running.
    ui_.clock().SetAutoAdvance(true);
    stopped = wifi->Stop(vp::Clock::Duration(10));
    ui_.clock().SetAutoAdvance(false);
  });
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  EXPECT_FALSE(stopped);
  // The way back is on record before the end waits for the worker.
  std::atomic<bool> recorded_first{false};
  std::thread connect_call_ends([&] {
    WaitUntil([&] { return owner_.ReadJxsIniText("oldNTName") == "Home"; });
    // Read again because WaitUntil may have given up. The join is released in either case, so a
    // missing record fails the test without blocking it.
    recorded_first = owner_.ReadJxsIniText("oldNTName") == "Home";
    release = true;
  });
  EXPECT_TRUE(wifi->RestoreWifiConnection());
  connect_call_ends.join();
  EXPECT_TRUE(recorded_first);
  const auto calls = wlan_->Calls();
  // Guest is open, so its key is empty and leaves two spaces in a row. The two calls after it
  // belong to the way back.
  EXPECT_EQ(calls[calls.size() - 3], "WlanJoin wlan0 Guest  0");
  EXPECT_EQ(calls.back(), "WlanJoin wlan0 Home xxxx 0");
  EXPECT_EQ(owner_.ReadJxsIniText("isRestore"), "0");
  EXPECT_EQ(owner_.ReadJxsIniText("oldNTName"), "");
}

TEST_F(WifiConnectionTest, ASecondCallWhileTheWorkerRunsAndAQuitDoNotWaitForIt) {
  std::atomic<bool> release{false};
  // Keeps the worker at the network list, before any dialog or join, so both calls return while it
  // is still running.
  wlan_->SetListHook([&] { WaitUntil([&] { return release.load(); }); });
  dialogs_.choose = "Guest";
  auto wifi = Make();
  int nested_result = 0;
  vp::PostTask(main_.hwnd(), [&] {
    // Made from inside the outer call's wait. It returns at once and must not start a second
    // worker, which the single join at the end confirms.
    nested_result = wifi->ConnectAccessPoint({});
    vp::PostQuitMessage(3);
    release = true;
  });
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  EXPECT_EQ(nested_result, app::kApConnectDone);
  vp::Message quit;
  // The quit ended the outer wait but must still be in the queue with its code 3, so that the
  // program's own message loop can see it.
  EXPECT_TRUE(vp::PeekMessage(&quit, {}, vp::WM_QUIT, vp::WM_QUIT, true));
  EXPECT_EQ(quit.wparam, 3u);
  // The worker runs on and is collected by the exit: its switch is recorded.
  WaitUntil([&] { return Joins() == 1; });
  // Stop collects the finished worker, and the settings are checked after that.
  EXPECT_TRUE(wifi->Stop());
  EXPECT_EQ(Joins(), 1);
  EXPECT_EQ(owner_.ReadJxsIniText("SelectAPName"), "Guest");
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);  // after the exit: nothing
  EXPECT_EQ(Joins(), 1);
}

TEST_F(WifiConnectionTest, TheExitQuestionEndsTheWait) {
  std::atomic<bool> release{false};
  wlan_->SetListHook([&] { WaitUntil([&] { return release.load(); }); });
  dialogs_.choose = "Guest";
  auto wifi = Make();
  vp::PostTask(main_.hwnd(), [&] { wifi->SetExitConfirming(true); });
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  // The call returned while the worker was still held at the list, so nothing has been joined yet.
  EXPECT_EQ(Joins(), 0);
  release = true;
  wifi->SetExitConfirming(false);  // the exit was refused
  // Once Guest is joined, the first worker has had its dialog answer, and changing the answers
  // below cannot affect it.
  WaitUntil([&] { return Joins() == 1; });
  // Calls return at once while that worker still runs; the first one after it finished
  // collects it and starts its own.
  dialogs_.choose = "Room";
  dialogs_.typed_key = "0000000000";
  WaitUntil([&] {
    EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
    return Joins() == 2;
  });
  EXPECT_EQ(Joins(), 2);
  // The second switch started from Guest, but the first one's record of Home is kept.
  EXPECT_EQ(owner_.ReadJxsIniText("oldNTName"), "Home");
}

TEST_F(WifiConnectionTest, AStopBelongsToItsExitUnlessThatExitIsCancelled) {
  dialogs_.choose = "Guest";
  auto wifi = Make();
  // The exit stops the switch; the presenter cancels the exit question: switching runs again.
  wifi->SetExitConfirming(true);
  // With no worker running, a stop succeeds at once.
  EXPECT_TRUE(wifi->Stop());
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  // The call reports done but joins nothing while the stop holds.
  EXPECT_EQ(Joins(), 0);
  wifi->SetExitConfirming(false);
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  EXPECT_EQ(Joins(), 1);
  // A stop of its own (the window going) is final.
  EXPECT_TRUE(wifi->Stop());
  wifi->SetExitConfirming(false);
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  EXPECT_EQ(Joins(), 1);
}

TEST_F(WifiConnectionTest, StopEndsTheWorkersOpenDialogAsCancelled) {
  services_.dialogs.nested = nullptr;  // the chooser is shown, on the worker's thread
  std::atomic<bool> listed{false};
  wlan_->SetListHook([&] { listed = true; });
  auto wifi = Make();
  bool stopped = false;
  vp::PostTask(main_.hwnd(), [&] {
    WaitUntil([&] { return listed.load(); });
    // The list is read before the chooser opens, so this real pause gives the dialog time to
    // appear.
    std::this_thread::sleep_for(50ms);
    stopped = wifi->Stop();
  });
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Joins(), 0);
  // The chooser ended without a choice, so neither a network nor a way back is recorded.
  EXPECT_TRUE(owner_.Writes().empty());
  EXPECT_TRUE(ui_.system().ThreadWindows().size() == 1u);  // only the main window is left
}

TEST_F(WifiConnectionTest, StopEndsTheAddressWaitAtOnce) {
  vp::ManualClock stopped_clock;  // no time passes: only the stop ends the waits
  // Has to be replaced before Make, so that the worker waits on the clock that stands still.
  services_.clock = &stopped_clock;
  address_changes_ = false;
  // A result of 1 sends the worker into the address wait, which would otherwise last until the
  // clock moved.
  wlan_->ScriptJoinResults({1});
  dialogs_.choose = "Guest";
  auto wifi = Make();
  vp::PostTask(main_.hwnd(), [&] {
    WaitUntil([&] { return stopped_clock.Sleepers() > 0 || Joins() == 1; });
    EXPECT_TRUE(wifi->Stop());
  });
  EXPECT_EQ(wifi->ConnectAccessPoint({}), app::kApConnectDone);
  // The stop ended the wait before the first look at the LAN.
  EXPECT_EQ(probes_, 0);
  // The switch happened before the stop: the way back is recorded for the exit's restore.
  EXPECT_EQ(owner_.ReadJxsIniText("oldNTName"), "Home");
}

}  // namespace
