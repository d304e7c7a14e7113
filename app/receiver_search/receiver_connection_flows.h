// The main window's login, search and reconnection: the flows of app/login and
// app/receiver_search behind the window's ReceiverConnection, with the login-code window they own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/login/login_code_osd.h"
#include "app/login/login_flows.h"
#include "app/main_window/receiver_connection.h"

namespace velmora::app {

class ReceiverConnectionFlows final : public ReceiverConnection {
 public:
  // `dialogs` runs the login dialog, the server list and the reconnect notice; `set_dxe_mode` is
  // the capture library's switch (empty: not switched); `login_name` the PC's user name, required
  // (std::invalid_argument without it).
  ReceiverConnectionFlows(ReceiverDialogs& dialogs, std::function<void(int)> set_dxe_mode,
                          std::function<std::string()> login_name);

  bool ConnectWithProfile(ReceiverSearchHost& host) override;
  bool LoginWithDialog(ReceiverSearchHost& host, const std::string& address) override;
  void ConnectFromServerList(ReceiverSearchHost& host,
                             std::optional<std::vector<DeviceRecord>> found) override;
  std::function<void(platform::ThreadStop&)> MakeAutoReconnect(ReceiverSearchHost& host) override;
  void ShowReconnectDialog(ReceiverSearchHost& host) override;
  void StartReconnect(ReceiverSearchHost& host) override;
  void ResetConnection(ReceiverSearchHost& host) override;
  void ShowLoginCode(ReceiverSearchHost& host) override;
  void HideLoginCodeOsd(ReceiverSearchHost& host) override;
  void ShowLoginFailure(ReceiverSearchHost& host) override;
  void ApplyLoginQuality(ReceiverSearchHost& host) override;
  void VirtualScreenStep(ReceiverSearchHost& host) override;

  LoginCodeOsd& login_code_osd() { return osd_; }
  const LoginEnvironment& environment() const { return env_; }

 private:
  ReceiverDialogs& dialogs_;
  LoginEnvironment env_;
  LoginCodeOsd osd_;
};

}  // namespace velmora::app
