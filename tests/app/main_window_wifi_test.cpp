// The main window's Wi-Fi switch before the receiver search, its end at exit and the way back
// when the window goes, against the scripted Wi-Fi library.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/main_window/ui_state.h"
#include "main_window_fixture.h"
#include "tests/support/wait_until.h"

namespace main_window_test {
namespace {

using namespace std::chrono_literals;
namespace app = velmora::app;

// CapLayer off: the set-up takes no pause of its own before the start-up flow.
const std::string kWifiSettings =
    "[JXS]\r\nAutoWifi=true\r\nAutoPowerManager=false\r\nCapLayer=false\r\n";

vp::ScriptedWlanBackend::Network Net(const char* ssid, int quality, int auth,
                                     const char* stored_key = "") {
  vp::ScriptedWlanBackend::Network n;
  n.info = {ssid, "wlan0", quality, auth == vp::kWlanAuthOpen ? 0 : 1};
  n.auth = auth;
  n.stored_key = stored_key;
  return n;
}

std::vector<std::string> Joins(const vp::ScriptedWlanBackend& wlan) {
  std::vector<std::string> joins;
  for (const auto& call : wlan.Calls()) {
    if (call.starts_with("WlanJoin"))
      joins.push_back(call);
  }
  return joins;
}

using velmora::testing::WaitUntil;

class MainWindowWifi : public ::testing::Test {
 protected:
  MainWindowWifi() : h_(Options()) {
    h_.wlan->SetNetworks({Net("Office", 80, vp::kWlanAuthRsnaPsk, "office-key"),
                          Net("Receiver", 60, vp::kWlanAuthRsnaPsk)});
    h_.wlan->SetCurrentNetwork("Office");
  }
  static HarnessOptions Options() {
    HarnessOptions options;
    options.settings = kWifiSettings;
    return options;
  }
  // The start-up search flow, up to the search it ends in.
  void RunStartUpFlow() {
    h_.log.Clear();
    h_.Advance(10);
    h_.FinishStartUpSearch();
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    for (const auto& c : h_.log.All()) {
      if (c != "RecordVolume" && !c.starts_with("SetAccel"))
        calls.push_back(c);
    }
    return calls;
  }

  MainWindowHarness h_;
};

TEST_F(MainWindowWifi, AProfileJoinsItsReceiversNetworkBeforeTheProfileConnects) {
  h_.dialogs.profile_groups = 1;
  h_.dialogs.picker_answer = vp::IDOK;
  h_.dialogs.profile.SSID = "Receiver";
  h_.dialogs.profile.WPAKey = "receiver-key";
  h_.connection.connect_with_profile_results = {true};
  CQZinMainDlg& w = h_.Create();
  // Set up: the way back of an earlier run is forgotten.
  EXPECT_EQ(h_.Setting("isQZZCFlag"), "0");
  EXPECT_EQ(h_.Setting("isRestore"), "0");

  RunStartUpFlow();

  // No list is shown: the profile names the network and its key.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"PrepareProfilePicker", "LoadProfileList",
                                               "PickerDoModal", "ListAP", "ConnectWithProfile"}));
  EXPECT_EQ(Joins(*h_.wlan), std::vector<std::string>{"WlanJoin wlan0 Receiver xxxx " +
                                                      std::to_string(vp::kWlanAuthRsnaPsk)});
  EXPECT_EQ(h_.Setting("SelectAPName"), "Receiver");
  EXPECT_EQ(h_.Setting("oldAPName"), "wlan0");
  EXPECT_EQ(h_.Setting("oldNTName"), "Office");
  EXPECT_EQ(h_.Setting("isRestore"), "1");
  // The key went to the library only; the settings file never holds it.
  std::ifstream file(h_.cwd() + "/jxs.ini");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(text.find("receiver-key"), std::string::npos);

  // That network is the one a lost connection joins again, without the list, once a login has
  // let the profile go.
  SearchHost(w).SetUseProfile(false);
  w.OnSdkEvent({app::SdkEventKind::kConnectClose});
  h_.log.Clear();
  EXPECT_EQ(w.ConnectAccessPoint(), app::kApConnectDone);
  EXPECT_EQ(h_.log.Count("AccessPointDialog 1"), 0);
  EXPECT_EQ(Joins(*h_.wlan).back(),
            "WlanJoin wlan0 Receiver xxxx " + std::to_string(vp::kWlanAuthRsnaPsk));
}

