// The common dialogs of a login and a search, as the login and search flows see them: the login
// dialog (mode 6), the server list (mode 2) and the "Auto Reconnecting" notice (mode 16). The
// program runs them as CQZCommonDlg (CommonDlgReceiverDialogs); tests answer them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window/common_dialogs.h"
#include "dialogs/common_dialog/server_list_entry.h"
#include "platform/ui/types.h"

namespace velmora::dialogs {
class CommonDlgDevice;
}  // namespace velmora::dialogs

namespace velmora::app {

struct LoginDialogRequest {
  CommonDialogLook look;
  // The receiver the dialog describes (its name and masked code).
  dialogs::CommonDlgDevice* device = nullptr;
  // The address the dialog starts with (network order).
  uint32_t server_ip = 0;
};

struct LoginDialogAnswer {
  bool ok = false;  // ended with IDOK
  uint32_t address = 0;
  std::string user;
  std::string code;
};

struct ServerListAnswer {
  int result = 0;  // the modal result (IDOK, IDCANCEL)
  // The dialog's entries when it closed (a refresh may have replaced them) and its chosen row.
  std::vector<dialogs::ServerListEntry> entries;
  int selected = -1;
};

// The refresh of an open server list: runs the main window's search; the list then shows the
// entries it returns.
using ServerListRefresh = std::function<std::vector<dialogs::ServerListEntry>()>;

class ReceiverDialogs {
 public:
  virtual ~ReceiverDialogs() = default;
  virtual LoginDialogAnswer RunLogin(const LoginDialogRequest& request) = 0;
  virtual ServerListAnswer RunServerList(const CommonDialogLook& look,
                                         std::vector<dialogs::ServerListEntry> entries,
                                         int selected, const ServerListRefresh& refresh) = 0;
  // Modal until closed; returns the modal result. The notice's window is titled "Auto
  // Reconnecting" and lies over `owner`.
  virtual int RunReconnectNotice(const CommonDialogLook& look, platform::Hwnd owner) = 0;
};

class CommonDialogAdapter;

// The real dialogs: CQZCommonDlg in the three modes, run through the window's dialog adapter so
// that the exit ends them as cancelled.
class CommonDlgReceiverDialogs final : public ReceiverDialogs {
 public:
  // `login_name` fills an empty user-name field.
  CommonDlgReceiverDialogs(CommonDialogAdapter& adapter, std::function<std::string()> login_name)
      : adapter_(adapter), login_name_(std::move(login_name)) {}
  LoginDialogAnswer RunLogin(const LoginDialogRequest& request) override;
  ServerListAnswer RunServerList(const CommonDialogLook& look,
                                 std::vector<dialogs::ServerListEntry> entries, int selected,
                                 const ServerListRefresh& refresh) override;
  int RunReconnectNotice(const CommonDialogLook& look, platform::Hwnd owner) override;

 private:
  CommonDialogAdapter& adapter_;
  std::function<std::string()> login_name_;
};

}  // namespace velmora::app
