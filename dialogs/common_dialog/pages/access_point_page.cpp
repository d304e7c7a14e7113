/*
 * Runs the Wi-Fi access-point list and the key entry as pages of the common dialog. The list page
 * holds the access points it was given and a second vector of those on screen; filtering and
 * sorting touch the second, and the control is refilled from it, so that a row number is also an
 * index into it. The key page holds the opener's text until a confirmed key replaces it, which
 * takes two equal edits and an accepted length.
 */
#include "dialogs/common_dialog/pages/access_point_page.h"

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/caption_rules.h"
#include "dialogs/common_dialog/common_dlg_buttons.h"
#include "dialogs/common_dialog/list_sorting.h"
#include "i18n/translation.h"
#include "platform/core/utf.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/user.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace button = common_dlg_button;
namespace id = common_dlg_id;

namespace {

constexpr int kRejectedKeyBeepHz = 600;
constexpr int kRejectedKeyBeepMs = 100;
constexpr int kNameColumnTitle = 65252;
constexpr int kNameColumnWidth = 295;
constexpr size_t kKeyEditChars = 124;

// Key lengths a Wi-Fi key can have: WEP keys as text or hex, passphrases, a raw hex key.
bool IsWifiKeyLength(size_t length) {
  // The range already covers 10, 13 and 26, so 5 and 64 are the lengths the first line adds; 7 and
  // 65 are refused.
  return length == 5 || length == 10 || length == 13 || length == 26 || length == 64 ||
         (length >= 8 && length <= 63);
}

}  // namespace

// --- The access-point list ---------------------------------------------------------------------

AccessPointListPage::AccessPointListPage(int mode, AccessPointListSetup setup)
    : CommonDlgPage(mode), m_pWlan(setup.wlan), m_vecAllAps(std::move(setup.access_points)) {}

void AccessPointListPage::FillList(CQZCommonDlg& dialog) {
  dialog.List().InsertColumn(0, velmora::i18n::LoadTranslatedString(kNameColumnTitle),
                             kNameColumnWidth);
  // Works on a copy, since showing removes nameless entries and a column click reorders what is
  // left.
  m_vecShownAps = m_vecAllAps;
  ShowAccessPoints(dialog);
}

void AccessPointListPage::ShowAccessPoints(CQZCommonDlg& dialog) {
  // Row i shows entry i: an entry without a name gets no row, so it leaves the list too.
  std::erase_if(m_vecShownAps, [](const vp::SAPInfo& ap) { return ap.ssid.empty(); });
  vp::ListView& list = dialog.List();
  list.DeleteAllItems();
  for (const vp::SAPInfo& ap : m_vecShownAps) {
    list.InsertItem(list.GetItemCount(), ap.ssid,
                    AccessPointIconIndex(ap.signal_quality, ap.secured));
  }
  // Selects a row only when there is one; it is the top row after sorting too, not the one
  // selected before.
  if (!m_vecShownAps.empty())
    list.SetSelected(0);
}

bool AccessPointListPage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kApConnect:
      // Without a selected row this leaves the dialog open, whereas Enter closes it with -1.
      CloseWithSelectedRow(dialog);
      return true;
    case button::kApRefresh:
      Refresh(dialog);
      return true;
    case button::kApExit:
    case button::kApSkip:
      OnClose(dialog);
      return true;
    default:
      return false;
  }
}

void AccessPointListPage::OnEnter(CQZCommonDlg& dialog) {
  set_selected(dialog.List().GetSelected());
  dialog.EndDialog(vp::IDOK);
}

void AccessPointListPage::OnColumnClick(CQZCommonDlg& dialog, int column) {
  if (column != 0)
    return;
  // The flag is flipped before sorting, so its start value of true makes the first click
  // ascending.
  sort_descending_ = !sort_descending_;
  SortAccessPointsBySsid(m_vecShownAps, sort_descending_);
  ShowAccessPoints(dialog);
}

