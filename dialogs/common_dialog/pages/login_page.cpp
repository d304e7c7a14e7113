#include "dialogs/common_dialog/pages/login_page.h"

#include <array>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_buttons.h"
#include "i18n/translation.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/user.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace button = common_dlg_button;
namespace id = common_dlg_id;
using velmora::i18n::LoadTranslatedString;

namespace {

constexpr int kLoginTabOrder[] = {id::kIpAddress, id::kUserNameEdit, id::kLoginCodeEdit};
constexpr int kAddressColumnTitle = 65264;
constexpr int kNameColumnTitle = 65265;
constexpr int kAddressColumnWidth = 120;
constexpr int kNameColumnWidth = 175;

}  // namespace

// --- Login -------------------------------------------------------------------------------------

void LoginPage::InitEdit(CQZCommonDlg&, vp::EditControl& edit, const std::string& name) {
  LimitLoginFormEdit(edit, name);
}

void LoginPage::OnFocusTimer(CQZCommonDlg& dialog) {
  // Typing may start at once: in the address when it is none yet (0.0.0.0, or the "no address"
  // 255.255.255.255), else in the login code, the one field a login always needs typed.
  std::array<uint8_t, 4> address{};
  dialog.IpControl().GetAddress(address);
  const bool no_address =
      dialog.IpControl().IsBlank() || address == std::array<uint8_t, 4>{255, 255, 255, 255};
  if (no_address && dialog.FocusControl(id::kIpAddress))
    return;
  if (!dialog.FocusControl(id::kLoginCodeEdit))
    dialog.FocusControl(id::kIpAddress);
}

std::span<const int> LoginPage::TabOrder() const {
  return kLoginTabOrder;
}

bool LoginPage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kLoginOk:
      OnEnter(dialog);
      return true;
    case button::kLoginExit:
    case button::kLoginCancel:
      dialog.m_nAnswer = 2;
      dialog.EndDialog(vp::IDCANCEL);
      return true;
    default:
      return false;
  }
}

void LoginPage::OnEnter(CQZCommonDlg& dialog) {
  dialog.ReadLoginFields();
  dialog.EndDialog(vp::IDOK);
}

// --- Receiver list -----------------------------------------------------------------------------

void ServerListPage::FillList(CQZCommonDlg& dialog) {
  vp::ListView& list = dialog.List();
  list.InsertColumn(0, LoadTranslatedString(kAddressColumnTitle), kAddressColumnWidth);
  list.InsertColumn(1, LoadTranslatedString(kNameColumnTitle), kNameColumnWidth);
  dialog.RefillServerList();
}

bool ServerListPage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kServerExit:
    case button::kServerCancel:
      if (!search_running_)
        dialog.EndDialog(vp::IDCANCEL);
      return true;
    case button::kServerOk:
      CloseWithSelectedRow(dialog);
      return true;
    case button::kServerRefresh:
      Refresh(dialog);
      return true;
    default:
      return false;
  }
}

void ServerListPage::OnEnter(CQZCommonDlg& dialog) {
  dialog.m_nSelected = dialog.List().GetSelected();
  dialog.EndDialog(vp::IDOK);
}

void ServerListPage::OnColumnClick(CQZCommonDlg& dialog, int column) {
  if (column != 0 && column != 1)
    return;
  bool& descending = sort_descending_[column];
  descending = !descending;
  dialog.SortServerList(descending, column);
}

void ServerListPage::Refresh(CQZCommonDlg& dialog) {
  if (search_running_)
    return;
  vp::ListView& list = dialog.List();
  list.DeleteAllItems();
  search_running_ = true;
  vp::EnableWindow(list.hwnd(), false);
  if (CommonDlgHost* host = dialog.services().host)
    host->SearchServers(dialog);
  vp::EnableWindow(list.hwnd(), true);
  search_running_ = false;
  dialog.RefillServerList();
}

}  // namespace velmora::dialogs
