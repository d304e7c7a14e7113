#include "app/login/receiver_dialogs.h"

#include "app/main_window/common_dialog_adapter.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"

using velmora::dialogs::CommonDlgHost;
using velmora::dialogs::CommonDlgServices;
using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::ServerListEntry;
namespace common_dlg_mode = velmora::dialogs::common_dlg_mode;

namespace velmora::app {

namespace {

// The list's refresh button runs the window's search through this.
class RefreshHost final : public CommonDlgHost {
 public:
  explicit RefreshHost(const ServerListRefresh& refresh) : refresh_(refresh) {}
  void SearchServers(CQZCommonDlg& dialog) override {
    if (refresh_)
      refresh_(dialog);
  }

 private:
  const ServerListRefresh& refresh_;
};

void ApplyLook(CQZCommonDlg& dialog, const CommonDialogLook& look) {
  dialog.m_bLayered = look.layered ? 1 : 0;
  dialog.m_strAppFolder = look.program_folder;
  dialog.m_strFontName = look.font_name;
}

}  // namespace

LoginDialogAnswer CommonDlgReceiverDialogs::RunLogin(const LoginDialogRequest& request) {
  CommonDlgServices services = adapter_.services();
  services.login_name = login_name_;
  CQZCommonDlg dialog(services);
  dialog.m_nMode = common_dlg_mode::kLogin;
  ApplyLook(dialog, request.look);
  dialog.m_pDevice = request.device;
  dialog.m_dwServerIp = request.server_ip;
  LoginDialogAnswer answer;
  answer.ok = adapter_.RunTracked(dialog) == platform::IDOK;
  if (answer.ok) {
    answer.address = dialog.m_dwServerIp;
    answer.user = dialog.m_strUserName;
    answer.code = dialog.m_strLoginCode;
  }
  return answer;
}

ServerListAnswer CommonDlgReceiverDialogs::RunServerList(const CommonDialogLook& look,
                                                         std::vector<ServerListEntry> entries,
                                                         int selected,
                                                         const ServerListRefresh& refresh) {
  RefreshHost host(refresh);
  CommonDlgServices services = adapter_.services();
  services.login_name = login_name_;
  services.host = &host;
  CQZCommonDlg dialog(services);
  dialog.m_nMode = common_dlg_mode::kServerList;
  ApplyLook(dialog, look);
  dialog.servers_ = std::move(entries);
  dialog.m_nSelected = selected;
  ServerListAnswer answer;
  answer.result = adapter_.RunTracked(dialog);
  answer.entries = dialog.servers_;
  answer.selected = dialog.m_nSelected;
  return answer;
}

int CommonDlgReceiverDialogs::RunReconnectNotice(const CommonDialogLook& look,
                                                 platform::Hwnd owner) {
  CQZCommonDlg dialog(adapter_.services());
  dialog.m_nMode = common_dlg_mode::kReconnecting;
  ApplyLook(dialog, look);
  dialog.reconnect_owner_ = owner;
  return adapter_.RunTracked(dialog);
}

}  // namespace velmora::app
