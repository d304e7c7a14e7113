#include "app/receiver_search/receiver_connection_flows.h"

#include "app/login/login_text.h"
#include "app/main_window/CQZinMainDlg.h"
#include "app/receiver_search/receiver_search.h"
#include "app/receiver_search/reconnection.h"
#include "platform/ui/user.h"

namespace velmora::app {

ReceiverConnectionFlows::ReceiverConnectionFlows(ReceiverDialogs& dialogs,
                                                 std::function<void(int)> set_dxe_mode,
                                                 std::function<std::string()> login_name)
    : dialogs_(dialogs) {
  env_.dialogs = &dialogs_;
  env_.set_dxe_mode = std::move(set_dxe_mode);
  env_.login_name = login_name ? std::move(login_name) : [] { return LoginUserName(); };
}

bool ReceiverConnectionFlows::ConnectWithProfile(CQZinMainDlg& dlg) {
  return velmora::app::ConnectWithProfile(dlg, env_);
}

bool ReceiverConnectionFlows::LoginWithDialog(CQZinMainDlg& dlg, const std::string& address) {
  return velmora::app::LoginWithDialog(dlg, env_, address.c_str());
}

void ReceiverConnectionFlows::ConnectFromServerList(CQZinMainDlg& dlg) {
  velmora::app::ConnectFromServerList(dlg, env_);
}

std::function<void(platform::ThreadStop&)> ReceiverConnectionFlows::MakeAutoReconnect(
    CQZinMainDlg& dlg) {
  return velmora::app::MakeAutoReconnect(dlg, env_.login_name());
}

void ReceiverConnectionFlows::ShowReconnectDialog(CQZinMainDlg& dlg) {
  velmora::app::ShowReconnectDialog(dlg, dialogs_);
}

void ReceiverConnectionFlows::StartReconnect(CQZinMainDlg& dlg) {
  velmora::app::StartReconnect(dlg);
}

void ReceiverConnectionFlows::ResetConnection(CQZinMainDlg& dlg) {
  velmora::app::ResetConnection(dlg);
}

void ReceiverConnectionFlows::ShowLoginCode(CQZinMainDlg& dlg) {
  const std::string& code = dlg.m_pClient->m_strLoginCode;
  if (code.empty() || code == dlg.settings().values().built_in_login_code)
    return;
  osd_.Show(code);
  platform::SetTimer(dlg.hwnd(), IDT_HIDEOSD, kHideOsdMs);
}

void ReceiverConnectionFlows::HideLoginCodeOsd(CQZinMainDlg&) {
  osd_.Hide();
}

void ReceiverConnectionFlows::ShowLoginFailure(CQZinMainDlg& dlg) {
  ShowLoginFailureLook(dlg);
}

void ReceiverConnectionFlows::ApplyLoginQuality(CQZinMainDlg& dlg) {
  velmora::app::ApplyLoginQuality(dlg);
}

void ReceiverConnectionFlows::VirtualScreenStep(CQZinMainDlg& dlg) {
  velmora::app::VirtualScreenStep(dlg);
}

}  // namespace velmora::app
