// The pages of the profiles: the profile form (mode 7), the profile manager (mode 13), the key
// form (mode 14) and the profile list to connect from (mode 15). They share the profile store,
// the profiles shown, the current profile and the key typed for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialogs/common_dialog/pages/common_dlg_page.h"
#include "dialogs/profile_store/profile_store.h"

namespace velmora::dialogs {

class ProfilePage : public CommonDlgPage {
 public:
  ProfilePage(int mode, ProfileSetup setup);
  int LoadProfiles(CQZCommonDlg& dialog, const std::string& folder) override;
  // Tells the user when the profile file could not be read.
  void OnInitialised(CQZCommonDlg& dialog) override;
  void SelectFirstProfile() override;
  void InitButton(CQZCommonDlg& dialog, CQZButton& button, const std::string& name) override;
  bool OnButton(CQZCommonDlg& dialog, int control) override;
  void OnGroupChanged(CQZCommonDlg& dialog) override;

 protected:
  // The current profile and the key typed in the key form.
  void AddOutcome(CommonDlgOutcome& outcome) const override;

  // The setup of a nested profile dialog of `mode`: this page's SSID rule and profiles.
  CommonDlgSetup NestedProfileSetup(const CQZCommonDlg& dialog, int mode) const;
  // The access point edit follows the SSID rule.
  void LimitProfileEdit(velmora::platform::EditControl& edit, const std::string& name) const;
  // Takes the key edits' text when both hold the same; beeps when they differ. The profile
  // manager has no key edits: the check passes.
  bool CheckKeyForm(CQZCommonDlg& dialog);
  void ConfirmKeyForm(CQZCommonDlg& dialog);
  void SaveAndClose(CQZCommonDlg& dialog);
  void ConnectSelectedProfile(CQZCommonDlg& dialog);
  void ShowAllProfiles(CQZCommonDlg& dialog);
  void ShowGroupProfiles(CQZCommonDlg& dialog, const std::string& group);
  void FillGroupFilterCombo(CQZCommonDlg& dialog);
  std::string GroupFilterText(CQZCommonDlg& dialog) const;

  // The form's fields by the form kind: from the current connection, the profile edited, or
  // empty.
  void FillProfileForm(CQZCommonDlg& dialog);
  // The groups of the store, Base first, the edited profile's chosen.
  void FillGroupCombo(CQZCommonDlg& dialog);
  void FillKeyForm(CQZCommonDlg& dialog);
  // Mode 15: the profile of the row becomes the current one.
  void TakeProfileAt(int row);

 private:
  // The form's fields saved into the store: asks before replacing a profile of the same name,
  // refuses empty fields, tells when the file could not be written.
  bool SaveProfileForm(CQZCommonDlg& dialog);
  // A profile record from the profile form's fields.
  ProfileRecord ReadProfileForm(CQZCommonDlg& dialog, int* filled_address_fields) const;
  void SetCurrentProfile(const ProfileRecord& profile);
  void ShowEveryProfile(CQZCommonDlg& dialog);
  void ShowProfilesOf(CQZCommonDlg& dialog, const std::string& group);
  void ReshowProfiles(CQZCommonDlg& dialog, const std::string& group);
  void SaveAndReloadProfiles();
  void DeleteSelectedProfile(CQZCommonDlg& dialog);
  void OpenKeyEditor(CQZCommonDlg& dialog);
  // form_kind 1 edits the selected profile, 2 adds one.
  void OpenProfileEditor(CQZCommonDlg& dialog, int form_kind);
  void OpenProfileManager(CQZCommonDlg& dialog);

  std::optional<ProfileStore> m_profileStore;
  uint8_t m_bAllowSsidEdit = 0;
  int m_nFormKind = 0;
  std::string m_strEditGroup;
  std::string m_strEditName;
  std::vector<ProfileRecord> m_vecShownProfiles;
  ProfileRecord m_curProfile;
  std::string m_strEnteredKey;
};

// Mode 7: a profile's fields, saved into the store by OK.
class ProfileFormPage : public ProfilePage {
 public:
  using ProfilePage::ProfilePage;
  void InitEdit(CQZCommonDlg& dialog, velmora::platform::EditControl& edit,
                const std::string& name) override;
  void OnComboShown(CQZCommonDlg& dialog) override;
  void OnElementsCreated(CQZCommonDlg& dialog) override;
  // The focus starts in the profile's name.
  void OnShown(CQZCommonDlg& dialog) override;
  // Name, access point, address, user name, login code.
  std::span<const int> TabOrder() const override;
  void OnEnter(CQZCommonDlg& dialog) override;
};

// Mode 14: the key of a profile, typed twice.
class ProfileKeyPage : public ProfilePage {
 public:
  using ProfilePage::ProfilePage;
  void InitEdit(CQZCommonDlg& dialog, velmora::platform::EditControl& edit,
                const std::string& name) override;
  void OnElementsCreated(CQZCommonDlg& dialog) override;
  void OnEnter(CQZCommonDlg& dialog) override;
};

// Modes 13 and 15: the profiles of a group, in a list as high as jxs.ini SIZE says.
class ProfileListPage : public ProfilePage {
 public:
  using ProfilePage::ProfilePage;
  int LayoutSize(CQZCommonDlg& dialog) override;
  void FillList(CQZCommonDlg& dialog) override;
  void InitEdit(CQZCommonDlg& dialog, velmora::platform::EditControl& edit,
                const std::string& name) override;
  // Mode 15 connects the selected profile; the manager keeps the default.
  void OnEnter(CQZCommonDlg& dialog) override;
  // Mode 15: Connect is enabled while a row is selected.
  void OnListClick(CQZCommonDlg& dialog) override;
  void OnListDblClk(CQZCommonDlg& dialog, int row) override;

 private:
  // On the Vista family the list is as high as SIZE says.
  void FitProfileListHeight(CQZCommonDlg& dialog);
};

}  // namespace velmora::dialogs
