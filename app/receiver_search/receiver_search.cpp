#include "app/receiver_search/receiver_search.h"

#include <memory>
#include <mutex>

#include "app/main_window/CQZinMainDlg.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "platform/net/ipv4.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/waitable_event.h"

namespace velmora::app {

namespace {

namespace vp = platform;

// How often the pumping wait looks at the exit flag (on the window system's clock).
constexpr vp::Clock::Duration kExitCheckSlice(30);

int RunDiscovery(CQZinMainDlg& dlg, std::vector<DeviceRecord>* found,
                 const std::atomic<bool>* stop) {
  const SdkClientFactory& sdk = dlg.services().sdk;
  return dlg.m_pClient->DeviceDiscover(found, stop, false, sdk.discovery_low_port,
                                       sdk.discovery_high_port, sdk.discovery_timeout_s);
}

// The end of every search: the flag goes whatever the outcome.
int FinishSearch(CQZinMainDlg& dlg, const std::vector<DeviceRecord>& found) {
  if (dlg.m_bExitConfirming.load() == 1) {
    dlg.m_bSearching.store(0);
    return -2;
  }
  dlg.m_vecDevices.clear();
  dlg.m_vecServerEntries.clear();
  for (const DeviceRecord& record : found) {
    dlg.m_vecDevices.push_back(record);
    dlg.m_vecServerEntries.push_back(MakeServerListEntry(record));
  }
  dlg.m_bSearching.store(0);
  return found.empty() ? -1 : static_cast<int>(found.size());
}

// What the search worker hands back.
struct SearchOutcome {
  std::mutex lock;
  std::vector<DeviceRecord> found;
  vp::WaitableEvent done;
};

}  // namespace

ServerListEntry MakeServerListEntry(const DeviceRecord& record) {
  return {record.Name(), record.SecondText(), vp::FormatIpv4(record.address)};
}

int DoSearchServers(CQZinMainDlg& dlg) {
  if (dlg.m_bSearching.exchange(1) == 1)
    return 0;
  std::vector<DeviceRecord> found;
  // The discovery pumps this thread's messages while it listens.
  RunDiscovery(dlg, &found, nullptr);
  return FinishSearch(dlg, found);
}

void SearchServers(CQZinMainDlg& dlg, CQZCommonDlg& dialog) {
  if (dlg.m_bSearching.exchange(1) == 0) {
    auto outcome = std::make_shared<SearchOutcome>();
    const bool started =
        dlg.workers().Start(kSearchWorker, [&dlg, outcome](platform::ThreadStop& stop) {
          std::vector<DeviceRecord> found;
          RunDiscovery(dlg, &found, stop.flag());
          {
            std::lock_guard lock(outcome->lock);
            outcome->found = std::move(found);
          }
          outcome->done.Set();
        });
    bool done = false;
    // The wait cursor while the list's own search runs; the pointer comes back as it was.
    const vp::PointerShape previous = vp::SetCursor(vp::PointerShape::kWait);
    while (started && dlg.m_bExitConfirming.load() == 0) {
      const vp::PumpEnd end = vp::PumpUntil(&outcome->done, nullptr, kExitCheckSlice);
      if (end == vp::PumpEnd::kEvent) {
        done = true;
        break;
      }
      if (end == vp::PumpEnd::kQuit || end == vp::PumpEnd::kStopped)
        break;
    }
    vp::SetCursor(previous);
    if (done) {
      std::vector<DeviceRecord> found;
      {
        std::lock_guard lock(outcome->lock);
        found = std::move(outcome->found);
      }
      FinishSearch(dlg, found);
    } else {
      // Left early: the discovery stops, the window joins its worker before it goes.
      dlg.workers().RequestStop(kSearchWorker);
      dlg.m_bSearching.store(0);
    }
  }
  dialog.m_vecServers = dlg.m_vecServerEntries;
}

void ReorderDevices(CQZinMainDlg& dlg, const std::vector<ServerListEntry>& entries) {
  std::vector<DeviceRecord> records;
  records.swap(dlg.m_vecDevices);
  for (const ServerListEntry& entry : entries) {
    for (const DeviceRecord& record : records) {
      if (vp::FormatIpv4(record.address) == entry.address) {
        dlg.m_vecDevices.push_back(record);
        break;
      }
    }
  }
}

bool ShowServerList(CQZinMainDlg& dlg, const LoginEnvironment& env) {
  const int found = DoSearchServers(dlg);
  if (found == -1) {
    ConnectByDialog(dlg, env);
    return false;
  }
  if (found == -2)
    return false;
  if (found == 1)
    dlg.m_nSelectedServer = 0;
  const ServerListAnswer answer =
      env.dialogs->RunServerList(dlg.DialogLook(), dlg.m_vecServerEntries, dlg.m_nSelectedServer,
                                 [&dlg](CQZCommonDlg& dialog) { SearchServers(dlg, dialog); });
  if (answer.result == vp::IDCANCEL) {
    ConnectByDialog(dlg, env);
    return false;
  }
  ReorderDevices(dlg, answer.entries);
  dlg.m_nSelectedServer = answer.selected;
  return answer.selected >= 0 && answer.selected < static_cast<int>(dlg.m_vecDevices.size());
}

bool ConnectFromServerList(CQZinMainDlg& dlg, const LoginEnvironment& env) {
  if (!ShowServerList(dlg, env))
    return false;
  dlg.PaintBackBuffer();
  ApplyDeviceRecord(dlg, dlg.m_vecDevices[static_cast<size_t>(dlg.m_nSelectedServer)]);
  dlg.m_bFromServerList = 1;
  if (!LoginWithDialog(dlg, env, nullptr)) {
    ShowLoginFailureLook(dlg);
    vp::InvalidateRect(dlg.hwnd(), nullptr, true);
    return false;
  }
  dlg.SetStatusImages(kLookConnected);
  dlg.ApplyPanelMode(kPanelPresentation);
  vp::InvalidateRect(dlg.hwnd(), nullptr, true);
  uint8_t status[2] = {0, 0};
  if (const int result = dlg.m_pClient->GetDeviceStatus(status); result < 0) {
    ShowSdkErrorOn(dlg, result);
    return false;
  }
  dlg.SetClientDisplay();
  ApplyLoginQuality(dlg);
  VirtualScreenStep(dlg);
  if (status[0] == 0 && status[1] == 0) {
    dlg.StartProjection(0);
    dlg.ApplyLargeLayout();
  } else {
    dlg.m_dwUIState.store(ui_state::kImageStopped);
  }
  dlg.RefreshUI();
  dlg.ApplyLargeLayout();
  return true;
}

}  // namespace velmora::app
