// Logging in: the pure pieces as tables, then the flows against the in-process test receiver on
// the headless window system with scripted dialogs, and the login-code window.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/login/login_text.h"
#include "app/main_window/common_dialog_adapter.h"
#include "tests/app/connection_fixture.h"

using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::ProfileRecord;
namespace common_dlg_id = velmora::dialogs::common_dlg_id;

namespace connection_test {
namespace {

namespace wire = velmora::test_receiver::wire;
using velmora::test_receiver::ReceiverConfig;
using velmora::test_receiver::TestReceiver;

TEST(DeviceFeaturesTest, FlagsCountFromTheFirstBlankAndNeverReadPastTheText) {
  struct Case {
    const char* text;
    bool media;
    bool split;
  };
  const Case cases[] = {
      {"QZELM 0100000", true, false},  // blank at 5: media at 7, split at 12
      {"QZELM 0000001", false, true},
      {"QZELM 0100001", true, true},
      {"QZELM 1011110", false, false},
      {"X1xxxx1", true, true},    // no blank: positions 1 and 6
      {"QZELM 0", false, false},  // both positions past the end of the text
      {"QZELM 01", true, false},  // split past the end
      {"", false, false},
  };
  for (const Case& c : cases) {
    const auto features = velmora::app::ReadDeviceFeatures(c.text);
    EXPECT_EQ(features.media_supported, c.media) << c.text;
    EXPECT_EQ(features.split_allowed, c.split) << c.text;
  }
}

TEST(LoginTextTest, UserNameIsUserElseThePasswordDatabase) {
  auto env = [](const char* user) {
    return [user](const char* name) -> const char* {
      return std::string(name) == "USER" ? user : nullptr;
    };
  };
  auto db = [] { return std::string("from-passwd"); };
  EXPECT_EQ(velmora::app::LoginUserName(env("anna"), db), "anna");
  EXPECT_EQ(velmora::app::LoginUserName(env(""), db), "from-passwd");
  EXPECT_EQ(velmora::app::LoginUserName(env(nullptr), db), "from-passwd");
}

TEST(LoginTextTest, AnsiToUtf8KeepsUtf8AndFailsWithoutTouchingTheOutput) {
  std::string out = "unchanged";
  EXPECT_EQ(velmora::app::AnsiToUtf8("J\xC3\xA9r\xC3\xB4me", &out), 9);
  EXPECT_EQ(out, "J\xC3\xA9r\xC3\xB4me");
  // Not UTF-8 and, in the tests' ASCII locale, not convertible either.
  out = "unchanged";
  const char* saved = std::getenv("LC_ALL");
  const bool had_locale = saved != nullptr;
  const std::string previous = had_locale ? saved : "";
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(velmora::app::AnsiToUtf8("J\xE9r\xF4me", &out), 0);
  EXPECT_EQ(out, "unchanged");
  if (had_locale)
    ::setenv("LC_ALL", previous.c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

class LoginFlowTest : public ::testing::Test {
 protected:
  void StartReceiver(ReceiverConfig config = {}) {
    receiver = std::make_unique<TestReceiver>(config);
    ASSERT_EQ(receiver->Start(), 0);
    c.PointAt(*receiver);
  }
  app::LoginDialogAnswer Typed(const std::string& user, const std::string& code,
                               vp::Ipv4Net address = vp::MakeIpv4(127, 0, 0, 1)) {
    return {true, address, user, code};
  }

  ConnectionHarness c;
  std::unique_ptr<TestReceiver> receiver;
};

TEST_F(LoginFlowTest, ReceiverWithoutCodeLogsInWithoutDialogAndTheCodeWindowStaysShut) {
  ReceiverConfig config;
  config.needs_login_code = false;
  StartReceiver(config);
  CQZinMainDlg& dlg = c.Create();
  DeviceRecord record{};
  ASSERT_EQ(c.client().ConnectToDeviceThruIP(receiver->address(), &record, 5), 0);
  app::ApplyDeviceRecord(dlg, record);
  ASSERT_EQ(c.client().m_bNoCodeNeeded, 1);

  EXPECT_TRUE(c.flows.LoginWithDialog(dlg, ""));
  EXPECT_EQ(c.h.log.Count("RunLogin 0.0.0.0"), 0);
  ASSERT_EQ(receiver->Logins().size(), 1u);
  EXPECT_EQ(receiver->Logins()[0].user, "presenter");
  EXPECT_TRUE(receiver->Logins()[0].accepted);
  EXPECT_EQ(MenuHost(dlg).ServerIp(), receiver->address());
  EXPECT_EQ(dlg.UIState(), app::ui_state::kConnected);
  EXPECT_EQ(c.h.log.Count("SendUartCommand 53 0"), 1);
  EXPECT_EQ(c.h.log.Count("SetDXEMode 1"), 1);

  c.flows.ShowLoginCode(dlg);
  EXPECT_FALSE(c.flows.login_code_osd().hwnd()) << "no code to show";
  c.client().m_strLoginCode = dlg.settings().values().built_in_login_code;
  c.flows.ShowLoginCode(dlg);
  EXPECT_FALSE(c.flows.login_code_osd().hwnd()) << "the built-in code is never shown";
}

TEST_F(LoginFlowTest, WrongCodeShowsTheMessageAndTheDialogAgainThenTheRightCodeConnects) {
  StartReceiver();
  CQZinMainDlg& dlg = c.Create();
  c.dialogs.logins = {Typed("J\xC3\xA9r\xC3\xB4me", "9999"), Typed("J\xC3\xA9r\xC3\xB4me", "1234")};

  EXPECT_TRUE(app::ConnectByDialog(dlg, c.flows.environment()));

  EXPECT_EQ(c.h.log.Count("RunLogin 0.0.0.0"), 1);
  EXPECT_EQ(c.h.log.Count("RunLogin 127.0.0.1"), 1) << "the dialog opens again on the address";
  const auto logins = receiver->Logins();
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_FALSE(logins[0].accepted);
  EXPECT_TRUE(logins[1].accepted);
  EXPECT_EQ(logins[1].user, "J\xC3\xA9r\xC3\xB4me") << "sent in UTF-8";
  EXPECT_EQ(c.h.log.Count("ShowMessage 10 0 Warning"), 1);
  EXPECT_EQ(MenuHost(dlg).LoginCode(), "1234");
  EXPECT_EQ(c.client().m_strLoginCode, "1234");
  EXPECT_EQ(c.client().m_strDeviceName, receiver->config().name);
  EXPECT_EQ(c.client().m_dwReceiverIp, receiver->address());
  EXPECT_EQ(dlg.PanelMode(), app::kPanelPresentation);
  EXPECT_EQ(c.h.log.Count("StartPlayImage 128"), 1) << "a free receiver projects at once";
}

TEST_F(LoginFlowTest, UnreachableAddressWarnsAndReopensTheDialogOnIt) {
  StartReceiver();
  CQZinMainDlg& dlg = c.Create();
  receiver->Stop();
  c.dialogs.logins = {Typed("anna", "1234")};

  EXPECT_FALSE(app::ConnectByDialog(dlg, c.flows.environment()));

  EXPECT_EQ(c.h.log.Count("ShowMessage 10 0 Warning"), 1);
  EXPECT_EQ(c.h.dialogs.last_text.rfind("Cannot establish connection", 0), 0u)
      << c.h.dialogs.last_text;
  EXPECT_EQ(c.h.log.Count("RunLogin 127.0.0.1"), 1) << "opened again on the typed address";
  EXPECT_TRUE(receiver->Logins().empty());
  // The failure look: the reconnect button shown, the status image the failed one.
  EXPECT_EQ(dlg.FindElement("QZINMAIN_RECONNECT_BUTTON")->m_bVisible, 1);
  EXPECT_EQ(dlg.FindElement("QZINMAIN_CONNECT_STATUS_IMAGE")->m_nBitmapID, 5075);
  EXPECT_EQ(c.h.log.Count("StartPlayImage 128"), 0);
}

TEST_F(LoginFlowTest, BusyReceiverConnectsWithoutProjecting) {
  StartReceiver();
  receiver->SetAnswer(wire::kGetDeviceStatus, {1, 0});
  CQZinMainDlg& dlg = c.Create();
  c.dialogs.logins = {Typed("anna", "1234")};

  EXPECT_TRUE(app::ConnectByDialog(dlg, c.flows.environment()));

  EXPECT_EQ(c.h.log.Count("StartPlayImage 128"), 0);
  EXPECT_EQ(dlg.UIState(), app::ui_state::kImageStopped);
  EXPECT_EQ(dlg.PanelMode(), app::kPanelPresentation);
}

TEST_F(LoginFlowTest, ProfileConnectsWithItsCodeAndNameAndAWrongOneEndsWithTheMessage) {
  StartReceiver();
  CQZinMainDlg& dlg = c.Create();
  ProfileRecord profile;
  profile.ProfileName = "Room 4";
  profile.ServerIP = "127.0.0.1";
  profile.UserName = "anna";
  profile.LoginCode = "0000";
  dlg.UseProfile(profile);
  EXPECT_FALSE(c.flows.ConnectWithProfile(dlg));
  EXPECT_EQ(c.h.log.Count("StartPlayImage 128"), 0);

  profile.LoginCode = "1234";
  dlg.UseProfile(profile);
  EXPECT_TRUE(c.flows.ConnectWithProfile(dlg));
  EXPECT_EQ(c.client().m_strDeviceName, "Room 4");
  EXPECT_EQ(MenuHost(dlg).LoginCode(), "1234");
  EXPECT_EQ(c.h.log.Count("StartPlayImage 128"), 1);
  const bool best = dlg.settings().values().m_bQualityBest;
  EXPECT_EQ(c.h.log.Count(best ? "OnMenuCommand 2019" : "OnMenuCommand 2018"), 1);

  // The login named the receiver's network and the next Wi-Fi switch takes no profile's: after
  // a lost connection the switch joins that network again, without the list.
  dlg.OnSdkEvent({app::SdkEventKind::kConnectClose});
  ASSERT_EQ(c.h.log.Count("RunReconnectNotice"), 1);
  c.h.log.Clear();
  vp::ScriptedWlanBackend::Network office;
  office.info = {"Office", "wlan0", 80, 1};
  c.h.wlan->SetNetworks({office});
  dlg.ConnectAccessPoint();
  EXPECT_EQ(c.h.log.Count("AccessPointDialog 1"), 0);
  std::vector<std::string> joins;
  for (const std::string& call : c.h.wlan->Calls()) {
    if (call.starts_with("WlanJoin"))
      joins.push_back(call);
  }
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_NE(joins[0].find(" " + receiver->config().name + " "), std::string::npos) << joins[0];
}

TEST_F(LoginFlowTest, CancelledDialogEndsTheFlowWithTheFailureLook) {
  StartReceiver();
  CQZinMainDlg& dlg = c.Create();
  EXPECT_FALSE(app::ConnectByDialog(dlg, c.flows.environment()));
  EXPECT_TRUE(receiver->Logins().empty());
  EXPECT_EQ(dlg.FindElement("QZINMAIN_RECONNECT_BUTTON")->m_bVisible, 1);

  // Once the exit runs, no login dialog opens any more (it would hold the ending program).
  c.h.log.Clear();
  dlg.SetExitConfirming(true);
  c.dialogs.logins = {Typed("anna", "1234")};
  EXPECT_FALSE(app::ConnectByDialog(dlg, c.flows.environment()));
  EXPECT_EQ(c.h.log.Count("RunLogin 0.0.0.0"), 0);
}

// The login-code window: size by desktop width, top-left, keep-above without a taskbar entry,
// replaced by a second show, hidden by a click, ended by the window's timer 169.
TEST(LoginCodeWindowTest, SizesByDesktopWidthHidesOnClickAndEndsWithTheTimer) {
  for (const auto& [screen, width] :
       {std::pair{vp::Size{800, 600}, 340}, std::pair{vp::Size{1280, 720}, 440}}) {
    main_window_test::HarnessOptions options;
    options.screen = screen;
    ConnectionHarness c(options);
    CQZinMainDlg& dlg = c.Create();
    c.client().m_strLoginCode = "4711";
    c.flows.ShowLoginCode(dlg);
    const vp::Hwnd first = c.flows.login_code_osd().hwnd();
    ASSERT_TRUE(first);
    EXPECT_EQ(vp::GetWindowRect(first), vp::Rect::FromXywh(0, 0, width, 58));
    EXPECT_EQ(
        vp::WindowSystem::Current()->GetExStyle(first) & (vp::WS_EX_TOOLWINDOW | vp::WS_EX_TOPMOST),
        vp::WS_EX_TOOLWINDOW | vp::WS_EX_TOPMOST);
    EXPECT_TRUE(vp::IsWindowVisible(first));

    c.h.Advance(6000);
    c.flows.ShowLoginCode(dlg);  // pressed again: a new window and a new ten seconds
    const vp::Hwnd second = c.flows.login_code_osd().hwnd();
    EXPECT_FALSE(vp::IsWindow(first));
    c.h.Advance(6000);
    EXPECT_TRUE(vp::IsWindow(second)) << "the first press's ten seconds no longer count";

    c.h.backend().Click({10, 10});
    c.h.Pump();
    EXPECT_TRUE(vp::IsWindow(second));
    EXPECT_FALSE(vp::IsWindowVisible(second)) << "a click hides, not destroys";
    c.h.Advance(4000);
    EXPECT_FALSE(vp::IsWindow(second));
  }
}

// The window with the real receiver dialogs and flows, its SDK objects talking to `receiver`.
struct RealDialogsHarness {
  explicit RealDialogsHarness(const TestReceiver& receiver) {
    h.services.connection = &flows;
    h.services.sdk.make = [this] { return std::make_unique<RecordingClient>(h.log); };
    h.services.sdk.interfaces = &LoopbackOnly();
    h.services.sdk.discovery_timeout_s = 1;
    h.services.sdk.control_ports = {receiver.control_port()};
    h.services.sdk.discovery_low_port = h.services.sdk.discovery_high_port =
        receiver.discovery_port();
  }
  // The window goes first: it calls the flows while it is torn down.
  ~RealDialogsHarness() { h.window.reset(); }

  main_window_test::MainWindowHarness h;
  app::CommonDialogAdapter adapter{h.services.wifi.dialogs};
  app::CommonDlgReceiverDialogs dialogs{adapter, [] { return std::string("presenter"); }};
  app::ReceiverConnectionFlows flows{dialogs, RecordedDxeMode(h.log), TestUserName};
};

// The start-up flow with the real dialogs: no stored profile, so the search finds the receiver,
// the presenter takes it from the list with Enter, types the code the receiver shows, and the
// window projects.
TEST(StartUpFlowTest, FindsTheReceiverAndLogsInWithTheCodeItShows) {
  TestReceiver receiver;
  ASSERT_EQ(receiver.Start(), 0);
  RealDialogsHarness real(receiver);
  main_window_test::MainWindowHarness& h = real.h;
  CQZinMainDlg& dlg = h.Create();

  // The presenter's hands: another thread looks for each dialog as it opens and acts on the UI
  // thread, as input would.
  std::atomic<int> stage{0};
  std::atomic<bool> done{false};
  std::thread hands([&] {
    const std::string list = "Available Server List", login = "Login";
    for (int i = 0; i < 3000 && stage < 2 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (stage == 0) {
        if (const vp::Hwnd w = vp::FindWindow(nullptr, &list)) {
          stage = 1;
          vp::PostTask(w, [&] { h.backend().KeyDown(vp::VK_RETURN); });
        }
      } else if (const vp::Hwnd w = vp::FindWindow(nullptr, &login)) {
        stage = 2;
        vp::PostTask(w, [&, w] {
          auto* dialog = dynamic_cast<CQZCommonDlg*>(vp::WindowSystem::Current()->FromHandle(w));
          dialog->Edit(common_dlg_id::kLoginCodeEdit)->SetText("1234");
          h.backend().KeyDown(vp::VK_RETURN);
        });
      }
    }
  });
  h.Advance(app::kApSearchMs);
  h.FinishStartUpSearch();
  done = true;
  hands.join();

  EXPECT_EQ(stage, 2);
  const auto logins = receiver.Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].accepted);
  EXPECT_EQ(logins[0].user, "presenter");
  EXPECT_EQ(MenuHost(dlg).LoginCode(), "1234");
  EXPECT_TRUE(SearchHost(dlg).IsFromServerList());
  EXPECT_EQ(ClientOf(dlg).m_strDeviceName, receiver.config().name);
  EXPECT_EQ(h.log.Count("StartPlayImage 128"), 1);
  h.window.reset();
}

// The login dialog typed into as the presenter does, from the address on: the address typed is
// the one logged in to.
TEST(LoginDialogTypingTest, TheTypedAddressIsTheOneLoggedInTo) {
  TestReceiver receiver;
  ASSERT_EQ(receiver.Start(), 0);
  RealDialogsHarness real(receiver);
  main_window_test::MainWindowHarness& h = real.h;
  CQZinMainDlg& dlg = h.Create();
  vp::KillTimer(dlg.hwnd(), app::IDT_APSEARCH);

  // The presenter's hands: once a login dialog has put the focus in a field, type the address
  // (where it opens), Tab over the user name to the code, type it and press Enter. A dialog
  // that opens again after a failed login is cancelled.
  std::atomic<int> typed_into{0};
  std::atomic<bool> done{false};
  std::thread hands([&] {
    const std::string login = "Login";
    vp::Hwnd last;
    for (int i = 0; i < 2000 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const vp::Hwnd w = vp::FindWindow(nullptr, &login);
      // A field of that dialog has the focus (not the dialog itself, nor another window).
      vp::Hwnd top = vp::GetFocus();
      while (top && vp::GetParent(top))
        top = vp::GetParent(top);
      if (!w || w == last || top != w || vp::GetFocus() == w)
        continue;
      last = w;
      const bool first = typed_into++ == 0;
      vp::PostTask(w, [&h, first] {
        if (!first) {
          h.backend().KeyDown(vp::VK_ESCAPE);
          return;
        }
        h.backend().TypeText("127.0.0.1");
        h.backend().KeyDown(vp::VK_TAB);
        h.backend().KeyDown(vp::VK_TAB);
        h.backend().TypeText("1234");
        h.backend().KeyDown(vp::VK_RETURN);
      });
    }
  });
  const bool connected = app::ConnectByDialog(dlg, real.flows.environment());
  done = true;
  hands.join();

  EXPECT_TRUE(connected);
  EXPECT_EQ(typed_into, 1) << "one dialog, typed once";
  EXPECT_EQ(vp::FormatIpv4(MenuHost(dlg).ServerIp()), "127.0.0.1");
  const auto logins = receiver.Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].accepted);
  EXPECT_EQ(logins[0].user, "presenter");
  h.window.reset();
}

}  // namespace
}  // namespace connection_test
