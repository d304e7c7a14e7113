/*
 * Runs the login form and the receiver list as pages of the common dialog. The login page copies
 * its fields out of the controls when OK or Enter confirms, and the outcome is built from those
 * copies. The receiver list keeps its entries in one vector that sorting reorders and a refresh
 * replaces; the control is refilled from it each time, so a chosen row is an index into the vector
 * as it stands at closing, not as the opener passed it.
 */
#include "dialogs/common_dialog/pages/login_page.h"

#include <array>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_buttons.h"
#include "dialogs/common_dialog/list_sorting.h"
#include "i18n/translation.h"
#include "platform/core/utf.h"
#include "platform/net/ipv4.h"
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
constexpr size_t kUserNameChars = 63;
constexpr size_t kLoginCodeChars = 4;
constexpr size_t kLoginExtraChars = 16;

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
  // Falls back to the address when the login code cannot take the focus.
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
      OnClose(dialog);
      return true;
    default:
      return false;
  }
}

void LoginPage::OnEnter(CQZCommonDlg& dialog) {
  ReadLoginFields(dialog);
  dialog.EndDialog(vp::IDOK);
}

// Has to run before the dialog ends, while the controls can still be read. A cancelled login skips
// it and leaves the members as they were.
void LoginPage::ReadLoginFields(CQZCommonDlg& dialog) {
  std::array<uint8_t, 4> fields{};
  dialog.IpControl().GetAddress(fields);
  m_dwServerIp = vp::MakeIpv4(fields[0], fields[1], fields[2], fields[3]);
  auto text = [&dialog](int control, size_t max_chars) {
    vp::EditControl* edit = dialog.Edit(control);
    // Limits count code points, so a cut never splits a character; an edit the layout lacks gives
    // empty text.
    return edit ? std::string(vp::TruncateCodePoints(edit->text(), max_chars)) : std::string();
  };
  m_strUserName = text(id::kUserNameEdit, kUserNameChars);
  m_strLoginCode = text(id::kLoginCodeEdit, kLoginCodeChars);
  m_strLoginExtra = text(id::kExtraEdit, kLoginExtraChars);
}

void LoginPage::AddOutcome(CommonDlgOutcome& outcome) const {
  outcome.server_ip = m_dwServerIp;
  outcome.user_name = m_strUserName;
  outcome.login_code = m_strLoginCode;
  outcome.login_extra = m_strLoginExtra;
}

// --- Receiver list -----------------------------------------------------------------------------

ServerListPage::ServerListPage(int mode, ServerListSetup setup)
    : CommonDlgPage(mode), servers_(std::move(setup.entries)) {
  // This row is reported if the user cancels without choosing; the control itself starts with its
  // first row selected.
  set_selected(setup.selected);
}

void ServerListPage::FillList(CQZCommonDlg& dialog) {
  vp::ListView& list = dialog.List();
  list.InsertColumn(0, LoadTranslatedString(kAddressColumnTitle), kAddressColumnWidth);
  list.InsertColumn(1, LoadTranslatedString(kNameColumnTitle), kNameColumnWidth);
  ShowServers(dialog, true);
}

// Gives each entry a row, even one without a name, since leaving one out would shift the rows
// against servers_.
void ServerListPage::ShowServers(CQZCommonDlg& dialog, bool select_first) {
  vp::ListView& list = dialog.List();
  list.DeleteAllItems();
  for (const ServerListEntry& entry : servers_) {
    const int row = list.InsertItem(list.GetItemCount(), entry.address);
    list.SetItemText(row, 1, entry.name);
  }
  if (select_first && !servers_.empty())
    list.SetSelected(0);
}

bool ServerListPage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kServerExit:
    case button::kServerCancel:
      // While a search runs the click is ignored but still counts as handled; returning false
      // would make the shell close the dialog with IDOK. This way out leaves the answer at 0,
      // unlike OnClose.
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
  // Closes even without a row, reporting -1, where the OK button would stay open.
  set_selected(dialog.List().GetSelected());
  dialog.EndDialog(vp::IDOK);
}

void ServerListPage::OnColumnClick(CQZCommonDlg& dialog, int column) {
  if (column != 0 && column != 1)
    return;
  // A reference, so the flip is kept for the next click. Each column remembers its own direction,
  // whichever was clicked last.
  bool& descending = sort_descending_[column];
  descending = !descending;
  SortServerEntries(servers_, column, descending);
  // Selects no row, because after sorting the old row number would stand for another receiver.
  ShowServers(dialog, false);
}

void ServerListPage::Refresh(CQZCommonDlg& dialog) {
  if (search_running_)
    return;
  vp::ListView& list = dialog.List();
  list.DeleteAllItems();
  // Flag and disabled list both cover the search: the flag stops a second refresh and the exit
  // buttons, the disabled control stops clicks on rows and headers. Both must be undone before the
  // list is shown again.
  search_running_ = true;
  vp::EnableWindow(list.hwnd(), false);
  if (CommonDlgHost* host = dialog.services().host)
    servers_ = host->SearchServers();
  vp::EnableWindow(list.hwnd(), true);
  search_running_ = false;
  ShowServers(dialog, true);
}

}  // namespace velmora::dialogs
