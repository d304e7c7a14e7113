#include "dialogs/common_dialog/pages/profile_page.h"

#include <algorithm>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_buttons.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "i18n/translation.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/user.h"
#include "skin/CQZButton.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace button = common_dlg_button;
namespace id = common_dlg_id;

namespace {

constexpr int kProfileFormTabOrder[] = {id::kProfileNameEdit, id::kUserNameEdit, id::kIpAddress,
                                        id::kExtraEdit, id::kLoginCodeEdit};
constexpr int kProfileColumnTitle = 65278;
constexpr int kProfileColumnWidth = 240;

void SaveAndClose(CQZCommonDlg& dialog) {
  if (dialog.SaveProfileForm())
    dialog.EndDialog(vp::IDOK);
}

void ConfirmKeyForm(CQZCommonDlg& dialog) {
  // The profile manager has no key edits: the check passes and OK just closes it.
  if (!dialog.CheckKeyForm())
    return;
  dialog.m_curProfile.WPAKey = dialog.m_strEnteredKey;
  dialog.EndDialog(vp::IDOK);
}

void ConnectSelectedProfile(CQZCommonDlg& dialog) {
  const int row = dialog.List().GetSelected();
  if (row < 0 || row >= static_cast<int>(dialog.m_vecShownProfiles.size()))
    return;
  dialog.m_curProfile = dialog.m_vecShownProfiles[static_cast<size_t>(row)];
  dialog.EndDialog(vp::IDOK);
}

std::string GroupFilterText(CQZCommonDlg& dialog) {
  const vp::ComboBox& combo = dialog.GroupCombo();
  const int entry = combo.GetCurSel();
  return entry < 0 ? std::string() : combo.GetLBText(entry);
}

void ShowEveryProfile(CQZCommonDlg& dialog) {
  dialog.ShowAllProfiles();
  dialog.FillGroupFilterCombo();
  dialog.GroupCombo().SetCurSel(0);
}

// Shows the profiles of `group` (a group that has profiles) with its combo entry chosen by name,
// or every profile with entry 0.
void ShowProfilesOf(CQZCommonDlg& dialog, const std::string& group) {
  const auto& groups = dialog.m_profileStore.groups();
  const bool listed = std::any_of(groups.begin(), groups.end(), [&](const ProfileGroupRecord& g) {
    return g.name() == group && !g.profiles().empty();
  });
  if (!listed) {
    ShowEveryProfile(dialog);
    return;
  }
  dialog.ShowGroupProfiles(group);
  // By name: a group without profiles has no entry, so a store index would point elsewhere.
  if (dialog.GroupCombo().SelectString(group) < 0) {
    dialog.FillGroupFilterCombo();
    dialog.GroupCombo().SelectString(group);
  }
}

void ReshowProfiles(CQZCommonDlg& dialog, const std::string& group) {
  dialog.m_profileStore.Load();
  if (group == kAllProfilesText) {
    ShowEveryProfile(dialog);
    return;
  }
  dialog.FillGroupFilterCombo();
  ShowProfilesOf(dialog, group);
}

void SaveAndReloadProfiles(CQZCommonDlg& dialog) {
  // A failed save leaves the file as it was; the reload then shows what it still holds.
  dialog.m_profileStore.Save();
  dialog.m_profileStore.Load();
}

void DeleteSelectedProfile(CQZCommonDlg& dialog) {
  const int row = dialog.List().GetSelected();
  if (row < 0)
    return;
  ProfileStore& store = dialog.m_profileStore;
  const std::string group = GroupFilterText(dialog);
  if (group == kAllProfilesText) {
    int index = 0;
    std::string group_name, profile_name;
    for (const ProfileGroupRecord& g : store.groups()) {
      for (const ProfileRecord& p : g.profiles()) {
        if (index++ == row) {
          group_name = g.name();
          profile_name = p.ProfileName;
        }
      }
    }
    if (index <= row)
      return;
    store.DeleteProfile(group_name, profile_name);
    SaveAndReloadProfiles(dialog);
    // A group that lost its last profile leaves the filter.
    ShowEveryProfile(dialog);
    return;
  }
  const std::string profile_name = dialog.List().GetItemText(row, 0);
  const auto& groups = store.groups();
  const auto holding = std::count_if(
      groups.begin(), groups.end(), [&](const ProfileGroupRecord& g) { return g.name() == group; });
  for (long i = 0; i < holding; ++i) {
    store.DeleteProfile(group, profile_name);
    SaveAndReloadProfiles(dialog);
  }
  ShowProfilesOf(dialog, group);
}

void OpenKeyEditor(CQZCommonDlg& dialog) {
  std::unique_ptr<CQZCommonDlg> editor = dialog.MakeNested(common_dlg_mode::kProfileKey);
  editor->m_bAllowSsidEdit = dialog.m_bAllowSsidEdit;
  editor->SetShownProfiles(dialog.m_vecShownProfiles);
  // After a switch this run made, the editor starts with the key stored for that network.
  std::string key;
  if (dialog.ReadJxsIniValue("isQZZCFlag") == "1") {
    vp::CWlanJoin wlan(dialog.services().wlan);
    key =
        wlan.GetWEPKey(dialog.ReadJxsIniValue("oldAPName"), dialog.ReadJxsIniValue("SelectAPName"));
  }
  editor->m_strEnteredKey = key;
  if (dialog.RunNested(*editor) == vp::IDOK)
    dialog.m_curProfile.WPAKey = editor->m_strEnteredKey;
}

// form_kind 1 edits the selected profile, 2 adds one.
void OpenProfileEditor(CQZCommonDlg& dialog, int form_kind) {
  const int row = dialog.List().GetSelected();
  const bool on_selected = form_kind == 1;
  if (on_selected && (row < 0 || row >= static_cast<int>(dialog.m_vecShownProfiles.size())))
    return;
  const std::string group = GroupFilterText(dialog);
  std::unique_ptr<CQZCommonDlg> editor = dialog.MakeNested(common_dlg_mode::kProfileForm);
  editor->m_bAllowSsidEdit = dialog.m_bAllowSsidEdit;
  editor->SetShownProfiles(dialog.m_vecShownProfiles);
  editor->m_nFormKind = form_kind;
  if (on_selected) {
    const ProfileRecord& profile = dialog.m_vecShownProfiles[static_cast<size_t>(row)];
    editor->m_strEditGroup = profile.ProfileGroup;
    editor->m_strEditName = profile.ProfileName;
    editor->SetCurrentProfile(profile);
  }
  if (dialog.RunNested(*editor) == vp::IDOK)
    ReshowProfiles(dialog, group);
}

void OpenProfileManager(CQZCommonDlg& dialog) {
  const std::string group = GroupFilterText(dialog);
  std::unique_ptr<CQZCommonDlg> manager = dialog.MakeNested(common_dlg_mode::kProfileManager);
  manager->m_bAllowSsidEdit = dialog.m_bAllowSsidEdit;
  manager->SetShownProfiles(dialog.m_vecShownProfiles);
  if (dialog.RunNested(*manager) == vp::IDOK)
    ReshowProfiles(dialog, group);
}

}  // namespace

