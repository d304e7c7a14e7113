// The pages of the Wi-Fi dialogs: the access-point list (mode 1), sorted by a click on its
// header and refreshed by a scan, and the key entry (mode 4).
#pragma once

#include "dialogs/common_dialog/pages/common_dlg_page.h"

namespace velmora::dialogs {

class AccessPointListPage : public CommonDlgPage {
 public:
  using CommonDlgPage::CommonDlgPage;
  void FillList(CQZCommonDlg& dialog) override;
  bool OnButton(CQZCommonDlg& dialog, int control) override;
  // Also without a selection: the opener reads m_nSelected -1 as "confirmed, none chosen".
  void OnEnter(CQZCommonDlg& dialog) override;
  // The name column, the other way round each click; the first click sorts ascending.
  void OnColumnClick(CQZCommonDlg& dialog, int column) override;

 private:
  void Refresh(CQZCommonDlg& dialog);
  bool sort_descending_ = true;
};

class AccessPointKeyPage : public CommonDlgPage {
 public:
  using CommonDlgPage::CommonDlgPage;
  bool OnButton(CQZCommonDlg& dialog, int control) override;
  void OnEnter(CQZCommonDlg& dialog) override;

 private:
  // Closes with the key when both edits agree on one a Wi-Fi key can have; beeps on a key of
  // another length.
  void Confirm(CQZCommonDlg& dialog);
};

}  // namespace velmora::dialogs
