// The main window on the headless window system with the real login, search and reconnection
// flows, scripted receiver dialogs, and an SDK object that talks to the in-process test receiver.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/receiver_search/receiver_connection_flows.h"
#include "app/receiver_search/reconnection.h"
#include "platform/net/interfaces.h"
#include "tests/app/main_window_fixture.h"
#include "tools/test-receiver/test_receiver.h"

namespace connection_test {

namespace vp = velmora::platform;
namespace app = velmora::app;
using main_window_test::CallLog;
using main_window_test::Click;
using main_window_test::ClientOf;
using main_window_test::CQZinMainDlg;
using main_window_test::ExpectNoSearchRunning;
using main_window_test::MenuHost;
using main_window_test::SearchHost;

// Answers the receiver dialogs from a script and records what they were opened with; the server
// list's refresh runs when asked for.
class ScriptedReceiverDialogs final : public app::ReceiverDialogs {
 public:
  explicit ScriptedReceiverDialogs(CallLog& log) : log_(log) {}
  app::LoginDialogAnswer RunLogin(const app::LoginDialogRequest& request) override {
    log_.Add("RunLogin " + vp::FormatIpv4(request.server_ip));
    login_device_names.push_back(request.device->DeviceName());
    if (logins.empty())
      return {};
    app::LoginDialogAnswer a = logins.front();
    logins.pop_front();
    return a;
  }
  app::ServerListAnswer RunServerList(const app::CommonDialogLook&,
                                      std::vector<velmora::dialogs::ServerListEntry> entries,
                                      int selected,
                                      const app::ServerListRefresh& refresh) override {
    log_.Add("RunServerList " + std::to_string(entries.size()));
    shown_entries = entries;
    if (on_list_open)
      on_list_open();
    if (refresh_in_list) {
      entries = refresh();
      refreshed_entries = entries;
    }
    return {server_list_result, std::move(entries), pick.value_or(selected)};
  }
  int RunReconnectNotice(const app::CommonDialogLook&, vp::Hwnd) override {
    log_.Add("RunReconnectNotice");
    return on_notice ? on_notice() : vp::IDCANCEL;
  }

  std::deque<app::LoginDialogAnswer> logins;
  std::vector<std::string> login_device_names;
  int server_list_result = vp::IDOK;
  std::optional<int> pick;
  bool refresh_in_list = false;
  std::vector<velmora::dialogs::ServerListEntry> shown_entries, refreshed_entries;
  std::function<int()> on_notice;
  std::function<void()> on_list_open;

 private:
  CallLog& log_;
};

// The SDK object of the receiver, with the picture start and the projector commands recorded
// instead of sent (the flows here are about what leads to them).
class RecordingClient final : public app::CQZJXSClientEx {
 public:
  explicit RecordingClient(CallLog& log)
      : app::CQZJXSClientEx(main_window_test::TestClientEnvironment()), log_(log) {}
  // The connections end while this object's overrides still exist.
  ~RecordingClient() override { ShutdownConnections(); }
  int StartPlayImage(PlayPosition p) override {
    log_.Add("StartPlayImage " + std::to_string(p));
    return 0;
  }
  // A serial command frame, as "SendUartCommand <command> <data bytes>".
  int GetValue(const uint8_t name[32], uint8_t[32], int) override {
    log_.Add("SendUartCommand " + std::to_string(name[4]) + " " + std::to_string(name[6] - 6));
    return 0;
  }

