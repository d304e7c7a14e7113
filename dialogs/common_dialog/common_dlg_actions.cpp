// What the user does inside the common dialog: skin buttons by control id, keys, list clicks and
// the group filter, the nested profile dialogs they open, and the accessors openers read after
// the dialog closed.
#include <algorithm>
#include <array>
#include <span>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_buttons.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/core/utf.h"
#include "platform/net/ipv4.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/CQZButton.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace id = common_dlg_id;
namespace button = common_dlg_button;
namespace mode = common_dlg_mode;

namespace {

constexpr int kRejectedKeyBeepHz = 600;
constexpr int kRejectedKeyBeepMs = 100;
constexpr size_t kKeyEditChars = 124;
constexpr size_t kUserNameChars = 63;
constexpr size_t kLoginCodeChars = 4;
constexpr size_t kLoginExtraChars = 16;
// Tab order of mode 7: name, access point, address, user name, login code.
constexpr int kProfileFormTabOrder[] = {id::kProfileNameEdit, id::kUserNameEdit, id::kIpAddress,
                                        id::kExtraEdit, id::kLoginCodeEdit};
// Tab order of mode 6: address, user name, login code.
constexpr int kLoginTabOrder[] = {id::kIpAddress, id::kUserNameEdit, id::kLoginCodeEdit};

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
  switch (element->m_nCtrlID) {
    case button::kServerExit:
    case button::kServerCancel:
      if (!server_search_running_)
        EndDialog(vp::IDCANCEL);
      return;
    case button::kServerOk:
    case button::kApConnect:
      CloseWithSelection();
      return;
    case button::kServerRefresh:
      RefreshServerList();
      return;
    case button::kLoginOk:
      ReadLoginFields();
      EndDialog(vp::IDOK);
      return;
    case button::kLoginExit:
    case button::kLoginCancel:
    case button::kMessageExit:
    case button::kMessageCancel2:
    case button::kApExit:
    case button::kApSkip:
    case button::kApCancel:
    case button::kProfileExit:
    case button::kProfileCancel:
    case button::kAudioExit:
    case button::kAudioCancel:
    case button::kAudioExit2:
    case button::kAudioCancel2:
      m_nAnswer = 2;
      EndDialog(vp::IDCANCEL);
      return;
    case button::kMessageCancel:
      m_nAnswer = 0;
      EndDialog(vp::IDCANCEL);
      return;
    case button::kMessageOk:
    case button::kDetectVacOk:
      m_nAnswer = 1;
      EndDialog(vp::IDOK);
      return;
    case button::kProfileSkip:
    case button::kReconnectCancel:
      EndDialog(vp::IDCANCEL);
      return;
    case button::kApRefresh:
      RefreshAccessPoints();
      return;
    case button::kApOk:
      ConfirmKey();
      return;
    case button::kProfileKeyOk:
      ConfirmKeyForm();
      return;
    case button::kProfileSave:
      if (SaveProfileForm())
        EndDialog(vp::IDOK);
      return;
    case button::kProfileKey:
      OpenKeyEditor();
      return;
    case button::kProfileAdd:
      OpenProfileEditor(2);
      return;
    case button::kProfileEdit:
      OpenProfileEditor(1);
      return;
    case button::kProfileSubtract:
      DeleteSelectedProfile();
      return;
    case button::kProfileManagerOpen:
      OpenProfileManager();
      return;
    case button::kProfileConnect:
      ConnectSelectedProfile();
      return;
    default:
      // Exit and OK buttons of the notices.
      EndDialog(vp::IDOK);
      return;
  }
}

int CQZCommonDlg::FirstSelectedRow() const {
  return list_.GetSelected();
}

void CQZCommonDlg::CloseWithSelection() {
  m_nSelected = FirstSelectedRow();
  if (m_nSelected >= 0)
    EndDialog(vp::IDOK);
}

void CQZCommonDlg::ConfirmKey() {
  if (!KeysMatch())
    return;
  if (SaveKey())
    EndDialog(vp::IDOK);
  else
    vp::Beep(kRejectedKeyBeepHz, kRejectedKeyBeepMs);
}

void CQZCommonDlg::ConfirmKeyForm() {
  // The profile manager has no key edits: the check passes and OK just closes it.
  if (!CheckKeyForm())
    return;
  m_curProfile.WPAKey = m_strEnteredKey;
  EndDialog(vp::IDOK);
}