void AccessPointListPage::AddOutcome(CommonDlgOutcome& outcome) const {
  const int row = selected();
  // Row -1 leaves the outcome's access point empty. The selection starts at 0, so a cancelled
  // dialog can still report the first entry; the result tells the two apart.
  if (row >= 0 && row < static_cast<int>(m_vecShownAps.size()))
    outcome.access_point = m_vecShownAps[static_cast<size_t>(row)];
}

// The scan lets this thread go on handling window messages, so a second click can arrive here
// before the first has returned; the flag turns it away. Both vectors are emptied along with the
// control, so no row is left pointing at an old entry.
void AccessPointListPage::Refresh(CQZCommonDlg& dialog) {
  if (ap_scan_running_)
    return;
  ap_scan_running_ = true;
  dialog.List().DeleteAllItems();
  m_vecShownAps.clear();
  m_vecAllAps.clear();
  ScanAccessPoints(dialog);
  ap_scan_running_ = false;
}

// --- The key entry -----------------------------------------------------------------------------

AccessPointKeyPage::AccessPointKeyPage(int mode, AccessPointKeySetup setup)
    : CommonDlgPage(mode),
      m_strApName(std::move(setup.ap_name)),
      m_nSecurity(setup.security),
      m_strKey(std::move(setup.key)) {}

// The network's name and security go into the texts only; the accepted key lengths do not depend
// on them.
void AccessPointKeyPage::AddCaptions(CaptionContext& context) const {
  context.ap_name = m_strApName;
  context.security = m_nSecurity;
}

void AccessPointKeyPage::InitEdit(CQZCommonDlg&, vp::EditControl& edit, const std::string& name) {
  if (name == "AP_KEY" || name == "AP_KEYCHECK")
    edit.SetText(m_strKey);
}

bool AccessPointKeyPage::OnButton(CQZCommonDlg& dialog, int control) {
  switch (control) {
    case button::kApOk:
      Confirm(dialog);
      return true;
    case button::kApExit:
    case button::kApCancel:
      OnClose(dialog);
      return true;
    default:
      return false;
  }
}

void AccessPointKeyPage::OnEnter(CQZCommonDlg& dialog) {
  Confirm(dialog);
}

void AccessPointKeyPage::Confirm(CQZCommonDlg& dialog) {
  // Differing edits leave the dialog open without a sound; the beep is kept for a key of a refused
  // length.
  if (!KeysMatch(dialog))
    return;
  if (SaveKey(dialog))
    dialog.EndDialog(vp::IDOK);
  else
    vp::Beep(kRejectedKeyBeepHz, kRejectedKeyBeepMs);
}

bool AccessPointKeyPage::KeysMatch(CQZCommonDlg& dialog) const {
  auto text = [&dialog](int control) {
    vp::EditControl* edit = dialog.Edit(control);
    // An edit the layout lacks reads as empty text. The cut at 124 lies above the longest accepted
    // key, 64, so an overlong entry is still refused and not shortened into a valid one.
    return edit ? std::string(vp::TruncateCodePoints(edit->text(), kKeyEditChars)) : std::string();
  };
  return text(id::kKeyEdit) == text(id::kKeyCheckEdit);
}

bool AccessPointKeyPage::SaveKey(CQZCommonDlg& dialog) {
  if (!KeysMatch(dialog))
    return false;
  vp::EditControl* edit = dialog.Edit(id::kKeyEdit);
  const std::string key =
      edit ? std::string(vp::TruncateCodePoints(edit->text(), kKeyEditChars)) : std::string();
  // Counts code points, not bytes, so a letter stored in several bytes counts once.
  if (!IsWifiKeyLength(vp::CountCodePoints(key)))
    return false;
  // Reached only by an accepted key; after a cancel the outcome still carries the opener's start
  // text.
  m_strKey = key;
  return true;
}

}  // namespace velmora::dialogs