TEST_F(MainWindowWifi, EveryOutcomeButAnUnmanagedCardGoesOnToOneSearch) {
  struct Row {
    const char* name;
    int chooser_result;
    std::string choose;
    std::vector<std::string> dialogs;
    size_t joins;
  };
  const Row rows[] = {
      {"skipped", vp::IDCANCEL, "", {"AccessPointDialog 1"}, 0},
      {"confirmed without a row", vp::IDOK, "", {"AccessPointDialog 1"}, 0},
      {"the network in use", vp::IDOK, "Office", {"AccessPointDialog 1"}, 0},
      {"key cancelled", vp::IDOK, "Receiver", {"AccessPointDialog 1", "AccessPointDialog 4"}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindowHarness h(Options());
    h.wlan->SetNetworks({Net("Office", 80, vp::kWlanAuthRsnaPsk, "office-key"),
                         Net("Receiver", 60, vp::kWlanAuthRsnaPsk)});
    h.wlan->SetCurrentNetwork("Office");
    h.access_points.chooser_result = row.chooser_result;
    h.access_points.choose = row.choose;
    h.Create();
    h.log.Clear();
    h.Advance(10);
    h.FinishStartUpSearch();
    h.Advance(1000);  // nothing starts a second search later
    std::vector<std::string> expected = {"PrepareProfilePicker", "LoadProfileList", "ListAP"};
    expected.insert(expected.end(), row.dialogs.begin(), row.dialogs.end());
    expected.push_back("ConnectFromServerList");
    std::vector<std::string> calls = h.log.All();
    std::erase_if(calls, [](const std::string& c) { return c.starts_with("SetAccel"); });
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(Joins(*h.wlan).size(), row.joins);
    EXPECT_EQ(h.Setting("isQZZCFlag"), "0");
  }
}

TEST_F(MainWindowWifi, ALostConnectionJoinsTheNetworkALoginNamedWithoutAsking) {
  h_.access_points.chooser_result = vp::IDOK;
  h_.access_points.choose = "Receiver";
  h_.access_points.typed_key = "typed-key";
  CQZinMainDlg& w = h_.Create();
  RunStartUpFlow();
  ASSERT_EQ(Joins(*h_.wlan).size(), 1u);

  // A login names the receiver's network; then the connection is lost.
  SearchHost(w).RememberReceiverNetwork("Receiver-5G");
  w.OnSdkEvent({app::SdkEventKind::kConnectClose});
  ASSERT_EQ(h_.log.Count("ShowReconnectDialog"), 1);
  h_.log.Clear();
  EXPECT_EQ(w.ConnectAccessPoint(), app::kApConnectDone);
  EXPECT_EQ(h_.log.Count("AccessPointDialog 1"), 0);
  EXPECT_EQ(Joins(*h_.wlan).back(),
            "WlanJoin wlan0 Receiver-5G xxxx " + std::to_string(vp::kWlanAuthRsnaPsk));
  // The way back is still the first switch's.
  EXPECT_EQ(h_.Setting("oldNTName"), "Office");
  EXPECT_EQ(h_.Setting("SelectAPName"), "Receiver-5G");
}

TEST_F(MainWindowWifi, TheWindowGoingRestoresThePreviousNetworkOnce) {
  h_.access_points.chooser_result = vp::IDOK;
  h_.access_points.choose = "Receiver";
  h_.access_points.typed_key = "typed-key";
  h_.Create();
  RunStartUpFlow();
  ASSERT_EQ(Joins(*h_.wlan).size(), 1u);
  const std::string settings_file = h_.cwd() + "/jxs.ini";

  h_.window.reset();

  const auto calls = h_.wlan->Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "GetWEPKey wlan0 Office");
  EXPECT_EQ(calls.back(), "WlanJoin wlan0 Office xxxx 0");
  // The restore went through the library before it went; the way back is then forgotten.
  std::ifstream file(settings_file);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(text.find("Office"), std::string::npos);
  EXPECT_EQ(text.find("isRestore=1"), std::string::npos);
}

