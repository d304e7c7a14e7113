// What the receiver search and the reconnection need of the main window (implemented by the
// window). UI thread unless a comment names another.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "JXSClientSDK/JXPClient/DeviceRecord.h"
#include "app/login/login_host.h"
#include "dialogs/common_dialog/server_list_entry.h"

namespace velmora::platform {
class ThreadStop;
}

namespace velmora::app {

class ReceiverSearchHost : public LoginHost {
 public:
  // ---- The search ----
  // Marks a search as running; false when one already runs.
  virtual bool BeginSearch() = 0;
  virtual void EndSearch() = 0;
  // Any thread (the search worker): the discovery through the window's SDK object, with the
  // window's ports and time-out; `stop` (may be null) ends it early.
  virtual int DiscoverReceivers(std::vector<DeviceRecord>* found,
                                const std::atomic<bool>* stop) = 0;
  // The search on a worker the window owns and joins; false when it could not start.
  virtual bool StartSearchWorker(std::function<void(platform::ThreadStop&)> body) = 0;
  virtual void StopSearchWorker() = 0;
  // The receivers of the last search and the server list's entries for them.
  virtual void KeepSearchResult(std::vector<DeviceRecord> receivers,
                                std::vector<dialogs::ServerListEntry> entries) = 0;
  virtual const std::vector<DeviceRecord>& FoundReceivers() const = 0;
  virtual const std::vector<dialogs::ServerListEntry>& ServerEntries() const = 0;
  // The receivers again, in the order of the list's entries.
  virtual void ReorderFoundReceivers(std::vector<DeviceRecord> receivers) = 0;
  virtual int SelectedServer() const = 0;
  virtual void SelectServer(int index) = 0;
  virtual void PaintBackBuffer() = 0;

  // ---- The reconnection ----
  // Any thread: the state mask, and a new one with a refresh posted.
  virtual uint32_t UIState() const = 0;
  virtual void PostUIState(uint32_t mask) = 0;
  // Any thread: the reconnect worker runs (false) or has finished (true).
  virtual void MarkReconnectDone(bool done) = 0;
  // The reconnect button started the current search; its end.
  virtual bool IsManualReconnect() const = 0;
  virtual void EndManualReconnect() = 0;
  virtual void StopReconnectWorker() = 0;
  virtual void SetImagePlayPosition(int position) = 0;
  virtual int SelectedPlayPosition() const = 0;
  // Back to the disconnected panel: no code, no address, nothing playing.
  virtual void ClearConnection() = 0;
  // Logged out and the start-up search again.
  virtual void DisconnectForNewSearch() = 0;
};

}  // namespace velmora::app
