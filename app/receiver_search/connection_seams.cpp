/*
 * Joins the main window's connection calls to the free functions that carry out login, search and
 * reconnection. The constructor fills env_ once with the dialogs, the mode switch and the source
 * of the login name, and the flows that log in receive it. The login code is shown and hidden here
 * through osd_. Two menu commands are also handled here, and the others go to the base class.
 */
#include "app/receiver_search/connection_seams.h"

#include "app/login/login_text.h"
#include "app/main_window/CQZinMainDlg.h"
#include "app/receiver_search/receiver_search.h"
#include "app/receiver_search/reconnection.h"
#include "platform/ui/user.h"

namespace velmora::app {

namespace {
constexpr int kMenuShowLoginCode = 2001;
constexpr int kMenuResetConnection = 2032;
}  // namespace

ConnectionSeams::ConnectionSeams(ReceiverDialogs& dialogs, std::function<void(int)> set_dxe_mode,
                                 std::function<std::string()> login_name)
    : dialogs_(dialogs) {
  env_.dialogs = &dialogs_;
  env_.set_dxe_mode = std::move(set_dxe_mode);
  // LoginUserName stands in when no source is given, so env_.login_name is callable when
  // MakeAutoReconnect uses it.
  env_.login_name = login_name ? std::move(login_name) : [] { return LoginUserName(); };
}

bool ConnectionSeams::ConnectWithProfile(CQZinMainDlg& dlg) {
  // The namespace is needed: inside the class the plain name finds this method and hides the free
  // function. The same holds for the other forwarding calls.
  return velmora::app::ConnectWithProfile(dlg, env_);
}

bool ConnectionSeams::LoginWithDialog(CQZinMainDlg& dlg, const std::string& address) {
  return velmora::app::LoginWithDialog(dlg, env_, address.c_str());
}

void ConnectionSeams::ConnectFromServerList(CQZinMainDlg& dlg) {
  velmora::app::ConnectFromServerList(dlg, env_);
}

std::function<void(WorkerStop&)> ConnectionSeams::MakeAutoReconnect(CQZinMainDlg& dlg) {
  // The name is fetched now, while the job is being made, not when the job runs.
  return velmora::app::MakeAutoReconnect(dlg, env_.login_name());
}

void ConnectionSeams::ShowReconnectDialog(CQZinMainDlg& dlg) {
  velmora::app::ShowReconnectDialog(dlg, dialogs_);
}

void ConnectionSeams::StartReconnect(CQZinMainDlg& dlg) {
  velmora::app::StartReconnect(dlg);
}

void ConnectionSeams::ResetConnection(CQZinMainDlg& dlg) {
  velmora::app::ResetConnection(dlg);
}

void ConnectionSeams::ShowLoginCode(CQZinMainDlg& dlg) {
  const std::string& code = dlg.m_pClient->m_strLoginCode;
  // With no code, or with the built-in one, the display and its timer are left untouched.
  if (code.empty() || code == dlg.settings().values().m_strBuiltInLoginCode)
    return;
  osd_.Show(code);
  platform::SetTimer(dlg.hwnd(), IDT_HIDEOSD, kHideOsdMs);
}

void ConnectionSeams::HideLoginCodeOsd(CQZinMainDlg&) {
  osd_.Hide();
}

void ConnectionSeams::ShowLoginFailure(CQZinMainDlg& dlg) {
  ShowLoginFailureLook(dlg);
}

void ConnectionSeams::ApplyLoginQuality(CQZinMainDlg& dlg) {
  velmora::app::ApplyLoginQuality(dlg);
}

void ConnectionSeams::VirtualScreenStep(CQZinMainDlg& dlg) {
  velmora::app::VirtualScreenStep(dlg);
}

void ConnectionSeams::OnMenuCommand(CQZinMainDlg& dlg, int id) {
  if (id == kMenuShowLoginCode)
    ShowLoginCode(dlg);
  else if (id == kMenuResetConnection)
    ResetConnection(dlg);
  else
    MainWindowSeams::OnMenuCommand(dlg, id);
}

}  // namespace velmora::app
