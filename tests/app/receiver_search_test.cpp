// Receiver search, server list and automatic reconnection on the headless window system with the
// in-process test receiver, a manual clock and scripted dialogs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/receiver_search/receiver_search.h"
#include "app/receiver_search/reconnection.h"
#include "tests/app/connection_fixture.h"

namespace connection_test {
namespace {

using namespace std::chrono_literals;
using velmora::test_receiver::ReceiverConfig;
using velmora::test_receiver::TestReceiver;
namespace ui_state = app::ui_state;

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class SearchTest : public ::testing::Test {
 protected:
  std::unique_ptr<TestReceiver> Receiver(vp::Ipv4Net address, uint16_t discovery_port,
                                         const std::string& name) {
    ReceiverConfig config;
    config.bind_address = address;
    config.discovery_port = discovery_port;
    config.name = name;
    auto r = std::make_unique<TestReceiver>(config);
    EXPECT_EQ(r->Start(), 0);
    return r;
  }

  ConnectionHarness c;
  std::unique_ptr<TestReceiver> second;
};

TEST_F(SearchTest, ListsEveryReceiverAndReordersByTheListsAddresses) {
  auto first = Receiver(vp::MakeIpv4(127, 0, 0, 1), 0, "First");
  second = Receiver(vp::MakeIpv4(127, 0, 0, 2), first->discovery_port(), "Second");
  c.PointAt(*first);
  CQZinMainDlg& dlg = c.Create();

  ASSERT_EQ(app::DoSearchServers(dlg), 2);
  ASSERT_EQ(dlg.m_vecServerEntries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(dlg.m_vecServerEntries[i].address, vp::FormatIpv4(dlg.m_vecDevices[i].address));
    EXPECT_EQ(dlg.m_vecServerEntries[i].name, dlg.m_vecDevices[i].Name());
  }
  EXPECT_EQ(dlg.m_bSearching.load(), 0);

  // The list came back in the other order and with an address no search found.
  std::vector<ServerListEntry> entries = {dlg.m_vecServerEntries[1],
                                          {"Gone", "", "10.9.9.9"},
                                          dlg.m_vecServerEntries[0]};
  const std::string last = entries[2].address;
  app::ReorderDevices(dlg, entries);
  ASSERT_EQ(dlg.m_vecDevices.size(), 2u);
  EXPECT_EQ(vp::FormatIpv4(dlg.m_vecDevices[0].address), entries[0].address);
  EXPECT_EQ(vp::FormatIpv4(dlg.m_vecDevices[1].address), last);
}

TEST_F(SearchTest, RefreshWhileTheListIsOpenShowsTheNewSearchAndThePickFollowsTheAddress) {
  auto first = Receiver(vp::MakeIpv4(127, 0, 0, 1), 0, "First");
  c.PointAt(*first);
  CQZinMainDlg& dlg = c.Create();
  c.dialogs.refresh_in_list = true;
  c.dialogs.pick = 1;
  // The list opens with one receiver; a second one answers the refresh.
  c.dialogs.on_list_open = [&] {
    second = Receiver(vp::MakeIpv4(127, 0, 0, 2), first->discovery_port(), "Second");
  };
  EXPECT_TRUE(app::ShowServerList(dlg, c.seams.environment()));
  EXPECT_EQ(c.dialogs.shown_entries.size(), 1u);
  ASSERT_EQ(c.dialogs.refreshed_entries.size(), 2u);
  EXPECT_EQ(dlg.m_nSelectedServer, 1);
  ASSERT_EQ(dlg.m_vecDevices.size(), 2u);
  EXPECT_EQ(vp::FormatIpv4(dlg.m_vecDevices[1].address), c.dialogs.refreshed_entries[1].address);
  EXPECT_EQ(dlg.m_bSearching.load(), 0);
}

TEST_F(SearchTest, NothingFoundOpensTheLoginDialogInstead) {
  auto silent = Receiver(vp::MakeIpv4(127, 0, 0, 1), 0, "Silent");
  c.PointAt(*silent);
  // Searched on a port nobody answers on.
  c.h.services.sdk.discovery_low_port = c.h.services.sdk.discovery_high_port =
      static_cast<uint16_t>(silent->discovery_port() + 1);
  CQZinMainDlg& dlg = c.Create();
  EXPECT_FALSE(app::ShowServerList(dlg, c.seams.environment()));
  EXPECT_EQ(c.h.log.Count("RunLogin 0.0.0.0"), 1);
  EXPECT_EQ(c.h.log.Count("RunServerList 0"), 0);
}

// An exit during a search drops its result, yet the next search runs (the flag is cleared on
// every way out); a search on the worker stops its discovery at the exit and is joined.
TEST_F(SearchTest, ExitDuringASearchLeavesTheNextSearchWorking) {
  auto receiver = Receiver(vp::MakeIpv4(127, 0, 0, 1), 0, "Only");
  c.PointAt(*receiver);
  CQZinMainDlg& dlg = c.Create();

  dlg.m_bExitConfirming = 1;
  EXPECT_EQ(app::DoSearchServers(dlg), -2);
  EXPECT_EQ(dlg.m_bSearching.load(), 0);
  dlg.m_bExitConfirming = 0;
  EXPECT_EQ(app::DoSearchServers(dlg), 1);

  // On the worker: a long discovery that the exit cuts short.
  c.h.services.sdk.discovery_timeout_s = 30;
  vp::PostTask(dlg.hwnd(), [&] {
    dlg.m_bExitConfirming = 1;
    c.h.clock().Advance(100ms);
  });
  CQZCommonDlg list;
  const auto started = std::chrono::steady_clock::now();
  app::SearchServers(dlg, list);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(dlg.m_bSearching.load(), 0);
  EXPECT_EQ(list.m_vecServers.size(), 1u) << "the previous search's entries";
  EXPECT_TRUE(WaitUntil([&] { return !dlg.workers().IsRunning(app::kSearchWorker); }))
      << "the discovery saw the stop";

  dlg.m_bExitConfirming = 0;
  c.h.services.sdk.discovery_timeout_s = 1;
  app::SearchServers(dlg, list);
  EXPECT_EQ(list.m_vecServers.size(), 1u);
  EXPECT_EQ(dlg.m_bSearching.load(), 0);

  // A search still running when the window goes is stopped and joined first.
  c.h.services.sdk.discovery_timeout_s = 30;
  vp::PostTask(dlg.hwnd(), [&] {
    dlg.m_bExitConfirming = 1;
    c.h.clock().Advance(100ms);
  });
  app::SearchServers(dlg, list);
  c.h.window.reset();
}

// ---- Reconnection ------------------------------------------------------------------------------

// An SDK object whose receiver answers as scripted; the worker calls it.
class ReconnectClient final : public app::MainWindowClient {
 public:
  int ConnectToDeviceThruIP(vp::Ipv4Net, DeviceRecord*, int) override {
    const int n = ++attempts;
    return n > failing_attempts ? 0 : -111;
  }
  int Login(vp::Ipv4Net address, const std::string& user, const std::string& code) override {
    std::lock_guard lock(mutex);
    logins.push_back(vp::FormatIpv4(address) + " " + user + " " + code);
    return login_result;
  }
  PlayPosition GetPlayPosition() override { return position; }
  int StartPlayImage(PlayPosition p) override {
    std::lock_guard lock(mutex);
    plays.push_back("start " + std::to_string(p));
    return 0;
  }
  int PausePlayImage() override {
    std::lock_guard lock(mutex);
    plays.push_back("pause");
    return 0;
  }
  std::vector<std::string> Plays() {
    std::lock_guard lock(mutex);
    return plays;
  }
  std::vector<std::string> Logins() {
    std::lock_guard lock(mutex);
    return logins;
  }