// --- Every profile page ------------------------------------------------------------------------

bool ProfilePage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kProfileExit:
    case button::kProfileCancel:
      dialog.m_nAnswer = 2;
      dialog.EndDialog(vp::IDCANCEL);
      return true;
    case button::kProfileSkip:
      dialog.EndDialog(vp::IDCANCEL);
      return true;
    case button::kProfileKeyOk:
      ConfirmKeyForm(dialog);
      return true;
    case button::kProfileSave:
      SaveAndClose(dialog);
      return true;
    case button::kProfileKey:
      OpenKeyEditor(dialog);
      return true;
    case button::kProfileAdd:
      OpenProfileEditor(dialog, 2);
      return true;
    case button::kProfileEdit:
      OpenProfileEditor(dialog, 1);
      return true;
    case button::kProfileSubtract:
      DeleteSelectedProfile(dialog);
      return true;
    case button::kProfileManagerOpen:
      OpenProfileManager(dialog);
      return true;
    case button::kProfileConnect:
      ConnectSelectedProfile(dialog);
      return true;
    default:
      return false;
  }
}

// --- The profile form --------------------------------------------------------------------------

void ProfileFormPage::InitEdit(CQZCommonDlg& dialog, vp::EditControl& edit,
                               const std::string& name) {
  LimitLoginFormEdit(edit, name);
  if (name == "PROFILE_AP" && dialog.m_bAllowSsidEdit == 0)
    vp::EnableWindow(edit.hwnd(), false);
}

