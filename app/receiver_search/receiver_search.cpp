/*
 * Finds receivers, lets the user choose one in the server list and logs in to it. SearchServers
 * runs the discovery on a worker while the UI thread pumps messages, and EndSearchWith stores the
 * result in the host and clears the search flag. ShowServerList turns the search's count into a
 * dialog or a direct connect, and ConnectFromServerList continues from the selected receiver to
 * login and projection. The found receivers and the selection live in the host, so the list and
 * the index must stay in step.
 */
#include "app/receiver_search/receiver_search.h"

#include <memory>
#include <mutex>

#include "app/main_window/owned_workers.h"
#include "app/main_window/ui_state.h"
#include "app/receiver_search/receiver_search_host.h"
#include "app/sdk_client/CQZJXSClientEx.h"
#include "platform/net/ipv4.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/waitable_event.h"

using velmora::dialogs::ServerListEntry;

namespace velmora::app {

namespace {

namespace vp = platform;

// How often the pumping wait looks at the exit flag (on the window system's clock).
constexpr vp::Clock::Duration kExitCheckSlice(30);

// What the search worker hands back.
struct SearchOutcome {
  // Guards found, which the worker writes and the UI thread takes; done tells the UI thread that
  // it is there.
  std::mutex lock;
  std::vector<DeviceRecord> found;
  vp::WaitableEvent done;
};

}  // namespace

ServerListEntry MakeServerListEntry(const DeviceRecord& record) {
  // The address text is also the key by which ReorderDevices finds the record again.
  return {record.Name(), record.SecondText(), vp::FormatIpv4(record.address)};
}

// The end of every search: the flag goes whatever the outcome.
int EndSearchWith(ReceiverSearchHost& host, const std::vector<DeviceRecord>& found) {
  // During the exit's question nothing is stored, but the search flag is still cleared.
  if (host.IsExitConfirming()) {
    host.EndSearch();
    return -2;
  }
  std::vector<ServerListEntry> entries;
  for (const DeviceRecord& record : found)
    entries.push_back(MakeServerListEntry(record));
  host.KeepSearchResult(found, std::move(entries));
  host.EndSearch();
  // Nothing found is -1 and not 0, because 0 is what a caller passes when it made no search.
  return found.empty() ? -1 : static_cast<int>(found.size());
}

std::vector<ServerListEntry> SearchServers(ReceiverSearchHost& host) {
  if (host.BeginSearch()) {
    // Shared because the wait below can be left while the worker is still running and about to
    // write its result.
    auto outcome = std::make_shared<SearchOutcome>();
    const bool started = host.StartSearchWorker([&host, outcome](platform::ThreadStop& stop) {
      std::vector<DeviceRecord> found;
      host.DiscoverReceivers(&found, stop.flag());
      {
        std::lock_guard lock(outcome->lock);
        outcome->found = std::move(found);
      }
      // Set last, so the waiting thread finds the list stored and the lock free.
      outcome->done.Set();
    });
    bool done = false;
    // The wait cursor while the list's own search runs; the pointer comes back as it was.
    const vp::PointerShape previous = vp::SetCursor(vp::PointerShape::kWait);
    // If the worker did not start, the loop is skipped and the branch for an unfinished search
    // clears the flag.
    while (started && !host.IsExitConfirming()) {
      // Waits in short slices so that the exit flag is looked at even when the event does not
      // come; a slice that merely runs out goes round again.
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
      // The count is not needed here: the caller gets the entries kept in the host.
      EndSearchWith(host, found);
    } else {
      // Left early: the discovery stops, the window joins its worker before it goes.
      host.StopSearchWorker();
      host.EndSearch();
    }
  }
  // If a search was already running, these are the entries as they stand, without waiting for it.
  return host.ServerEntries();
}

void ReorderDevices(ReceiverSearchHost& host, const std::vector<ServerListEntry>& entries) {
  std::vector<DeviceRecord> ordered;
  // Rebuilds the records in the order of the rows. With A, B, C found and rows C, A the result is
  // C, A: a record without a row is left out, and so is a row without a record.
  for (const ServerListEntry& entry : entries) {
    for (const DeviceRecord& record : host.FoundReceivers()) {
      if (vp::FormatIpv4(record.address) == entry.address) {
        ordered.push_back(record);
        break;
      }
    }
  }
  // Handed over only when complete, since the loops above read the host's present list.
  host.ReorderFoundReceivers(std::move(ordered));
}

bool ShowServerList(ReceiverSearchHost& host, const LoginEnvironment& env, int found) {
  if (found == -1) {
    ConnectByDialog(host, env);
    return false;
  }
  // The exit is being confirmed, so no dialog is opened.
  if (found == -2)
    return false;
  if (found == 1)
    host.SelectServer(0);
  const ServerListAnswer answer =
      env.dialogs->RunServerList(host.DialogLook(), host.ServerEntries(), host.SelectedServer(),
                                 [&host] { return SearchServers(host); });
  if (answer.result == vp::IDCANCEL) {
    ConnectByDialog(host, env);
    return false;
  }
  // The order comes first because the selected index counts the dialog's rows. If A, B were found
  // and the dialog shows B, A, index 0 means B only after the reordering.
  ReorderDevices(host, answer.entries);
  host.SelectServer(answer.selected);
  // Checked against the reordered list, which may be shorter than the dialog's; the caller uses
  // the index without a further test.
  return answer.selected >= 0 && answer.selected < static_cast<int>(host.FoundReceivers().size());
}

bool ConnectFromServerList(ReceiverSearchHost& host, const LoginEnvironment& env, int found) {
  if (!ShowServerList(host, env, found))
    return false;
  host.PaintBackBuffer();
  ApplyDeviceRecord(host, host.FoundReceivers()[static_cast<size_t>(host.SelectedServer())]);
  host.SetFromServerList(true);
  if (!LoginWithDialog(host, env, nullptr)) {
    host.ShowLoginFailureLook();
    vp::InvalidateRect(host.MainWindow(), nullptr, true);
    return false;
  }
  host.ShowConnectedPanel(false);
  uint8_t status[2] = {0, 0};
  // A negative result ends the flow with an error message, before quality, virtual screen or
  // projection are touched.
  if (const int result = host.Client()->GetDeviceStatus(status); result < 0) {
    ShowSdkErrorOn(host, result);
    return false;
  }
  host.SetClientDisplay();
  ApplyLoginQuality(host);
  VirtualScreenStep(host);
  // Projection starts only if both status bytes are zero; with 0 and 1, for example, the window
  // shows the image as stopped.
  if (status[0] == 0 && status[1] == 0) {
    host.StartProjection(0);
    host.ApplyLargeLayout();
  } else {
    host.SetUIStateMask(ui_state::kImageStopped);
  }
  host.RefreshUI();
  host.ApplyLargeLayout();
  return true;
}

}  // namespace velmora::app
