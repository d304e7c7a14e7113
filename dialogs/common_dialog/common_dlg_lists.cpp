// The list's notifications (header and row clicks), handed to the page.
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/pages/common_dlg_page.h"
#include "platform/ui/messages.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace id = common_dlg_id;

// Handles notifications of the list and passes the rest, a null header included, to the default
// procedure. Codes not named below end with 0.
vp::LResult CQZCommonDlg::OnNotify(const void* header) {
  const auto* notify = static_cast<const vp::ListViewNotify*>(header);
  // The cast fits only list notifications, so nothing beyond the common header is read until the
  // id matches.
  if (notify == nullptr || notify->header.id != static_cast<uintptr_t>(id::kList))
    return DefWindowProc(vp::WM_NOTIFY, 0, reinterpret_cast<vp::LParam>(header));
  switch (notify->header.code) {
    case vp::LVN_COLUMNCLICK:
      Page().OnColumnClick(*this, notify->subitem);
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
