// What the user does inside the common dialog: skin buttons by control id, keys, list clicks and
// the group filter, the nested profile dialogs they open, and the accessors openers read after
// the dialog closed.
#include <algorithm>
#include <array>
#include <span>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/pages/common_dlg_page.h"
#include "platform/core/utf.h"
#include "platform/net/ipv4.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/CQZin.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace id = common_dlg_id;

namespace {

constexpr size_t kKeyEditChars = 124;
constexpr size_t kUserNameChars = 63;
constexpr size_t kLoginCodeChars = 4;
constexpr size_t kLoginExtraChars = 16;

// Key lengths a Wi-Fi key can have: WEP keys as text or hex, passphrases, a raw hex key.
bool IsWifiKeyLength(size_t length) {
  return length == 5 || length == 10 || length == 13 || length == 26 || length == 64 ||
         (length >= 8 && length <= 63);
}

}  // namespace

// --- Buttons -----------------------------------------------------------------------------------

void CQZCommonDlg::OnSkinButtonClicked(CQZin* element) {
  if (element == nullptr)
    return;
  if (!Page().OnButton(*this, element->m_nCtrlID))
    EndDialog(vp::IDOK);  // the Exit and OK buttons of the notices
}

// --- Keys --------------------------------------------------------------------------------------

bool CQZCommonDlg::PreTranslateMessage(vp::Message& message) {
  if (message.message != vp::WM_KEYDOWN)
    return false;
  switch (message.wparam) {
    case vp::VK_TAB:
      if (!Page().TabOrder().empty()) {
        CycleFocus(vp::IsKeyDown(vp::VK_SHIFT));
        return false;  // the control gets the key, the dialog does not move the focus again
      }
      if (const vp::Hwnd next =
              vp::GetNextDlgTabItem(hwnd(), vp::GetFocus(), vp::IsKeyDown(vp::VK_SHIFT)))
        vp::SetFocus(next);
      return true;
    case vp::VK_SPACE:
      return false;
    case vp::VK_RETURN:
      Page().OnEnter(*this);
      return true;
    case vp::VK_ESCAPE:
      EndDialog(vp::IDCANCEL);
      return true;
    default:
      return false;
  }
}

void CQZCommonDlg::CycleFocus(bool backwards) {
  const std::span<const int> order = Page().TabOrder();
  if (order.empty())
    return;
  // Where the focus is now; a part of the address counts as the address.
  const vp::Hwnd focus = vp::GetFocus();
  const int n = static_cast<int>(order.size());
  int at = backwards ? 0 : n - 1;
  for (int i = 0; i < n; ++i) {
    const vp::Hwnd control = ControlOf(order[static_cast<size_t>(i)]);
    if (control && (focus == control || vp::GetParent(focus) == control))
      at = i;
  }
  // On to the next control that can take typing: hidden and read-only ones are passed over.
  for (int step = 1; step <= n; ++step) {
    const int i = backwards ? (at - step + n) % n : (at + step) % n;
    if (FocusControl(order[static_cast<size_t>(i)])) {
      focus_index_ = i;
      return;
    }
  }
}

vp::Hwnd CQZCommonDlg::ControlOf(int control) {
  if (control == id::kIpAddress)
    return ip_control_.hwnd();
  vp::EditControl* edit = Edit(control);
  return edit ? edit->hwnd() : vp::Hwnd{};
}

bool CQZCommonDlg::FocusControl(int control) {
  const vp::Hwnd h = ControlOf(control);
  if (!h || !vp::IsWindowVisible(h) || !vp::IsWindowEnabled(h))
    return false;
  // The address box hands the focus to its first part.
  vp::SetFocus(h);
  return true;
}

// --- List and combo events ---------------------------------------------------------------------

void CQZCommonDlg::OnListClick() {
  Page().OnListClick(*this);
}

void CQZCommonDlg::OnListDblClk() {
  const int row = list_.GetSelected();
  if (row >= 0)
    Page().OnListDblClk(*this, row);
}

void CQZCommonDlg::OnGroupChanged() {
  const std::string group = GroupFilterText();
  if (group == kAllProfilesText)
    ShowAllProfiles();
  else
    ShowGroupProfiles(group);
}

std::string CQZCommonDlg::GroupFilterText() const {
  const int entry = group_combo_.GetCurSel();
  return entry < 0 ? std::string() : group_combo_.GetLBText(entry);
}

// --- Key and login fields ----------------------------------------------------------------------

bool CQZCommonDlg::KeysMatch() {
  auto text = [this](int control) {
    vp::EditControl* edit = Edit(control);
    return edit ? std::string(vp::TruncateCodePoints(edit->text(), kKeyEditChars)) : std::string();
  };
  return text(id::kKeyEdit) == text(id::kKeyCheckEdit);
}

bool CQZCommonDlg::SaveKey() {
  if (!KeysMatch())
    return false;
  vp::EditControl* edit = Edit(id::kKeyEdit);
  const std::string key =
      edit ? std::string(vp::TruncateCodePoints(edit->text(), kKeyEditChars)) : std::string();
  if (!IsWifiKeyLength(vp::CountCodePoints(key)))
    return false;
  m_strKey = key;
  return true;
}

void CQZCommonDlg::ReadLoginFields() {
  std::array<uint8_t, 4> fields{};
  ip_control_.GetAddress(fields);
  m_dwServerIp = vp::MakeIpv4(fields[0], fields[1], fields[2], fields[3]);
  auto text = [this](int control, size_t max_chars) {
    vp::EditControl* edit = Edit(control);
    return edit ? std::string(vp::TruncateCodePoints(edit->text(), max_chars)) : std::string();
  };
  m_strUserName = text(id::kUserNameEdit, kUserNameChars);
  m_strLoginCode = text(id::kLoginCodeEdit, kLoginCodeChars);
  m_strLoginExtra = text(id::kExtraEdit, kLoginExtraChars);
}

void CQZCommonDlg::RefillServerList() {
  list_.DeleteAllItems();
  for (const ServerListEntry& entry : servers_) {
    const int row = list_.InsertItem(list_.GetItemCount(), entry.address);
    list_.SetItemText(row, 1, entry.name);
  }
  if (!servers_.empty())
    list_.SetSelected(0);
}

// --- Accessors ---------------------------------------------------------------------------------

namespace {

const vp::SAPInfo* ApAt(const std::vector<vp::SAPInfo>& aps, int index) {
  if (index < 0 || index >= static_cast<int>(aps.size()))
    return nullptr;
  return &aps[static_cast<size_t>(index)];
}

}  // namespace

std::string CQZCommonDlg::GetSelectedSsid() const {
  const vp::SAPInfo* ap = ApAt(m_vecShownAps, m_nSelected);
  return ap ? ap->ssid : std::string();
}

std::string CQZCommonDlg::GetSelectedApInterface() const {
  const vp::SAPInfo* ap = ApAt(m_vecShownAps, m_nSelected);
  return ap ? ap->interface_text : std::string();
}

int CQZCommonDlg::GetSelectedApSecured() const {
  const vp::SAPInfo* ap = ApAt(m_vecShownAps, m_nSelected);
  return ap ? ap->secured : 0;
}

int CQZCommonDlg::GetSelectedApSignal() const {
  const vp::SAPInfo* ap = ApAt(m_vecShownAps, m_nSelected);
  return ap ? ap->signal_quality : 0;
}

}  // namespace velmora::dialogs