 private:
  CallLog& log_;
};

// The real login, search and reconnection flows, with the capture switch recorded and the user
// name of a test.
inline std::function<void(int)> RecordedDxeMode(CallLog& log) {
  return [&log](int mode) { log.Add("SetDXEMode " + std::to_string(mode)); };
}
inline std::string TestUserName() {
  return "presenter";
}

inline vp::FixedNetworkInterfaces& LoopbackOnly() {
  static vp::FixedNetworkInterfaces loopback{
      {{vp::MakeIpv4(127, 0, 0, 1), vp::MakeIpv4(255, 0, 0, 0)}}, vp::MakeIpv4(127, 255, 255, 255)};
  return loopback;
}

// A window whose SDK objects talk to `receiver` (control port, discovery port, loopback).
struct ConnectionHarness {
  explicit ConnectionHarness(main_window_test::HarnessOptions options = {}) : h(options) {
    h.services.connection = &flows;
    h.services.sdk.make = [this] { return std::make_unique<RecordingClient>(h.log); };
    h.services.sdk.interfaces = &LoopbackOnly();
    h.services.sdk.discovery_timeout_s = 1;
  }
  // The window goes first: it calls the flows while it is torn down.
  ~ConnectionHarness() { h.window.reset(); }
  void PointAt(const velmora::test_receiver::TestReceiver& receiver) {
    h.services.sdk.control_ports = {receiver.control_port()};
    h.services.sdk.discovery_low_port = h.services.sdk.discovery_high_port =
        receiver.discovery_port();
  }
  // The window's SDK objects are the program's own, talking to `receiver`.
  void UseRealClientsOn(const velmora::test_receiver::TestReceiver& receiver) {
    h.services.sdk.make = [] {
      return std::make_unique<app::CQZJXSClientEx>(main_window_test::TestClientEnvironment());
    };
    PointAt(receiver);
  }
  // Logs in to the receiver at 127.0.0.1 through the profile flow, as "anna" with `code`; true
  // when the login worked.
  bool LogInWithProfile(const std::string& code = "1234") {
    velmora::dialogs::ProfileRecord profile;
    profile.ServerIP = "127.0.0.1";
    profile.UserName = "anna";
    profile.LoginCode = code;
    h.window->UseProfile(profile);
    return flows.ConnectWithProfile(*h.window);
  }
  // Runs the window's messages until it has opened the reconnect notice (a lost connection it
  // heard of on its own thread), at most about a second.
  void PumpUntilReconnectNotice() {
    for (int i = 0; i < 200 && h.log.Count("RunReconnectNotice") == 0; ++i) {
      h.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The window's SDK objects are made as T; `made` points at the latest.
  template <typename T>
  void MakeClientsAs(T** made) {
    h.services.sdk.make = [made] {
      auto client = std::make_unique<T>();
      *made = client.get();
      return client;
    };
  }
  // The window without its start-up search (timer 164): each test runs the flow it tests.
  CQZinMainDlg& Create() {
    CQZinMainDlg& dlg = h.Create();
    vp::KillTimer(dlg.hwnd(), app::IDT_APSEARCH);
    // On the real clock it may have fallen due during the set-up: it runs to its end first.
    h.FinishStartUpSearch();
    h.log.Clear();
    return dlg;
  }
  app::CQZJXSClientEx& client() { return ClientOf(*h.window); }

  main_window_test::MainWindowHarness h;
  ScriptedReceiverDialogs dialogs{h.log};
  app::ReceiverConnectionFlows flows{dialogs, RecordedDxeMode(h.log), TestUserName};
};

// An SDK object whose receiver answers the reconnection as scripted; the worker calls it. With
// `trace` set, each connect attempt and the object's end are added to it (it outlives the object).
class ReconnectClient final : public app::CQZJXSClientEx {
 public:
  ReconnectClient() : app::CQZJXSClientEx(main_window_test::TestClientEnvironment()) {}
  ~ReconnectClient() override {
    if (CallLog* log = trace.load())
      log->Add("client destroyed");
  }
  int ConnectToDeviceThruIP(vp::Ipv4Net, DeviceRecord*, int) override {
    const int n = ++attempts;
    if (CallLog* log = trace.load())
      log->Add("connect attempt");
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
  std::atomic<CallLog*> trace{nullptr};
  std::mutex mutex;
  std::vector<std::string> plays, logins;
};

// Moves the window's clock on a second at a time until the reconnect worker has ended, then runs
// what it posted.
inline bool DriveReconnection(main_window_test::MainWindowHarness& h) {
  CQZinMainDlg& dlg = *h.window;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    if (dlg.IsReconnectDone() && !dlg.workers().IsRunning(app::kReconnectWorker)) {
      h.Pump();
      return true;
    }
    h.Advance(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// How many pixels two pictures of the window differ in; -1 when their sizes differ.
inline int DifferingPixels(const vp::Surface& a, const vp::Surface& b) {
  if (a.size() != b.size())
    return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x)
      n += a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
  }
  return n;
}

}  // namespace connection_test
