// The pages of the profiles: the profile form (mode 7), the profile manager (mode 13), the key
// form (mode 14) and the profile list to connect from (mode 15).
#pragma once

#include "dialogs/common_dialog/pages/common_dlg_page.h"

namespace velmora::dialogs {

class ProfilePage : public CommonDlgPage {
 public:
  using CommonDlgPage::CommonDlgPage;
  bool ReportsUnreadableProfiles() const override { return true; }
  bool OnButton(CQZCommonDlg& dialog, int control) override;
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
};

}  // namespace velmora::dialogs
