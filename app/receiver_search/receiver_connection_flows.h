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
  // the capture library's switch; `login_name` the PC's user name.
  ReceiverConnectionFlows(ReceiverDialogs& dialogs, std::function<void(int)> set_dxe_mode,
                          std::function<std::string()> login_name);

  bool ConnectWithProfile(CQZinMainDlg& dlg) override;
  bool LoginWithDialog(CQZinMainDlg& dlg, const std::string& address) override;
  void ConnectFromServerList(CQZinMainDlg& dlg) override;
  std::function<void(platform::ThreadStop&)> MakeAutoReconnect(CQZinMainDlg& dlg) override;
  void ShowReconnectDialog(CQZinMainDlg& dlg) override;
  void StartReconnect(CQZinMainDlg& dlg) override;
  void ResetConnection(CQZinMainDlg& dlg) override;
  void ShowLoginCode(CQZinMainDlg& dlg) override;
  void HideLoginCodeOsd(CQZinMainDlg& dlg) override;
  void ShowLoginFailure(CQZinMainDlg& dlg) override;
  void ApplyLoginQuality(CQZinMainDlg& dlg) override;
  void VirtualScreenStep(CQZinMainDlg& dlg) override;

  LoginCodeOsd& login_code_osd() { return osd_; }
  const LoginEnvironment& environment() const { return env_; }

 private:
  ReceiverDialogs& dialogs_;
  LoginEnvironment env_;
  LoginCodeOsd osd_;
};

}  // namespace velmora::app
