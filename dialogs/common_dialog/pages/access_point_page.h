// The pages of the Wi-Fi dialogs: the access-point list (mode 1), sorted by a click on its
// header and refreshed by a scan, and the key entry (mode 4).
#pragma once

#include <string>
#include <vector>

#include "dialogs/common_dialog/pages/common_dlg_page.h"
#include "platform/wifi/wlan_join.h"

namespace velmora::dialogs {

class AccessPointListPage : public CommonDlgPage {
 public:
  AccessPointListPage(int mode, AccessPointListSetup setup);
  void FillList(CQZCommonDlg& dialog) override;
  bool OnButton(CQZCommonDlg& dialog, int control) override;
  // Also without a selection: the opener reads m_nSelected -1 as "confirmed, none chosen".
  void OnEnter(CQZCommonDlg& dialog) override;
  // The name column, the other way round each click; the first click sorts ascending.
  void OnColumnClick(CQZCommonDlg& dialog, int column) override;

 protected:
  // The access point of the chosen row.
  void AddOutcome(CommonDlgOutcome& outcome) const override;

 private:
  void Refresh(CQZCommonDlg& dialog);
  // Shows the access points that have a name, the first one selected; row i shows
  // m_vecShownAps[i].
  void ShowAccessPoints(CQZCommonDlg& dialog);
  // Lists the access points again on a worker while this thread keeps running its windows, then
  // refills the list. Returns at once while another scan of the process runs.
  void ScanAccessPoints(CQZCommonDlg& dialog);

  velmora::platform::CWlanJoin* m_pWlan = nullptr;
  std::vector<velmora::platform::SAPInfo> m_vecAllAps;
  std::vector<velmora::platform::SAPInfo> m_vecShownAps;
  bool sort_descending_ = true;
  bool ap_scan_running_ = false;
};

class AccessPointKeyPage : public CommonDlgPage {
 public:
  AccessPointKeyPage(int mode, AccessPointKeySetup setup);
  void AddCaptions(CaptionContext& context) const override;
  // Both key edits start with the opener's text.
  void InitEdit(CQZCommonDlg& dialog, velmora::platform::EditControl& edit,
                const std::string& name) override;
  bool OnButton(CQZCommonDlg& dialog, int control) override;
  void OnEnter(CQZCommonDlg& dialog) override;

 protected:
  void AddOutcome(CommonDlgOutcome& outcome) const override { outcome.key = m_strKey; }

 private:
  // Closes with the key when both edits agree on one a Wi-Fi key can have; beeps on a key of
  // another length.
  void Confirm(CQZCommonDlg& dialog);
  // The two key edits (at most 124 characters each) hold the same text.
  bool KeysMatch(CQZCommonDlg& dialog) const;
  // Takes the key when both edits agree and its length is one a Wi-Fi key can have.
  bool SaveKey(CQZCommonDlg& dialog);

  std::string m_strApName;
  int m_nSecurity = 0;
  std::string m_strKey;
};

}  // namespace velmora::dialogs
