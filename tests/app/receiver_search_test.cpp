// Receiver search, server list and automatic reconnection on the headless window system with the
// in-process test receiver, a manual clock and scripted dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/main_window/main_window_control_ids.h"
#include "app/receiver_search/receiver_search.h"
#include "app/receiver_search/reconnection.h"
#include "platform/gfx/png.h"
#include "tests/app/connection_fixture.h"
#include "tests/stream/stream_fixtures.h"
#include "tests/support/wait_until.h"
#include "tools/test-receiver/image_stream_server.h"

using velmora::dialogs::ServerListEntry;

namespace connection_test {
namespace {

using namespace std::chrono_literals;
using velmora::test_receiver::ReceiverConfig;
using velmora::test_receiver::TestReceiver;
namespace ui_state = app::ui_state;

using velmora::testing::WaitUntil;

// An SDK object whose searches find the scripted receivers, one list per search.
class DiscoveryClient final : public app::CQZJXSClientEx {
 public:
  DiscoveryClient() : app::CQZJXSClientEx(main_window_test::TestClientEnvironment()) {}
  ~DiscoveryClient() override { ShutdownConnections(); }
  int DeviceDiscover(std::vector<DeviceRecord>* found, const std::atomic<bool>*, bool, uint16_t,
                     uint16_t, int) override {
    found->clear();
    if (!searches.empty()) {
      *found = searches.front();
      searches.pop_front();
    }
    return 0;
  }
  std::deque<std::vector<DeviceRecord>> searches;
};

DeviceRecord Found(const char* name, vp::Ipv4Net address) {
  DeviceRecord record{};
  std::memcpy(record.magic, "QZPP", 4);
  record.address = address;
  std::snprintf(record.name, sizeof record.name, "%s", name);
  std::snprintf(record.second_text, sizeof record.second_text, "%s-2", name);
  return record;
}

// One search on the calling thread, ended as the window's search worker ends it: the list's
// flows are tested on its result.
int SearchOnce(CQZinMainDlg& dlg) {
  app::ReceiverSearchHost& host = SearchHost(dlg);
  if (!host.BeginSearch())
    return 0;
  std::vector<DeviceRecord> found;
  host.DiscoverReceivers(&found, nullptr);
  return app::EndSearchWith(host, found);
}

class SearchTest : public ::testing::Test {
 protected:
  SearchTest() { c.MakeClientsAs(&discovery); }
  std::unique_ptr<TestReceiver> Receiver() {
    auto r = std::make_unique<TestReceiver>();
    EXPECT_EQ(r->Start(), 0);
    return r;
  }

