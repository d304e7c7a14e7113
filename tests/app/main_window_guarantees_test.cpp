// Promises of the main window and its SDK object that no other test holds to, each checked from
// outside: the calls the receiver's SDK object got, the order of the system settings written,
// the login-code window, the touch plug-in's calls and the client log's lines.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/login/login_code_osd.h"
#include "platform/core/shared_library.h"
#include "platform/system/windows_version.h"
#include "tests/app/connection_fixture.h"
#include "tests/facade/facade_fixture.h"
#include "tests/stream/stream_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace connection_test {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
namespace ui_state = app::ui_state;

using velmora::testing::WaitUntil;

// A reconnection after a lost connection starts the picture again where it played.
Lines PlayAfterAReconnection() {
  ConnectionHarness c;
  ReconnectClient* fake = nullptr;
  c.MakeClientsAs(&fake);
  CQZinMainDlg& dlg = c.Create();
  fake->m_dwReceiverIp = vp::MakeIpv4(10, 0, 0, 7);
  fake->m_strLoginCode = "1234";
  SearchHost(dlg).SetUIStateMask(ui_state::kConnected | ui_state::kImageFullScreen);
  SearchHost(dlg).ShowConnectedPanel(true);
  fake->position = PLAY_POSITION_FULL;
  vp::SetTimer(dlg.hwnd(), app::IDT_RECONNECT, app::kReconnectMs);
  c.h.Advance(app::kReconnectMs);
  if (!DriveReconnection(c.h))
    return {"the reconnection never ended"};
  return fake->Plays();
}

// Both the presentation power scheme and the keep-awake settings hold the screen saver; the exit
// puts the scheme back first, so the settings saved before the program are the last written.
Lines SettingsPutBackAtTheExit() {
  main_window_test::HarnessOptions options;
  options.settings = "[JXS]\r\nAutoWifi=false\r\nAutoPowerManager=true\r\nCapLayer=false\r\n";
  // Both outlive the window.
  velmora::testing::FakePowerBackend power = main_window_test::BalancedPowerSchemes();
  main_window_test::KeepAwakeBesidePower keep_awake(power.log);
  main_window_test::MainWindowHarness h(options);
  h.services.power = &power;
  h.services.keep_awake = &keep_awake;
  CQZinMainDlg& w = h.Create();
  vp::KillTimer(w.hwnd(), app::IDT_APSEARCH);
  power.log.clear();
  vp::PostMessage(w.hwnd(), vp::WM_CLOSE);
  vp::RunModalLoop(w.hwnd());
  Lines written;
  for (const std::string& call : power.log) {
    if (call == "PowerSetActiveScheme" || call == "keep-awake restored")
      written.push_back(call);
  }
  return written;
}

bool LoginCodeWindowShown() {
  const std::string name = app::LoginCodeOsd::kClassName;
  return vp::FindWindow(&name, nullptr) != vp::Hwnd{};
}

// The reconnect button drops the receiver: its login code is not shown any more.
Lines LoginCodeAfterTheReconnectButton() {
  velmora::test_receiver::TestReceiver receiver;
  if (receiver.Start() != 0)
    return {"no receiver"};
  ConnectionHarness c;
  c.PointAt(receiver);
  CQZinMainDlg& dlg = c.Create();
  if (!c.LogInWithProfile("1234"))
    return {"no login"};
  Lines seen;
  dlg.DoEvent(DOEVENT_OSD_PRESSED, nullptr);
  seen.push_back(LoginCodeWindowShown() ? "code shown" : "no code");
  c.flows.HideLoginCodeOsd(dlg);
  main_window_test::Click(dlg, 10007);
  dlg.DoEvent(DOEVENT_OSD_PRESSED, nullptr);
  seen.push_back(LoginCodeWindowShown() ? "code shown" : "no code");
  return seen;
}

