// The refresh of the access-point list: the Wi-Fi library lists the access points on a worker
// while the dialog's thread keeps its windows running, then the list is filled again.
#include <atomic>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "platform/core/owned_thread.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/waitable_event.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;

namespace {

// One scan at a time in the whole process: the library's list is not made for two callers.
std::atomic<bool> g_accessPointScanRunning{false};

}  // namespace

void CQZCommonDlg::ScanAccessPoints() {
  if (g_accessPointScanRunning.exchange(true))
    return;
  // The worker fills its own list; the members change on this thread once it has been joined.
  std::vector<vp::SAPInfo> found;
  vp::WaitableEvent done(/*auto_reset=*/true);
  vp::OwnedThread worker;
  if (!worker.Start("vm-ap-scan", [this, &found, &done](vp::ThreadStop&) {
        AccessPointScanThread(&found);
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
  FillAccessPointList();
}

void CQZCommonDlg::AccessPointScanThread(std::vector<vp::SAPInfo>* found) {
  vp::APList list;
  if (m_pWlan)
    m_pWlan->ListAP(list, 1);
  found->clear();
  for (unsigned i = 0; i < list.size(); ++i)
    found->push_back(list[static_cast<int>(i)]);
}

}  // namespace velmora::dialogs
