/*
 * Carries out the window's connection calls by forwarding them to the free functions for login,
 * search and reconnection, with the host passed along. env_ is filled once in the constructor and
 * serves the flows that log in, while osd_ shows the login code. ConnectFromServerList does more
 * than forward: it first ends the search whose result it was given.
 */
#include "app/receiver_search/receiver_connection_flows.h"

#include <stdexcept>

#include "app/main_window/ui_state.h"
#include "app/receiver_search/receiver_search.h"
#include "app/receiver_search/receiver_search_host.h"
#include "app/receiver_search/reconnection.h"
#include "app/sdk_client/CQZJXSClientEx.h"
#include "app/settings/main_settings.h"
#include "platform/ui/user.h"

namespace velmora::app {

ReceiverConnectionFlows::ReceiverConnectionFlows(ReceiverDialogs& dialogs,
                                                 std::function<void(int)> set_dxe_mode,
                                                 std::function<std::string()> login_name)
    : dialogs_(dialogs) {
  // Checked at construction because MakeAutoReconnect calls the function without a test, and
  // calling an empty std::function throws.
  if (!login_name)
    throw std::invalid_argument("the receiver connection needs the PC's user name");
  env_.dialogs = &dialogs_;
  env_.set_dxe_mode = std::move(set_dxe_mode);
  env_.login_name = std::move(login_name);
}

bool ReceiverConnectionFlows::ConnectWithProfile(ReceiverSearchHost& host) {
  // Without the namespace the call would find this method instead of the free function.
  return velmora::app::ConnectWithProfile(host, env_);
}

bool ReceiverConnectionFlows::LoginWithDialog(ReceiverSearchHost& host,
                                              const std::string& address) {
  // c_str() is never null, so even an empty address arrives as a pointer to an empty string; the
  // login from the server list passes nullptr instead.
  return velmora::app::LoginWithDialog(host, env_, address.c_str());
}

void ReceiverConnectionFlows::ConnectFromServerList(
    ReceiverSearchHost& host, std::optional<std::vector<DeviceRecord>> found) {
  // A given result ends the search and becomes its count: three receivers give 3, an empty list
  // -1, an exit being confirmed -2. Without a result the search flag belongs to someone else and
  // is left alone, and 0 opens the list as it stands.
  velmora::app::ConnectFromServerList(host, env_, found ? EndSearchWith(host, *found) : 0);
}

std::function<void(platform::ThreadStop&)> ReceiverConnectionFlows::MakeAutoReconnect(
    ReceiverSearchHost& host) {
  // Reads the user name at this point, before the returned job runs.
  return velmora::app::MakeAutoReconnect(host, env_.login_name());
}

void ReceiverConnectionFlows::ShowReconnectDialog(ReceiverSearchHost& host) {
  velmora::app::ShowReconnectDialog(host, dialogs_);
}

void ReceiverConnectionFlows::StartReconnect(ReceiverSearchHost& host) {
  velmora::app::StartReconnect(host);
}

void ReceiverConnectionFlows::ResetConnection(ReceiverSearchHost& host) {
  velmora::app::ResetConnection(host);
}

void ReceiverConnectionFlows::ShowLoginCode(ReceiverSearchHost& host) {
  const std::string& code = host.Client()->m_strLoginCode;
  // An empty code or the built-in one is not shown, and no hide timer is set for it.
  if (code.empty() || code == host.SettingValues().built_in_login_code)
    return;
  osd_.Show(code);
  platform::SetTimer(host.MainWindow(), IDT_HIDEOSD, kHideOsdMs);
}

void ReceiverConnectionFlows::HideLoginCodeOsd(ReceiverSearchHost&) {
  osd_.Hide();
}

void ReceiverConnectionFlows::ShowLoginFailure(ReceiverSearchHost& host) {
  host.ShowLoginFailureLook();
}

void ReceiverConnectionFlows::ApplyLoginQuality(ReceiverSearchHost& host) {
  velmora::app::ApplyLoginQuality(host);
}

void ReceiverConnectionFlows::VirtualScreenStep(ReceiverSearchHost& host) {
  velmora::app::VirtualScreenStep(host);
}

}  // namespace velmora::app