void ProfileFormPage::OnComboShown(CQZCommonDlg& dialog) {
  dialog.FillGroupCombo();
}

void ProfileFormPage::OnElementsCreated(CQZCommonDlg& dialog) {
  dialog.FillProfileForm();
}

void ProfileFormPage::OnShown(CQZCommonDlg& dialog) {
  if (vp::EditControl* name = dialog.Edit(id::kProfileNameEdit))
    vp::SetFocus(name->hwnd());
}

std::span<const int> ProfileFormPage::TabOrder() const {
  return kProfileFormTabOrder;
}

void ProfileFormPage::OnEnter(CQZCommonDlg& dialog) {
  SaveAndClose(dialog);
}

// --- The key form ------------------------------------------------------------------------------

void ProfileKeyPage::InitEdit(CQZCommonDlg&, vp::EditControl& edit, const std::string& name) {
  if (name == "PROFILE_KEY" || name == "PROFILE_KEYCHECK")
    edit.SetPasswordChar('*');
}

void ProfileKeyPage::OnElementsCreated(CQZCommonDlg& dialog) {
  dialog.FillKeyForm();
}

void ProfileKeyPage::OnEnter(CQZCommonDlg& dialog) {
  ConfirmKeyForm(dialog);
}

// --- The profile lists -------------------------------------------------------------------------

int ProfileListPage::LayoutSize(CQZCommonDlg& dialog) {
  return dialog.GetLayoutSize();
}

void ProfileListPage::FillList(CQZCommonDlg& dialog) {
  dialog.LoadProfileList();
  dialog.List().InsertColumn(0, velmora::i18n::LoadTranslatedString(kProfileColumnTitle),
                             kProfileColumnWidth);
  dialog.FillGroupFilterCombo();
  dialog.GroupCombo().SetCurSel(0);
  dialog.ShowAllProfiles();
  dialog.FitProfileListHeight();
}

void ProfileListPage::InitEdit(CQZCommonDlg& dialog, vp::EditControl& edit,
                               const std::string& name) {
  if (mode() != common_dlg_mode::kProfileConnect)
    return;
  LimitLoginFormEdit(edit, name);
  if (name == "PROFILE_AP" && dialog.m_bAllowSsidEdit == 0)
    vp::EnableWindow(edit.hwnd(), false);
}

void ProfileListPage::OnEnter(CQZCommonDlg& dialog) {
  if (mode() == common_dlg_mode::kProfileConnect) {
    ConnectSelectedProfile(dialog);
    return;
  }
  CommonDlgPage::OnEnter(dialog);
}

void ProfileListPage::OnListClick(CQZCommonDlg& dialog) {
  if (mode() != common_dlg_mode::kProfileConnect)
    return;
  const bool selected = dialog.List().GetSelected() >= 0;
  for (CQZin* element : dialog.m_vecChildren) {
    if (element->m_nCtrlID != button::kProfileConnect)
      continue;
    if (auto* connect = dynamic_cast<CQZButton*>(element))
      connect->SetState(selected ? SKIN_BUTTON_NORMAL : SKIN_BUTTON_DISABLED);
  }
}

void ProfileListPage::OnListDblClk(CQZCommonDlg& dialog, int row) {
  if (mode() == common_dlg_mode::kProfileConnect &&
      row < static_cast<int>(dialog.m_vecShownProfiles.size()))
    dialog.m_curProfile = dialog.m_vecShownProfiles[static_cast<size_t>(row)];
  CommonDlgPage::OnListDblClk(dialog, row);
}

}  // namespace velmora::dialogs