bool CQZCommonDlg::ConnectSelectedProfile() {
  const int row = FirstSelectedRow();
  if (row < 0 || row >= static_cast<int>(m_vecShownProfiles.size()))
    return false;
  m_curProfile = m_vecShownProfiles[static_cast<size_t>(row)];
  EndDialog(vp::IDOK);
  return true;
}

void CQZCommonDlg::RefreshServerList() {
  if (server_search_running_)
    return;
  list_.DeleteAllItems();
  server_search_running_ = 1;
  vp::EnableWindow(list_.hwnd(), false);
  if (services_.host)
    services_.host->SearchServers(*this);
  vp::EnableWindow(list_.hwnd(), true);
  server_search_running_ = 0;
  RefillServerList();
}

void CQZCommonDlg::RefreshAccessPoints() {
  if (ap_scan_running_)
    return;
  ap_scan_running_ = 1;
  list_.DeleteAllItems();
  m_vecShownAps.clear();
  m_vecAllAps.clear();
  ScanAccessPoints();
  ap_scan_running_ = 0;
}

// --- Keys --------------------------------------------------------------------------------------

bool CQZCommonDlg::PreTranslateMessage(vp::Message& message) {
  if (message.message != vp::WM_KEYDOWN)
    return false;
  switch (message.wparam) {
    case vp::VK_TAB:
      if (m_nMode == mode::kLogin || m_nMode == mode::kProfileForm) {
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
      OnEnter();
      return true;
    case vp::VK_ESCAPE:
      EndDialog(vp::IDCANCEL);
      return true;
    default:
      return false;
  }
}

bool CQZCommonDlg::OnEnter() {
  switch (m_nMode) {
    case mode::kAccessPoints:
    case mode::kServerList:
      // Also without a selection: the opener reads m_nSelected -1 as "confirmed, none chosen".
      m_nSelected = FirstSelectedRow();
      EndDialog(vp::IDOK);
      return true;
    case mode::kNetworkSecurity:
      ConfirmKey();
      return true;
    case mode::kLogin:
      ReadLoginFields();
      EndDialog(vp::IDOK);
      return true;
    case mode::kProfileForm:
      if (SaveProfileForm())
        EndDialog(vp::IDOK);
      return true;
    case mode::kNotice:
      EndDialog(vp::IDOK);
      return true;
    case mode::kProfileKey:
      ConfirmKeyForm();
      return true;
    case mode::kProfileConnect:
      return ConnectSelectedProfile();
    default:
      // The yes/no openers read the answer, not the modal result.
      m_nAnswer = 1;
      EndDialog(vp::IDCANCEL);
      return true;
  }
}

void CQZCommonDlg::CycleFocus(bool backwards) {
  std::span<const int> order;
  if (m_nMode == mode::kProfileForm)
    order = kProfileFormTabOrder;
  else if (m_nMode == mode::kLogin)
    order = kLoginTabOrder;
  else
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
  if (m_nMode != mode::kProfileConnect)
    return;
  for (CQZin* element : m_vecChildren) {
    if (element->m_nCtrlID != button::kProfileConnect)
      continue;
    if (auto* connect = dynamic_cast<CQZButton*>(element))
      connect->SetState(FirstSelectedRow() >= 0 ? SKIN_BUTTON_NORMAL : SKIN_BUTTON_DISABLED);
  }
}

void CQZCommonDlg::OnListDblClk() {
  const int row = FirstSelectedRow();
  if (row < 0)
    return;
  m_nSelected = row;
  if (m_nMode == mode::kProfileConnect && row < static_cast<int>(m_vecShownProfiles.size()))
    m_curProfile = m_vecShownProfiles[static_cast<size_t>(row)];
  EndDialog(vp::IDOK);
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

// --- Nested profile dialogs --------------------------------------------------------------------

void CQZCommonDlg::OpenKeyEditor() {
  std::unique_ptr<CQZCommonDlg> editor = MakeNested(mode::kProfileKey);
  editor->m_bAllowSsidEdit = m_bAllowSsidEdit;
  editor->SetShownProfiles(m_vecShownProfiles);
  // After a switch this run made, the editor starts with the key stored for that network.
  std::string key;
  if (ReadJxsIniValue("isQZZCFlag") == "1") {
    vp::CWlanJoin wlan(services_.wlan);
    key = wlan.GetWEPKey(ReadJxsIniValue("oldAPName"), ReadJxsIniValue("SelectAPName"));
  }
  editor->m_strEnteredKey = key;
  if (RunNested(*editor) == vp::IDOK)
    m_curProfile.WPAKey = editor->m_strEnteredKey;
}

void CQZCommonDlg::OpenProfileEditor(int form_kind) {
  const int row = FirstSelectedRow();
  const bool on_selected = form_kind == 1;
  if (on_selected && (row < 0 || row >= static_cast<int>(m_vecShownProfiles.size())))
    return;
  const std::string group = GroupFilterText();
  std::unique_ptr<CQZCommonDlg> editor = MakeNested(mode::kProfileForm);
  editor->m_bAllowSsidEdit = m_bAllowSsidEdit;
  editor->SetShownProfiles(m_vecShownProfiles);
  editor->m_nFormKind = form_kind;
  if (on_selected) {
    const ProfileRecord& profile = m_vecShownProfiles[static_cast<size_t>(row)];
    editor->m_strEditGroup = profile.ProfileGroup;
    editor->m_strEditName = profile.ProfileName;
    editor->SetCurrentProfile(profile);
  }
  if (RunNested(*editor) == vp::IDOK)
    ReshowProfiles(group);
}

void CQZCommonDlg::OpenProfileManager() {
  const std::string group = GroupFilterText();
  std::unique_ptr<CQZCommonDlg> manager = MakeNested(mode::kProfileManager);
  manager->m_bAllowSsidEdit = m_bAllowSsidEdit;
  manager->SetShownProfiles(m_vecShownProfiles);
  if (RunNested(*manager) == vp::IDOK)
    ReshowProfiles(group);
}

void CQZCommonDlg::ReshowProfiles(const std::string& group) {
  m_profileStore.Load();
  if (group == kAllProfilesText) {
    ShowAllProfiles();
    FillGroupFilterCombo();
    group_combo_.SetCurSel(0);
    return;
  }
  FillGroupFilterCombo();
  ShowProfilesOf(group);
}

void CQZCommonDlg::ShowProfilesOf(const std::string& group) {
  const auto& groups = m_profileStore.groups();
  const bool listed = std::any_of(groups.begin(), groups.end(), [&](const ProfileGroupRecord& g) {
    return g.name() == group && !g.profiles().empty();
  });
  if (listed) {
    ShowGroupProfiles(group);
    // By name: a group without profiles has no entry, so a store index would point elsewhere.
    if (group_combo_.SelectString(group) < 0) {
      FillGroupFilterCombo();
      group_combo_.SelectString(group);
    }
    return;
  }
  ShowAllProfiles();
  FillGroupFilterCombo();
  group_combo_.SetCurSel(0);
}

void CQZCommonDlg::SaveAndReloadProfiles() {
  // A failed save leaves the file as it was; the reload then shows what it still holds.
  m_profileStore.Save();
  m_profileStore.Load();
}

void CQZCommonDlg::DeleteSelectedProfile() {
  const int row = FirstSelectedRow();
  if (row < 0)
    return;
  const std::string group = GroupFilterText();
  if (group == kAllProfilesText) {
    int index = 0;
    std::string group_name, profile_name;
    for (const ProfileGroupRecord& g : m_profileStore.groups()) {
      for (const ProfileRecord& p : g.profiles()) {
        if (index++ == row) {
          group_name = g.name();
          profile_name = p.ProfileName;
        }
      }
    }
    if (index <= row)
      return;
    m_profileStore.DeleteProfile(group_name, profile_name);
    SaveAndReloadProfiles();
    ShowAllProfiles();
    // A group that lost its last profile leaves the filter.
    FillGroupFilterCombo();
    group_combo_.SetCurSel(0);
    return;
  }
  const std::string profile_name = list_.GetItemText(row, 0);
  const auto& groups = m_profileStore.groups();
  const auto holding = std::count_if(
      groups.begin(), groups.end(), [&](const ProfileGroupRecord& g) { return g.name() == group; });
  for (long i = 0; i < holding; ++i) {
    m_profileStore.DeleteProfile(group, profile_name);
    SaveAndReloadProfiles();
  }
  ShowProfilesOf(group);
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
