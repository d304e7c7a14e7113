// The refresh of the access-point list: the Wi-Fi library lists the access points on a worker
// while the dialog's thread keeps its windows running, then the list is filled again.
#include <atomic>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/pages/access_point_page.h"
#include "platform/core/owned_thread.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/waitable_event.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;

namespace {

// One scan at a time in the whole process: the library's list is not made for two callers.
std::atomic<bool> g_accessPointScanRunning{false};

// The body of the scan's worker: the library's list, in its order.
std::vector<vp::SAPInfo> ListAccessPoints(vp::CWlanJoin* wlan) {
  vp::APList list;
  if (wlan)
    wlan->ListAP(list, 1);
  std::vector<vp::SAPInfo> found;
  for (unsigned i = 0; i < list.size(); ++i)
    found.push_back(list[static_cast<int>(i)]);
  return found;
}

}  // namespace

void AccessPointListPage::ScanAccessPoints(CQZCommonDlg& dialog) {
  if (g_accessPointScanRunning.exchange(true))
    return;
  // The worker fills its own list; the page changes on this thread once it has been joined.
  std::vector<vp::SAPInfo> found;
  vp::WaitableEvent done(/*auto_reset=*/true);
  vp::OwnedThread worker;
  if (!worker.Start("vm-ap-scan", [wlan = m_pWlan, &found, &done](vp::ThreadStop&) {
        found = ListAccessPoints(wlan);
        done.Set();
      })) {
    g_accessPointScanRunning = false;
    return;
  }
  vp::SetCursor(vp::PointerShape::kWait);
  // A quit is posted again by the pump; nothing more is dispatched before the worker is joined,
  // so the worker never outlives this dialog and the outer loop still sees the quit.
  vp::PumpUntil(&done, nullptr);
  worker.Join();
  vp::SetCursor(vp::PointerShape::kArrow);
  g_accessPointScanRunning = false;
  m_vecAllAps = std::move(found);
  m_vecShownAps = m_vecAllAps;
  ShowAccessPoints(dialog);
}

}  // namespace velmora::dialogs