  std::atomic<int> attempts{0};
  int failing_attempts = 0;
  int login_result = 0;
  PlayPosition position = 2;
  std::mutex mutex;
  std::vector<std::string> plays, logins;
};

class ReconnectTest : public ::testing::Test {
 protected:
  ReconnectTest() {
    c.h.services.sdk.make = [this] {
      auto client = std::make_unique<ReconnectClient>();
      fake = client.get();
      return client;
    };
  }
  CQZinMainDlg& Connected(uint32_t mask) {
    CQZinMainDlg& dlg = c.Create();
    dlg.m_pClient->m_dwReceiverIp = vp::MakeIpv4(10, 0, 0, 7);
    dlg.m_pClient->m_strLoginCode = "1234";
    dlg.m_dwUIState = mask;
    dlg.m_nPanelMode = app::kPanelPresentation;
    return dlg;
  }
  // Timer 173 as the connection-close handler sets it.
  void FireReconnectTimer() {
    vp::SetTimer(c.h.window->hwnd(), app::IDT_RECONNECT, app::kReconnectMs);
    c.h.Advance(app::kReconnectMs);
  }
  // Moves the window's clock on a second at a time until the worker has ended.
  void RunReconnection() {
    for (int i = 0; i < 40 && c.h.window->m_bReconnectDone.load() == 0; ++i) {
      c.h.Advance(1000);
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(WaitUntil([&] { return !c.h.window->workers().IsRunning(app::kReconnectWorker); }));
    c.h.Pump();
  }

  ConnectionHarness c;
  ReconnectClient* fake = nullptr;
};

TEST_F(ReconnectTest, ReceiverBackWithinTwentySecondsGetsItsSplitPlayBackPausedAgain) {
  CQZinMainDlg& dlg =
      Connected(ui_state::kConnected | ui_state::kImageSplit2 | ui_state::kImagePaused);
  fake->failing_attempts = 3;
  FireReconnectTimer();
  ASSERT_TRUE(WaitUntil([&] { return fake->attempts.load() >= 1; }));
  // The worker copied the code at its start: the UI thread clearing it changes nothing.
  dlg.m_pClient->m_strLoginCode.clear();
  // The attempts pause a second apart instead of reconnecting back to back.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(fake->attempts.load(), 1);

  RunReconnection();
  EXPECT_EQ(fake->attempts.load(), 4);
  EXPECT_EQ(fake->Logins(), std::vector<std::string>{"10.0.0.7 presenter 1234"});
  EXPECT_EQ(fake->Plays(), (std::vector<std::string>{"start 2", "pause"}));
  EXPECT_EQ(dlg.m_nPlayPosition, 2);
  EXPECT_EQ(dlg.m_nPanelMode, app::kPanelPresentation) << "still connected";
  EXPECT_EQ(dlg.m_bReconnectDone.load(), 1);
}

TEST_F(ReconnectTest, MediaIsNotRestartedAndItsButtonsShowStopped) {
  CQZinMainDlg& dlg = Connected(ui_state::kConnected | ui_state::kMediaPlaying);
  FireReconnectTimer();
  RunReconnection();
  EXPECT_TRUE(fake->Plays().empty());
  EXPECT_EQ(dlg.m_dwUIState.load(), 0x80810000u);
}

TEST_F(ReconnectTest, FailureClearsTheConnectionUnlessTheReconnectButtonStartedASearch) {
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual);
    ConnectionHarness fresh;
    ReconnectClient* client = nullptr;
    fresh.h.services.sdk.make = [&client] {
      auto made = std::make_unique<ReconnectClient>();
      client = made.get();
      return made;
    };
    CQZinMainDlg& dlg = fresh.Create();
    client->failing_attempts = 1000;
    dlg.m_pClient->m_strLoginCode = "1234";
    dlg.m_pClient->m_dwReceiverIp = vp::MakeIpv4(10, 0, 0, 7);
    dlg.m_dwUIState = ui_state::kConnected | ui_state::kImageFullScreen;
    dlg.m_nPanelMode = app::kPanelPresentation;
    dlg.m_bManualReconnect = manual ? 1 : 0;
    vp::SetTimer(dlg.hwnd(), app::IDT_RECONNECT, app::kReconnectMs);
    fresh.h.Advance(app::kReconnectMs);
    for (int i = 0; i < 40 && dlg.m_bReconnectDone.load() == 0; ++i) {
      fresh.h.Advance(1000);
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(WaitUntil([&] { return !dlg.workers().IsRunning(app::kReconnectWorker); }));
    fresh.h.Pump();
    EXPECT_GE(client->attempts.load(), 20);
    EXPECT_LE(client->attempts.load(), 22) << "one attempt a second for twenty seconds";
    if (manual) {
      EXPECT_EQ(dlg.m_bManualReconnect.load(), 0);
      EXPECT_EQ(dlg.m_pClient->m_strLoginCode, "1234") << "left to the new search";
    } else {
      EXPECT_EQ(dlg.m_dwUIState.load(), 0x810000u);
      EXPECT_TRUE(dlg.m_pClient->m_strLoginCode.empty());
      EXPECT_EQ(dlg.m_pClient->m_dwReceiverIp, vp::kIpv4None);
    }
  }
}

TEST_F(ReconnectTest, CancelledNoticeStopsTheWorkerAndAnEarlyCancelStartsNone) {
  CQZinMainDlg& dlg = Connected(ui_state::kConnected | ui_state::kImageFullScreen);
  fake->failing_attempts = 1000;
  // Cancelled while the reconnection runs.
  c.dialogs.on_notice = [&] {
    FireReconnectTimer();
    EXPECT_TRUE(WaitUntil([&] { return fake->attempts.load() >= 1; }));
    return static_cast<int>(vp::IDCANCEL);
  };
  c.seams.ShowReconnectDialog(dlg);
  EXPECT_TRUE(WaitUntil([&] { return !dlg.workers().IsRunning(app::kReconnectWorker); }, 2s))
      << "stopped without the clock moving";
  EXPECT_TRUE(fake->Logins().empty());

  // Cancelled before the timer fired: no reconnection starts afterwards.
  const int attempts = fake->attempts.load();
  c.dialogs.on_notice = [&] {
    vp::SetTimer(dlg.hwnd(), app::IDT_RECONNECT, app::kReconnectMs);
    return static_cast<int>(vp::IDCANCEL);
  };
  c.seams.ShowReconnectDialog(dlg);
  c.h.Advance(2000);
  EXPECT_FALSE(dlg.workers().IsRunning(app::kReconnectWorker));
  EXPECT_EQ(fake->attempts.load(), attempts);
}

TEST_F(ReconnectTest, TheReconnectionClosesItsNotice) {
  CQZinMainDlg& dlg = Connected(ui_state::kConnected);
  // A window titled like the notice, in a modal loop of its own as the notice runs.
  c.dialogs.on_notice = [&] {
    vp::Window notice;
    vp::CreateParams params;
    params.title = app::kReconnectNoticeTitle;
    params.rect = vp::Rect::FromXywh(0, 0, 320, 86);
    params.style = vp::WS_POPUP;
    EXPECT_TRUE(notice.Create(params));
    FireReconnectTimer();
    vp::PostTask(dlg.hwnd(), [&] {
      for (int i = 0; i < 40 && dlg.m_bReconnectDone.load() == 0; ++i) {
        c.h.clock().Advance(1000ms);
        std::this_thread::sleep_for(5ms);
      }
    });
    return vp::RunModalLoop(notice.hwnd());
  };
  c.seams.ShowReconnectDialog(dlg);
  EXPECT_EQ(dlg.m_bReconnectDone.load(), 1);
  EXPECT_EQ(fake->Logins().size(), 1u);
}

TEST_F(ReconnectTest, WindowDestroyedWhileReconnectingJoinsTheWorker) {
  Connected(ui_state::kConnected | ui_state::kImageFullScreen);
  fake->failing_attempts = 1000;
  FireReconnectTimer();
  ASSERT_TRUE(WaitUntil([&] { return fake->attempts.load() >= 1; }));
  c.h.window.reset();
}

// The real SDK object and the test receiver: a dropped control connection comes back with a
// login using the code of the first one.
TEST(ReconnectReceiverTest, DroppedReceiverIsLoggedInAgain) {
  ReceiverConfig config;
  TestReceiver receiver(config);
  ASSERT_EQ(receiver.Start(), 0);
  ConnectionHarness c;
  c.PointAt(receiver);
  CQZinMainDlg& dlg = c.Create();
  ProfileRecord profile;
  profile.ServerIP = "127.0.0.1";
  profile.UserName = "anna";
  profile.LoginCode = "1234";
  dlg.m_pCurrentProfile = std::make_unique<ProfileRecord>(profile);
  ASSERT_TRUE(c.seams.ConnectWithProfile(dlg));
  ASSERT_TRUE(receiver.DropControlConnection());
  ASSERT_TRUE(receiver.WaitForNoConnection(5000));

  vp::SetTimer(dlg.hwnd(), app::IDT_RECONNECT, app::kReconnectMs);
  c.h.Advance(app::kReconnectMs);
  for (int i = 0; i < 40 && dlg.m_bReconnectDone.load() == 0; ++i) {
    c.h.Advance(1000);
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(WaitUntil([&] { return !dlg.workers().IsRunning(app::kReconnectWorker); }));
  c.h.Pump();
  const auto logins = receiver.Logins();
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_TRUE(logins[1].accepted);
  EXPECT_EQ(logins[1].user, "presenter");
  EXPECT_EQ(dlg.m_pClient->GetState(), SDK_STATE_IDLE);
}

}  // namespace
}  // namespace connection_test