  ConnectionHarness c;
  DiscoveryClient* discovery = nullptr;
  const DeviceRecord a_ = Found("A", vp::MakeIpv4(10, 0, 0, 1));
  const DeviceRecord b_ = Found("B", vp::MakeIpv4(10, 0, 0, 2));
  const DeviceRecord c_ = Found("C", vp::MakeIpv4(10, 0, 0, 3));
};

TEST_F(SearchTest, ListsTheReceiversInDiscoveryOrderAndReordersByTheListsAddresses) {
  CQZinMainDlg& dlg = c.Create();
  discovery->searches = {{b_, a_}};
  ASSERT_EQ(SearchOnce(dlg), 2);
  EXPECT_EQ(SearchHost(dlg).ServerEntries(),
            (std::vector<ServerListEntry>{{"B", "B-2", "10.0.0.2"}, {"A", "A-2", "10.0.0.1"}}));
  ExpectNoSearchRunning(dlg);

  // The list came back in the other order and with an address no search found.
  app::ReorderDevices(dlg,
                      {{"A", "", "10.0.0.1"}, {"Gone", "", "10.9.9.9"}, {"B", "", "10.0.0.2"}});
  ASSERT_EQ(SearchHost(dlg).FoundReceivers().size(), 2u);
  EXPECT_EQ(SearchHost(dlg).FoundReceivers()[0].address, a_.address);
  EXPECT_EQ(SearchHost(dlg).FoundReceivers()[1].address, b_.address);
}

TEST_F(SearchTest, OneReceiverOpensTheListOnRowZero) {
  CQZinMainDlg& dlg = c.Create();
  SearchHost(dlg).SelectServer(3);
  discovery->searches = {{a_}};
  EXPECT_TRUE(app::ShowServerList(dlg, c.flows.environment(), SearchOnce(dlg)));
  EXPECT_EQ(SearchHost(dlg).SelectedServer(), 0);
  EXPECT_EQ(c.h.log.Count("RunServerList 1"), 1);
}

TEST_F(SearchTest, RefreshWhileTheListIsOpenShowsTheNewSearchAndThePickFollowsTheAddress) {
  CQZinMainDlg& dlg = c.Create();
  discovery->searches = {{a_, b_}, {c_, a_}};
  c.dialogs.refresh_in_list = true;
  c.dialogs.pick = 1;
  EXPECT_TRUE(app::ShowServerList(dlg, c.flows.environment(), SearchOnce(dlg)));
  EXPECT_EQ(c.dialogs.shown_entries.size(), 2u);
  ASSERT_EQ(c.dialogs.refreshed_entries.size(), 2u);
  EXPECT_EQ(c.dialogs.refreshed_entries[0].address, "10.0.0.3");
  EXPECT_EQ(SearchHost(dlg).SelectedServer(), 1);
  ASSERT_EQ(SearchHost(dlg).FoundReceivers().size(), 2u);
  EXPECT_EQ(SearchHost(dlg).FoundReceivers()[1].address, a_.address)
      << "row 1 of the refreshed list";
  ExpectNoSearchRunning(dlg);
}

TEST_F(SearchTest, RefreshFindingNothingEmptiesTheListAndOkChoosesNoReceiver) {
  CQZinMainDlg& dlg = c.Create();
  discovery->searches = {{a_}, {}};
  c.dialogs.refresh_in_list = true;
  c.dialogs.pick = -1;
  EXPECT_FALSE(app::ShowServerList(dlg, c.flows.environment(), SearchOnce(dlg)));
  EXPECT_TRUE(c.dialogs.refreshed_entries.empty());
  EXPECT_TRUE(SearchHost(dlg).FoundReceivers().empty());
}

TEST_F(SearchTest, CancelledListOpensTheLoginDialogInstead) {
  CQZinMainDlg& dlg = c.Create();
  discovery->searches = {{a_}};
  c.dialogs.server_list_result = vp::IDCANCEL;
  app::ConnectFromServerList(dlg, c.flows.environment(), SearchOnce(dlg));
  EXPECT_EQ(c.h.log.Count("RunLogin 0.0.0.0"), 1);
}

TEST_F(SearchTest, NothingFoundOpensTheLoginDialogInstead) {
  auto silent = Receiver();
  c.UseRealClientsOn(*silent);
  // Searched on a port nobody answers on.
  c.h.services.sdk.discovery_low_port = c.h.services.sdk.discovery_high_port =
      static_cast<uint16_t>(silent->discovery_port() + 1);
  CQZinMainDlg& dlg = c.Create();
  EXPECT_FALSE(app::ShowServerList(dlg, c.flows.environment(), SearchOnce(dlg)));
  EXPECT_EQ(c.h.log.Count("RunLogin 0.0.0.0"), 1);
  EXPECT_EQ(c.h.log.Count("RunServerList 0"), 0);
}

// An exit during a search drops its result, yet the next search runs (the flag is cleared on
// every way out); a search on the worker stops its discovery at the exit and is joined.
TEST_F(SearchTest, ExitDuringASearchLeavesTheNextSearchWorking) {
  auto receiver = Receiver();
  c.UseRealClientsOn(*receiver);
  CQZinMainDlg& dlg = c.Create();

  dlg.SetExitConfirming(true);
  EXPECT_EQ(SearchOnce(dlg), -2);
  ExpectNoSearchRunning(dlg);
  dlg.SetExitConfirming(false);
  EXPECT_EQ(SearchOnce(dlg), 1);

  // On the worker: a long discovery that the exit cuts short.
  c.h.services.sdk.discovery_timeout_s = 30;
  vp::PostTask(dlg.hwnd(), [&] {
    dlg.SetExitConfirming(true);
    c.h.clock().Advance(100ms);
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(app::SearchServers(dlg).size(), 1u) << "the previous search's entries";
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  ExpectNoSearchRunning(dlg);
  EXPECT_TRUE(WaitUntil([&] { return !dlg.workers().IsRunning(app::kSearchWorker); }))
      << "the discovery saw the stop";

  dlg.SetExitConfirming(false);
  c.h.services.sdk.discovery_timeout_s = 1;
  vp::PointerShape during = vp::PointerShape::kArrow;
  vp::PostTask(dlg.hwnd(), [&] { during = c.h.backend().cursor(); });
  EXPECT_EQ(app::SearchServers(dlg).size(), 1u);
  EXPECT_EQ(during, vp::PointerShape::kWait);
  EXPECT_EQ(c.h.backend().cursor(), vp::PointerShape::kArrow);
  ExpectNoSearchRunning(dlg);

  // A search still running when the window goes is stopped and joined first.
  c.h.services.sdk.discovery_timeout_s = 30;
  vp::PostTask(dlg.hwnd(), [&] {
    dlg.SetExitConfirming(true);
    c.h.clock().Advance(100ms);
  });
  app::SearchServers(dlg);
  c.h.window.reset();
}

// ---- Reconnection ------------------------------------------------------------------------------

class ReconnectTest : public ::testing::Test {
 protected:
  ReconnectTest() { c.MakeClientsAs(&fake); }
  CQZinMainDlg& Connected(uint32_t mask) {
    CQZinMainDlg& dlg = c.Create();
    fake->m_dwReceiverIp = vp::MakeIpv4(10, 0, 0, 7);
    fake->m_strLoginCode = "1234";
    SearchHost(dlg).SetUIStateMask(mask);
    SearchHost(dlg).ShowConnectedPanel(true);
    return dlg;
  }
  // Timer 173 as the connection-close handler sets it.
  void FireReconnectTimer() {
    vp::SetTimer(c.h.window->hwnd(), app::IDT_RECONNECT, app::kReconnectMs);
    c.h.Advance(app::kReconnectMs);
  }
  void RunReconnection() { ASSERT_TRUE(DriveReconnection(c.h)); }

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
  fake->m_strLoginCode.clear();
  // The attempts pause a second apart instead of reconnecting back to back.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(fake->attempts.load(), 1);

  RunReconnection();
  EXPECT_EQ(fake->attempts.load(), 4);
  EXPECT_EQ(fake->Logins(), std::vector<std::string>{"10.0.0.7 presenter 1234"});
  EXPECT_EQ(fake->Plays(), (std::vector<std::string>{"start 2", "pause"}));
  EXPECT_EQ(MenuHost(dlg).ImagePlayPosition(), 2);
  EXPECT_EQ(dlg.PanelMode(), app::kPanelPresentation) << "still connected";
  EXPECT_TRUE(dlg.IsReconnectDone());
}

TEST_F(ReconnectTest, MediaIsNotRestartedAndItsButtonsShowStopped) {
  CQZinMainDlg& dlg = Connected(ui_state::kConnected | ui_state::kMediaPlaying);
  FireReconnectTimer();
  RunReconnection();
  EXPECT_TRUE(fake->Plays().empty());
  EXPECT_EQ(dlg.UIState(),
            ui_state::kConnected | ui_state::kImageStopped | ui_state::kMediaStopped);
}

TEST_F(ReconnectTest, FailureClearsTheConnectionUnlessTheReconnectButtonStartedASearch) {
  for (const bool manual : {false, true}) {
    SCOPED_TRACE(manual);
    ConnectionHarness fresh;
    ReconnectClient* client = nullptr;
    fresh.MakeClientsAs(&client);
    CQZinMainDlg& dlg = fresh.Create();
    client->failing_attempts = 1000;
    client->m_strLoginCode = "1234";
    client->m_dwReceiverIp = vp::MakeIpv4(10, 0, 0, 7);
    SearchHost(dlg).SetUIStateMask(ui_state::kConnected | ui_state::kImageFullScreen);
    SearchHost(dlg).ShowConnectedPanel(true);
    vp::SetTimer(dlg.hwnd(), app::IDT_RECONNECT, app::kReconnectMs);
    fresh.h.Advance(app::kReconnectMs);
    if (manual) {
      // The presenter presses the reconnect button while the reconnection runs: it logs out and
      // searches anew (the search itself is not this test's).
      ASSERT_TRUE(WaitUntil([&] { return client->attempts.load() >= 1; }));
      Click(dlg, app::main_window_ids::kReconnectButton);
      vp::KillTimer(dlg.hwnd(), app::IDT_APSEARCH);
      ASSERT_TRUE(SearchHost(dlg).IsManualReconnect());
    }
    ASSERT_TRUE(DriveReconnection(fresh.h));
    // At most one attempt a second in the twenty seconds.
    EXPECT_GE(client->attempts.load(), 2);
    EXPECT_LE(client->attempts.load(), 21);
    if (manual) {
      EXPECT_FALSE(SearchHost(dlg).IsManualReconnect());
      EXPECT_EQ(dlg.UIState(), 0u) << "left to the new search, not cleared";
      EXPECT_EQ(dlg.PanelMode(), app::kPanelPresentation);
    } else {
      EXPECT_EQ(dlg.UIState(), ui_state::kImageStopped | ui_state::kMediaStopped);
      EXPECT_TRUE(client->m_strLoginCode.empty());
      EXPECT_EQ(client->m_dwReceiverIp, vp::kIpv4None);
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
  c.flows.ShowReconnectDialog(dlg);
  EXPECT_TRUE(WaitUntil([&] { return !dlg.workers().IsRunning(app::kReconnectWorker); }, 2s))
      << "stopped without the clock moving";
  EXPECT_TRUE(fake->Logins().empty());

  // Cancelled before the timer fired: no reconnection starts afterwards.
  const int attempts = fake->attempts.load();
  c.dialogs.on_notice = [&] {
    vp::SetTimer(dlg.hwnd(), app::IDT_RECONNECT, app::kReconnectMs);
    return static_cast<int>(vp::IDCANCEL);
  };
  c.flows.ShowReconnectDialog(dlg);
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
      for (int i = 0; i < 40 && !dlg.IsReconnectDone(); ++i) {
        c.h.clock().Advance(1000ms);
        std::this_thread::sleep_for(5ms);
      }
    });
    return vp::RunModalLoop(notice.hwnd());
  };
  c.flows.ShowReconnectDialog(dlg);
  EXPECT_TRUE(dlg.IsReconnectDone());
  EXPECT_EQ(fake->Logins().size(), 1u);
}

TEST_F(ReconnectTest, WindowDestroyedWhileReconnectingJoinsTheWorker) {
  Connected(ui_state::kConnected | ui_state::kImageFullScreen);
  fake->failing_attempts = 1000;
  fake->trace = &c.h.log;
  FireReconnectTimer();
  ASSERT_TRUE(WaitUntil([&] { return fake->attempts.load() >= 1; }));
  // The worker waits a second between attempts on a clock that no longer moves: only the
  // teardown's stop ends it.
  const uint64_t now = c.h.clock().NowMs();
  c.h.window.reset();
  EXPECT_EQ(c.h.clock().NowMs(), now);
  std::this_thread::sleep_for(50ms);
  // Every attempt came before the SDK object went, and none after.
  const std::vector<std::string> calls = c.h.log.All();
  const auto destroyed = std::find(calls.begin(), calls.end(), "client destroyed");
  ASSERT_NE(destroyed, calls.end());
  EXPECT_GE(std::count(calls.begin(), destroyed, "connect attempt"), 1);
  EXPECT_EQ(std::count(destroyed, calls.end(), "connect attempt"), 0);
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
  ASSERT_TRUE(c.LogInWithProfile());
  ASSERT_TRUE(receiver.DropControlConnection());
  ASSERT_TRUE(receiver.WaitForNoConnection(5000));
  // The reconnection starts from the SDK's report of the closed connection.
  ASSERT_TRUE(WaitUntil([&] { return ClientOf(dlg).GetState() == SDK_STATE_DISCONNECTED; }));

  // The window hears of it on its own thread: its notice stays open while the reconnection
  // that its timer starts runs, as the real notice's loop would.
  bool reconnected = false;
  c.dialogs.on_notice = [&] {
    reconnected = DriveReconnection(c.h);
    return vp::IDOK;
  };
  c.PumpUntilReconnectNotice();
  ASSERT_EQ(c.h.log.Count("RunReconnectNotice"), 1);
  ASSERT_TRUE(reconnected);
  EXPECT_EQ(dlg.PanelMode(), app::kPanelPresentation) << "not the disconnected panel";
  const auto logins = receiver.Logins();
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_TRUE(logins[1].accepted);
  EXPECT_EQ(logins[1].user, "presenter");
  EXPECT_EQ(ClientOf(dlg).GetState(), SDK_STATE_IDLE);
}

// What the main window shows: where it is, each element's place, picture and visibility, the
// place of each element's own window, and the window's picture on the screen.
struct WindowLook {
  struct Element {
    int id = 0, bitmap = 0, visible = 0;
    vp::Rect rect, window_rect;
    bool window_shown = false;
    bool operator==(const Element&) const = default;
  };
  vp::Rect window;
  std::vector<Element> elements;
  vp::Surface picture;
};

WindowLook LookOf(main_window_test::MainWindowHarness& h) {
  h.Pump();
  CQZinMainDlg& dlg = *h.window;
  WindowLook look;
  look.window = vp::GetWindowRect(dlg.hwnd());
  for (const CQZin* e : dlg.m_vecChildren) {
    WindowLook::Element element{e->m_nCtrlID, e->m_nBitmapID, e->m_bVisible, e->m_rect, {}, false};
    if (e->hwnd()) {
      element.window_rect = vp::GetWindowRect(e->hwnd());
      element.window_shown = vp::IsWindowVisible(e->hwnd());
    }
    look.elements.push_back(element);
  }
  look.picture = h.backend().Snapshot(dlg.hwnd());
  return look;
}

// The large interface shows the compact window while it reconnects; once the receiver is back
// the window is the one it was before the drop, in the same place, and its buttons work.
TEST(ReconnectReceiverTest, LargeInterfaceComesBackAsOneLayoutWhereItWas) {
  ReceiverConfig config;
  TestReceiver receiver(config);
  ASSERT_EQ(receiver.Start(), 0);
  main_window_test::HarnessOptions options;
  options.settings += "UISIZE=1\r\n";
  ConnectionHarness c(options);
  c.PointAt(receiver);
  CQZinMainDlg& dlg = c.Create();
  ASSERT_TRUE(c.LogInWithProfile());
  const WindowLook before = LookOf(c.h);
  ASSERT_EQ(before.window.Width(), CQZinMainDlg::kLargeWidth);

  bool reconnected = false;
  WindowLook during;
  c.dialogs.on_notice = [&] {
    during = LookOf(c.h);
    reconnected = DriveReconnection(c.h);
    return vp::IDOK;
  };
  ASSERT_TRUE(receiver.DropControlConnection());
  ASSERT_TRUE(WaitUntil([&] { return ClientOf(dlg).GetState() == SDK_STATE_DISCONNECTED; }));
  c.PumpUntilReconnectNotice();
  ASSERT_EQ(c.h.log.Count("RunReconnectNotice"), 1);
  ASSERT_TRUE(reconnected);
  EXPECT_EQ(during.window.Width(), CQZinMainDlg::kCompactWidth);
  EXPECT_EQ(during.window.left, before.window.left);
  EXPECT_EQ(during.window.top, before.window.top);

  const WindowLook after = LookOf(c.h);
  std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  vp::WritePngFile(before.picture, std::string(VELMORA_ARTEFACT_DIR) + "/large-before-drop.png");
  vp::WritePngFile(during.picture, std::string(VELMORA_ARTEFACT_DIR) + "/large-reconnecting.png");
  vp::WritePngFile(after.picture, std::string(VELMORA_ARTEFACT_DIR) + "/large-reconnected.png");
  EXPECT_EQ(after.window, before.window);
  ASSERT_EQ(after.elements.size(), before.elements.size());
  for (size_t i = 0; i < before.elements.size(); ++i) {
    SCOPED_TRACE(before.elements[i].id);
    const WindowLook::Element &a = after.elements[i], &b = before.elements[i];
    EXPECT_EQ(a.rect, b.rect);
    EXPECT_EQ(a.bitmap, b.bitmap);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(a.window_rect, b.window_rect);
    EXPECT_EQ(a.window_shown, b.window_shown);
  }
  EXPECT_EQ(DifferingPixels(after.picture, before.picture), 0);

  // The menu button drawn at the top right opens the menu.
  const vp::Rect menu = dlg.FindById(10009)->m_rect;
  c.h.backend().Click(
      vp::ClientToScreen(dlg.hwnd(), {(menu.left + menu.right) / 2, (menu.top + menu.bottom) / 2}));
  c.h.Pump();
  EXPECT_EQ(c.h.log.Count("ShowSystemMenu"), 1);
}

// The real SDK object projecting a paused split picture to the test receiver; the receiver drops
// the connection and takes the next one.
TEST(ReconnectReceiverTest, DroppedReceiverGetsItsSplitProjectionBackPausedAgain) {
  namespace wire = velmora::test_receiver::wire;
  using velmora::test_receiver::ImageStreamServer;
  IBClient::UseFrameSourceFactory(std::make_shared<velmora::testing::SyntheticFactory>(640, 480));
  ReceiverConfig config;
  config.width = 640;
  config.height = 480;
  config.codings = {2};
  std::unique_ptr<ImageStreamServer> image;
  std::unique_ptr<TestReceiver> receiver;
  auto start_receiver = [&] {
    receiver.reset();
    image = std::make_unique<ImageStreamServer>(640, 480);
    receiver = std::make_unique<TestReceiver>(config);
    receiver->SetImageConnectionHandler(image->Handler());
    receiver->SetAnswer(wire::kGetKey, {9, 8, 7, 6});
    ASSERT_EQ(receiver->Start(), 0);
  };
  start_receiver();
  {
    ConnectionHarness c;
    c.PointAt(*receiver);
    c.h.services.sdk.make = [] {
      auto client =
          std::make_unique<app::CQZJXSClientEx>(main_window_test::TestClientEnvironment());
      client->SetCaptureFactory(
          [] { return std::make_unique<vp::SyntheticFrameSource>(640, 480); });
      return client;
    };
    CQZinMainDlg& dlg = c.Create();
    ASSERT_TRUE(c.LogInWithProfile());
    ASSERT_EQ(ClientOf(dlg).StartPlayImage(2), 0) << ClientOf(dlg).GetErrorText();
    ASSERT_EQ(ClientOf(dlg).PausePlayImage(), 0) << ClientOf(dlg).GetErrorText();
    SearchHost(dlg).SetUIStateMask(ui_state::kConnected | ui_state::kImageSplit2 |
                                   ui_state::kImagePaused);

    // The SDK reports the closed connection; the window's notice stays open while the
    // reconnection that its timer starts runs, as the real notice's loop would.
    const size_t starts = receiver->CountFrames(wire::kStartPlayAckImage);
    bool reconnected = false;
    c.dialogs.on_notice = [&] {
      reconnected = DriveReconnection(c.h);
      return vp::IDOK;
    };
    ASSERT_TRUE(receiver->DropControlConnection());
    ASSERT_TRUE(WaitUntil([&] { return ClientOf(dlg).GetState() == SDK_STATE_DISCONNECTED; }));
    c.PumpUntilReconnectNotice();
    ASSERT_EQ(c.h.log.Count("RunReconnectNotice"), 1);
    ASSERT_TRUE(reconnected);

    const auto logins = receiver->Logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_TRUE(logins[1].accepted);
    const auto start = receiver->WaitForFrame(wire::kStartPlayAckImage, 5000, starts);
    ASSERT_TRUE(start) << ClientOf(dlg).GetErrorText();
    ASSERT_FALSE(start->payload.empty());
    EXPECT_EQ(start->payload[0], 2);
    EXPECT_EQ(MenuHost(dlg).ImagePlayPosition(), 2);
    EXPECT_EQ(ClientOf(dlg).GetState(), SDK_STATE_IMAGE_PAUSED) << "paused again";
  }
  receiver.reset();
  image.reset();
  IBClient::UseFrameSourceFactory(nullptr);
}

}  // namespace
}  // namespace connection_test