// The SDK object starts the picture with the facade's own start: the remote-input provider's
// start would also start the touch plug-in, which the receiver's own start order does.
Lines PictureStartLeavesTheTouchPlugInAlone() {
  vp::WindowsVersionFields windows8 = vp::Windows7Fields();
  windows8.minor = 2;  // the touch plug-in is loaded from Windows 8 on
  vp::FixedWindowsVersion version(windows8);
  vp::ScopedWindowsVersionProvider scoped(version);
  IBClient::UseFrameSourceFactory(std::make_shared<velmora::testing::SyntheticFactory>(640, 480));
  const velmora::test_receiver::ReceiverConfig config = velmora::testing::SmallReceiver();
  velmora::test_receiver::ImageStreamServer image(config.width, config.height);
  Lines seen;
  {
    velmora::test_receiver::TestReceiver receiver(config);
    receiver.SetImageConnectionHandler(image.Handler());
    if (receiver.Start() != 0)
      return {"no receiver"};
    app::SdkClientEnvironment environment = main_window_test::TestClientEnvironment();
    environment.input.touch_library = FAKE_TOUCH_LIBRARY;
    const vp::SharedLibrary fake(FAKE_TOUCH_LIBRARY);
    using TakeCalls = void(char*, size_t);
    TakeCalls* take_calls = fake.Symbol<TakeCalls>("FakeTouchTakeCalls");
    app::CQZJXSClientEx client(environment);
    client.SetControlPorts({receiver.control_port()});
    if (client.Login(receiver.address(), "presenter", config.login_code) != 0)
      return {"no login"};
    char calls[512] = {};
    take_calls(calls, sizeof calls);
    seen.push_back("start " + std::to_string(client.StartPlayImage(PLAY_POSITION_FULL)));
    take_calls(calls, sizeof calls);
    std::istringstream lines(calls);
    for (std::string line; std::getline(lines, line);)
      seen.push_back("touch " + line);
    client.StopPlayImage();
  }
  IBClient::UseFrameSourceFactory(nullptr);
  return seen;
}

// A worker that is still running when the exit's bound has passed is named in the client log.
Lines LateWorkerAtTheTeardown() {
  velmora::testing::TempDir dir;
  const std::string log_path = (dir.path() / "client.log").string();
  main_window_test::HarnessOptions options;
  options.settings += "LogFile2=" + log_path + "\r\n";
  main_window_test::MainWindowHarness h(options);
  auto warned = [&log_path] {
    std::stringstream text;
    text << std::ifstream(log_path).rdbuf();
    return text.str().find("Waiting for the worker reconnect to end") != std::string::npos;
  };
  // Past the bound on the window's clock when the stop comes, and still running until the
  // warning is written (or a few seconds have passed).
  h.connection.reconnect_body = [&h, &warned](vp::ThreadStop& stop) {
    while (stop.WaitFor(vp::Clock::Duration(60'000))) {
    }
    h.clock().Advance(10s);
    WaitUntil(warned);
  };
  CQZinMainDlg& w = h.Create();
  vp::KillTimer(w.hwnd(), app::IDT_APSEARCH);
  vp::SetTimer(w.hwnd(), app::IDT_RECONNECT, 1000);
  h.Advance(1000);
  if (!WaitUntil([&] { return w.workers().IsRunning(app::kReconnectWorker); }))
    return {"no worker"};
  h.window.reset();
  return {warned() ? "warned" : "not warned"};
}

TEST(MainWindowGuarantees, EachHoldsAsSeenFromOutside) {
  struct Row {
    const char* promise;
    std::function<Lines()> observe;
    Lines expected;
  };
  const Row rows[] = {
      {"a full-screen play comes back after a reconnection", PlayAfterAReconnection, {"start 128"}},
      {"the exit puts the power scheme back before the keep-awake settings",
       SettingsPutBackAtTheExit,
       {"PowerSetActiveScheme", "keep-awake restored"}},
      {"the reconnect button forgets the login code",
       LoginCodeAfterTheReconnectButton,
       {"code shown", "no code"}},
      {"the picture start bypasses the remote-input provider",
       PictureStartLeavesTheTouchPlugInAlone,
       {"start 0"}},
      {"a late worker is named in the client log", LateWorkerAtTheTeardown, {"warned"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.promise);
    EXPECT_EQ(row.observe(), row.expected);
  }
}

}  // namespace
}  // namespace connection_test
