// The main window on the headless window system with the real login, search and reconnection
// flows, scripted receiver dialogs, and an SDK object that talks to the in-process test receiver.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/receiver_search/receiver_connection_flows.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "platform/net/interfaces.h"
#include "tests/app/main_window_fixture.h"
#include "tools/test-receiver/test_receiver.h"

namespace connection_test {

namespace vp = velmora::platform;
namespace app = velmora::app;
using main_window_test::CallLog;
using main_window_test::CQZinMainDlg;

// Answers the receiver dialogs from a script and records what they were opened with.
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
                                      std::vector<ServerListEntry> entries, int selected,
                                      const app::ServerListRefresh& refresh) override {
    log_.Add("RunServerList " + std::to_string(entries.size()));
    shown_entries = entries;
    if (on_list_open)
      on_list_open();
    CQZCommonDlg dialog;
    dialog.m_vecServers = std::move(entries);
    if (refresh_in_list) {
      refresh(dialog);
      refreshed_entries = dialog.m_vecServers;
    }
    return {server_list_result, dialog.m_vecServers, pick.value_or(selected)};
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
  std::vector<ServerListEntry> shown_entries, refreshed_entries;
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
    h.log.Clear();
    return dlg;
  }
  app::CQZJXSClientEx& client() { return *h.window->m_pClient; }

  main_window_test::MainWindowHarness h;
  ScriptedReceiverDialogs dialogs{h.log};
  app::ReceiverConnectionFlows flows{dialogs, RecordedDxeMode(h.log), TestUserName};
};

}  // namespace connection_test
