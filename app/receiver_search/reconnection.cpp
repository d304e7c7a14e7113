/*
 * Retries connect and login on a worker thread, then starts the earlier picture again.
 * MakeAutoReconnect gathers what the loop needs on the UI thread and returns the loop's body;
 * after a login that body calls RestartPreviousPlay, and it ends by posting a task that settles
 * the outcome and closes the notice. ShowReconnectDialog blocks in that notice, so the posted
 * close lets it return and stop the worker.
 */
#include "app/receiver_search/reconnection.h"

#include "app/main_window/ui_state.h"
#include "app/receiver_search/receiver_search_host.h"
#include "app/sdk_client/CQZJXSClientEx.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"

namespace velmora::app {

namespace {

namespace vp = platform;

constexpr int kConnectTimeoutS = 10;
constexpr uint32_t kMediaWasOn = ui_state::kMediaPaused | ui_state::kMediaPlaying;
constexpr uint32_t kImageWasOn = 0x007E0000;
constexpr uint32_t kMediaStoppedAgain = 0x80810000;

bool IsRestartablePosition(PlayPosition p) {
  return p == 1 || p == 2 || p == 3 || p == 4 || p == 128;
}

}  // namespace

bool RestartPreviousPlay(ReceiverSearchHost& host, JXSClient& client) {
  const uint32_t mask = host.UIState();
  // Media bits win over image bits: a mask with kMediaPlaying and 0x00020000 posts
  // kMediaStoppedAgain and starts no picture. True here means nothing failed, so the worker keeps
  // the connection.
  if (mask & kMediaWasOn) {
    host.PostUIState(kMediaStoppedAgain);
    return true;
  }
  if (!(mask & kImageWasOn))
    return true;
  const PlayPosition position = client.GetPlayPosition();
  if (!IsRestartablePosition(position))
    return true;
  int last = client.StartPlayImage(position);
  vp::PostTask(host.MainWindow(), [&host, position] { host.SetImagePlayPosition(position); });
  if (mask & ui_state::kImagePaused)
    last = client.PausePlayImage();
  return last >= 0;
}

std::function<void(platform::ThreadStop&)> MakeAutoReconnect(ReceiverSearchHost& host,
                                                             std::string user_name) {
  const uint32_t address = host.Client()->m_dwReceiverIp;
  const std::string code = host.Client()->m_strLoginCode;
  JXSClient* client = host.Client();
  vp::Clock* clock = &host.Clock();
  const vp::Hwnd window = host.MainWindow();
  // The host, client and clock are held by reference or pointer, so they must outlive the worker.
  return [&host, client, clock, window, address, code,
          user = std::move(user_name)](platform::ThreadStop& stop) {
    host.MarkReconnectDone(false);
    bool ok = false;
    const vp::Clock::TimePoint start = clock->Now();
    const auto limit = std::chrono::seconds(kReconnectSeconds);
    // The limit is tested only between attempts: one begun at 19 s still runs to its end, past the
    // 20 s.
    while (!stop.requested() && clock->Now() - start < limit) {
      DeviceRecord record{};
      if (client->ConnectToDeviceThruIP(address, &record, kConnectTimeoutS) < 0) {
        // Not there yet: the next attempt a second later, or the stop.
        if (!stop.WaitFor(vp::Clock::Duration(kReconnectPauseMs)))
          break;
        continue;
      }
      // A failed login ends the loop at once, while a failed connect is retried; ok is still false
      // then.
      if (stop.requested() || client->Login(address, user, code) < 0)
        break;
      ok = RestartPreviousPlay(host, *client);
      vp::PostTask(window, [&host] { host.ApplyLargeLayout(); });
      break;
    }
    host.MarkReconnectDone(true);
    // Posted after the loop, so ok is final; false covers time-out, stop, failed login and failed
    // restart alike.
    vp::PostTask(window, [&host, ok] {
      if (!ok) {
        if (!host.IsManualReconnect())
          host.ClearConnection();
        else
          host.EndManualReconnect();
      }
      CloseReconnectWindows();
    });
  };
}

void CloseReconnectWindows() {
  // The notice opens before the reconnection starts and on this same thread, so it is there to
  // be found: one pass is enough.
  const std::string title = kReconnectNoticeTitle;
  if (const vp::Hwnd notice = vp::FindWindow(nullptr, &title))
    vp::PostMessage(notice, vp::WM_CLOSE);
}

void ShowReconnectDialog(ReceiverSearchHost& host, ReceiverDialogs& dialogs) {
  dialogs.RunReconnectNotice(host.DialogLook(), host.MainWindow());
  // Closed by a cancel: the reconnection stops (or never starts) before the caller forgets the
  // receiver. After the reconnection closed it, both find nothing left to stop.
  vp::KillTimer(host.MainWindow(), IDT_RECONNECT);
  // Comes after KillTimer, since a timer still running could start another worker once this one
  // has stopped.
  host.StopReconnectWorker();
}

void StartReconnect(ReceiverSearchHost& host) {
  host.DisconnectForNewSearch();
}

void ResetConnection(ReceiverSearchHost& host) {
  host.Client()->StopPlayImage();
  host.Client()->StartPlayImage(static_cast<PlayPosition>(host.SelectedPlayPosition()));
}

}  // namespace velmora::app
