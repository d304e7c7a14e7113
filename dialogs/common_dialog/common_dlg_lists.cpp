// The access-point and receiver lists of the common dialog: filling, sorting by a column header,
// and the list's notifications.
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/common_dialog/list_sorting.h"
#include "platform/ui/messages.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace id = common_dlg_id;

void CQZCommonDlg::FillAccessPointList() {
  m_vecShownAps.clear();
  list_.DeleteAllItems();
  m_vecShownAps = m_vecAllAps;
  std::erase_if(m_vecShownAps, [](const vp::SAPInfo& ap) { return ap.ssid.empty(); });
  for (const vp::SAPInfo& ap : m_vecShownAps) {
    list_.InsertItem(list_.GetItemCount(), ap.ssid,
                     AccessPointIconIndex(ap.signal_quality, ap.secured));
  }
  if (!m_vecShownAps.empty())
    list_.SetSelected(0);
}

void CQZCommonDlg::SortServerList(bool descending, int column) {
  list_.DeleteAllItems();
  SortServerEntries(servers_, column, descending);
  for (const ServerListEntry& entry : servers_) {
    const int row = list_.InsertItem(list_.GetItemCount(), entry.address);
    list_.SetItemText(row, 1, entry.name);
  }
}

int CQZCommonDlg::SortAccessPoints(bool descending) {
  SortAccessPointsBySsid(m_vecShownAps, descending);
  // Row i shows entry i: an entry without a name gets no row, so it leaves the list too.
  std::erase_if(m_vecShownAps, [](const vp::SAPInfo& ap) { return ap.ssid.empty(); });
  list_.DeleteAllItems();
  for (const vp::SAPInfo& ap : m_vecShownAps) {
    list_.InsertItem(list_.GetItemCount(), ap.ssid,
                     AccessPointIconIndex(ap.signal_quality, ap.secured));
  }
  if (!m_vecShownAps.empty())
    list_.SetSelected(0);
  return 1;
}

vp::LResult CQZCommonDlg::OnNotify(const void* header) {
  const auto* notify = static_cast<const vp::ListViewNotify*>(header);
  if (notify == nullptr || notify->header.id != static_cast<uintptr_t>(id::kList))
    return DefWindowProc(vp::WM_NOTIFY, 0, reinterpret_cast<vp::LParam>(header));
  switch (notify->header.code) {
    case vp::LVN_COLUMNCLICK:
      if (notify->subitem == 0 && m_nMode == common_dlg_mode::kServerList) {
        m_bSortDescending0 = m_bSortDescending0 ? 0 : 1;
        SortServerList(m_bSortDescending0 != 0, 0);
      } else if (notify->subitem == 0 && m_nMode == common_dlg_mode::kAccessPoints) {
        m_bSortDescending0 = m_bSortDescending0 ? 0 : 1;
        SortAccessPoints(m_bSortDescending0 != 0);
      } else if (notify->subitem == 1 && m_nMode == common_dlg_mode::kServerList) {
        m_bSortDescending1 = m_bSortDescending1 ? 0 : 1;
        SortServerList(m_bSortDescending1 != 0, 1);
      }
      break;
    case vp::NM_CLICK:
      OnListClick();
      break;
    case vp::NM_DBLCLK:
      OnListDblClk();
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace velmora::dialogs
