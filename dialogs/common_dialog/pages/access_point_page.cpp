#include "dialogs/common_dialog/pages/access_point_page.h"

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_buttons.h"
#include "i18n/translation.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/user.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace button = common_dlg_button;

namespace {

constexpr int kRejectedKeyBeepHz = 600;
constexpr int kRejectedKeyBeepMs = 100;
constexpr int kNameColumnTitle = 65252;
constexpr int kNameColumnWidth = 295;

void Cancel(CQZCommonDlg& dialog) {
  dialog.m_nAnswer = 2;
  dialog.EndDialog(vp::IDCANCEL);
}

}  // namespace

// --- The access-point list ---------------------------------------------------------------------

void AccessPointListPage::FillList(CQZCommonDlg& dialog) {
  dialog.List().InsertColumn(0, velmora::i18n::LoadTranslatedString(kNameColumnTitle),
                             kNameColumnWidth);
  dialog.FillAccessPointList();
}

bool AccessPointListPage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kApConnect:
      CloseWithSelectedRow(dialog);
      return true;
    case button::kApRefresh:
      Refresh(dialog);
      return true;
    case button::kApExit:
    case button::kApSkip:
      Cancel(dialog);
      return true;
    default:
      return false;
  }
}

void AccessPointListPage::OnEnter(CQZCommonDlg& dialog) {
  dialog.m_nSelected = dialog.List().GetSelected();
  dialog.EndDialog(vp::IDOK);
}

void AccessPointListPage::OnColumnClick(CQZCommonDlg& dialog, int column) {
  if (column != 0)
    return;
  sort_descending_ = !sort_descending_;
  dialog.SortAccessPoints(sort_descending_);
}

void AccessPointListPage::Refresh(CQZCommonDlg& dialog) {
  if (dialog.ap_scan_running_)
    return;
  dialog.ap_scan_running_ = 1;
  dialog.List().DeleteAllItems();
  dialog.m_vecShownAps.clear();
  dialog.m_vecAllAps.clear();
  dialog.ScanAccessPoints();
  dialog.ap_scan_running_ = 0;
}

// --- The key entry -----------------------------------------------------------------------------

bool AccessPointKeyPage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kApOk:
      Confirm(dialog);
      return true;
    case button::kApExit:
    case button::kApCancel:
      Cancel(dialog);
      return true;
    default:
      return false;
  }
}

void AccessPointKeyPage::OnEnter(CQZCommonDlg& dialog) {
  Confirm(dialog);
}

void AccessPointKeyPage::Confirm(CQZCommonDlg& dialog) {
  if (!dialog.KeysMatch())
    return;
  if (dialog.SaveKey())
    dialog.EndDialog(vp::IDOK);
  else
    vp::Beep(kRejectedKeyBeepHz, kRejectedKeyBeepMs);
}

}  // namespace velmora::dialogs