// The search asked for again while a switch runs follows the running one to its end: the
// library stays the worker's, and each search switches and searches once.
TEST_F(MainWindowWifi, ASearchStartedAgainDuringASwitchFollowsIt) {
  CQZinMainDlg& w = h_.Create();
  const vp::Hwnd main = w.hwnd();
  std::atomic<int> lists{0};
  std::atomic<bool> asked_again{false}, release{false};
  h_.wlan->SetListHook([&] {
    h_.log.Add("ListAP");
    if (lists++ == 0) {
      vp::PostTask(main, [&] {
        vp::SetTimer(main, app::IDT_APSEARCH, app::kApSearchMs);
        asked_again = true;
      });
      EXPECT_TRUE(WaitUntil([&] { return release.load(); }));
    }
  });
  h_.log.Clear();
  h_.Advance(10);
  ASSERT_TRUE(WaitUntil([&] {
    h_.Pump();
    return asked_again.load();
  }));
  h_.Advance(10);  // the second start, while the first switch still runs
  release = true;
  h_.FinishStartUpSearch();
  const auto calls = h_.wlan->Calls();
  // Each search's check on the UI thread and its worker's.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetWZCServiceStatus"), 4);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ListAP"), 2);
  std::vector<std::string> order = h_.log.All();
  std::erase_if(order,
                [](const std::string& c) { return c != "ListAP" && c != "ConnectFromServerList"; });
  EXPECT_EQ(order, (std::vector<std::string>{"ListAP", "ConnectFromServerList", "ListAP",
                                             "ConnectFromServerList"}));
}

TEST_F(MainWindowWifi, ExitDuringASwitchEndsItsOpenListAndTheLoop) {
  // The access-point list is really shown, on the worker's thread.
  h_.services.wifi.dialogs.nested = nullptr;
  CQZinMainDlg& w = h_.Create();
  const vp::Hwnd main = w.hwnd();
  const std::thread::id ui_thread = std::this_thread::get_id();
  std::atomic<bool> exit_posted{false};
  h_.wlan->SetListHook([&] {
    EXPECT_NE(std::this_thread::get_id(), ui_thread);
    // The exit comes while the list is open.
    vp::PostTask(main, [&] {
      const std::string title = "Connect to a Access Point";
      EXPECT_TRUE(WaitUntil([&] { return vp::FindWindow(nullptr, &title).value != 0; }));
      vp::PostMessage(main, vp::WM_CLOSE);
      exit_posted = true;
    });
  });
  h_.clock().Advance(10ms);
  EXPECT_EQ(vp::RunModalLoop(main), vp::IDOK);
  EXPECT_TRUE(exit_posted);
  EXPECT_TRUE(SearchHost(w).IsExitConfirming());
  EXPECT_TRUE(Joins(*h_.wlan).empty());
  EXPECT_EQ(h_.Setting("isQZZCFlag"), "0");
  // The list ended with its worker.
  const std::string title = "Connect to a Access Point";
  EXPECT_EQ(vp::FindWindow(nullptr, &title).value, 0u);
  // Nothing was switched, so the window going joins nothing.
  h_.window.reset();
  EXPECT_TRUE(Joins(*h_.wlan).empty());
}

}  // namespace
}  // namespace main_window_test
