/*
 * Runs the login dialog, the server list and the reconnect notice as modal CQZCommonDlg windows.
 * Each call builds a setup from a mode and a look, adds the page data, runs the dialog through the
 * adapter and, for the first two, turns its outcome into an answer struct. Nothing from one dialog
 * is kept for the next.
 */
#include "app/login/receiver_dialogs.h"

#include "app/main_window/common_dialog_adapter.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"

using velmora::dialogs::CommonDlgHost;
using velmora::dialogs::CommonDlgServices;
using velmora::dialogs::CommonDlgSetup;
using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::ServerListEntry;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace velmora::app {

namespace {

// The list's refresh button runs the window's search through this.
class RefreshHost final : public CommonDlgHost {
 public:
  // Keeps a reference only, so the refresh function must outlive this object; RunServerList holds
  // both for the whole dialog.
  explicit RefreshHost(const ServerListRefresh& refresh) : refresh_(refresh) {}
  // With no refresh function given, a refresh yields an empty list.
  std::vector<ServerListEntry> SearchServers() override {
    return refresh_ ? refresh_() : std::vector<ServerListEntry>{};
  }

 private:
  const ServerListRefresh& refresh_;
};

CommonDlgSetup SetupOf(int mode, const CommonDialogLook& look) {
  CommonDlgSetup setup;
  setup.mode = mode;
  setup.look = DialogLookOf(look);
  return setup;
}

}  // namespace

LoginDialogAnswer CommonDlgReceiverDialogs::RunLogin(const LoginDialogRequest& request) {
  // A local copy, so the login name set here does not reach the adapter's own services.
  CommonDlgServices services = adapter_.services();
  services.login_name = login_name_;
  CommonDlgSetup setup = SetupOf(common_dlg_mode::kLogin, request.look);
  // Only the pointer is passed on; the caller's device object must live until RunLogin returns.
  setup.device = request.device;
  setup.page = dialogs::LoginSetup{request.server_ip};
  CQZCommonDlg dialog(services, std::move(setup));
  LoginDialogAnswer answer;
  answer.ok = adapter_.RunTracked(dialog) == platform::IDOK;
  // Any other ending leaves address, user and code at their defaults, so callers must check `ok`
  // first.
  if (answer.ok) {
    const dialogs::CommonDlgOutcome typed = dialog.Outcome();
    answer.address = typed.server_ip;
    answer.user = typed.user_name;
    answer.code = typed.login_code;
  }
  return answer;
}

ServerListAnswer CommonDlgReceiverDialogs::RunServerList(const CommonDialogLook& look,
                                                         std::vector<ServerListEntry> entries,
                                                         int selected,
                                                         const ServerListRefresh& refresh) {
  // Declared before the dialog, so it is destroyed after it and the pointer in `services` stays
  // valid for as long as the dialog exists.
  RefreshHost host(refresh);
  CommonDlgServices services = adapter_.services();
  services.login_name = login_name_;
  services.host = &host;
  CommonDlgSetup setup = SetupOf(common_dlg_mode::kServerList, look);
  setup.page = dialogs::ServerListSetup{std::move(entries), selected};
  CQZCommonDlg dialog(services, std::move(setup));
  ServerListAnswer answer;
  answer.result = adapter_.RunTracked(dialog);
  // Read whatever the result was, because a refresh may have replaced the entries even in a list
  // that was then cancelled.
  dialogs::CommonDlgOutcome chosen = dialog.Outcome();
  answer.entries = std::move(chosen.servers);
  answer.selected = chosen.selected;
  return answer;
}

// The notice takes the adapter's services unchanged, as it needs neither the login name nor a
// refresh host.
int CommonDlgReceiverDialogs::RunReconnectNotice(const CommonDialogLook& look,
                                                 platform::Hwnd owner) {
  CommonDlgSetup setup = SetupOf(common_dlg_mode::kReconnecting, look);
  setup.page = dialogs::ReconnectNoticeSetup{owner};
  CQZCommonDlg dialog(adapter_.services(), std::move(setup));
  return adapter_.RunTracked(dialog);
}

}  // namespace velmora::app
