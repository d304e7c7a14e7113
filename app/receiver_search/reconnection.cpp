#include "app/receiver_search/reconnection.h"

#include "app/main_window/CQZinMainDlg.h"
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

bool RestartPreviousPlay(CQZinMainDlg& dlg, JXSClient& client) {
  const uint32_t mask = dlg.m_dwUIState.load();
  if (mask & kMediaWasOn) {
    dlg.PostUIState(kMediaStoppedAgain);
    return true;
  }
  if (!(mask & kImageWasOn))
    return true;
  const PlayPosition position = client.GetPlayPosition();
  if (!IsRestartablePosition(position))
    return true;
  int last = client.StartPlayImage(position);
  vp::PostTask(dlg.hwnd(), [&dlg, position] { dlg.m_nPlayPosition = position; });
  if (mask & ui_state::kImagePaused)
    last = client.PausePlayImage();
  return last >= 0;
}

std::function<void(platform::ThreadStop&)> MakeAutoReconnect(CQZinMainDlg& dlg,
                                                             std::string user_name) {
  const uint32_t address = dlg.m_pClient->m_dwReceiverIp;
  const std::string code = dlg.m_pClient->m_strLoginCode;
  JXSClient* client = dlg.m_pClient.get();
  vp::Clock* clock = dlg.services().clock;
  const vp::Hwnd window = dlg.hwnd();
  return [&dlg, client, clock, window, address, code,
          user = std::move(user_name)](platform::ThreadStop& stop) {
    dlg.m_bReconnectDone.store(0);
    bool ok = false;
    const vp::Clock::TimePoint start = clock->Now();
    const auto limit = std::chrono::seconds(kReconnectSeconds);
    while (!stop.requested() && clock->Now() - start < limit) {
      DeviceRecord record{};
      if (client->ConnectToDeviceThruIP(address, &record, kConnectTimeoutS) < 0) {
        // Not there yet: the next attempt a second later, or the stop.
        if (!stop.WaitFor(vp::Clock::Duration(kReconnectPauseMs)))
          break;
        continue;
      }
      if (stop.requested() || client->Login(address, user, code) < 0)
        break;
      ok = RestartPreviousPlay(dlg, *client);
      vp::PostTask(window, [&dlg] { dlg.ApplyLargeLayout(); });
      break;
    }
    dlg.m_bReconnectDone.store(1);
    vp::PostTask(window, [&dlg, ok] {
      if (!ok) {
        if (dlg.m_bManualReconnect.load() == 0)
          ClearConnection(dlg);
        else
          dlg.m_bManualReconnect.store(0);
      }
      CloseReconnectWindows();
    });
  };
}

void ClearConnection(CQZinMainDlg& dlg) {
  dlg.m_nPanelMode = 0;
  dlg.m_bSending = 0;
  dlg.m_pClient->m_strLoginCode.clear();
  dlg.m_pClient->m_strUserName.clear();
  dlg.m_pClient->m_dwReceiverIp = vp::kIpv4None;
  dlg.m_dwUIState.store(ui_state::kImageStopped | ui_state::kMediaStopped);
  dlg.ApplyPanelMode(kPanelDisconnected);
  dlg.RefreshUI();
}

void CloseReconnectWindows() {
  // The notice opens before the reconnection starts and on this same thread, so it is there to
  // be found: one pass is enough.
  const std::string title = kReconnectNoticeTitle;
  if (const vp::Hwnd notice = vp::FindWindow(nullptr, &title))
    vp::PostMessage(notice, vp::WM_CLOSE);
}

void ShowReconnectDialog(CQZinMainDlg& dlg, ReceiverDialogs& dialogs) {
  dialogs.RunReconnectNotice(dlg.DialogLook(), dlg.hwnd());
  // Closed by a cancel: the reconnection stops (or never starts) before the caller forgets the
  // receiver. After the reconnection closed it, both find nothing left to stop.
  vp::KillTimer(dlg.hwnd(), IDT_RECONNECT);
  dlg.workers().RequestStop(kReconnectWorker);
}

void StartReconnect(CQZinMainDlg& dlg) {
  dlg.m_bVideoMode = 0;
  dlg.DisconnectReceiverSteps();
  vp::SetTimer(dlg.hwnd(), IDT_APSEARCH, kApSearchMs);
}

void ResetConnection(CQZinMainDlg& dlg) {
  dlg.m_pClient->StopPlayImage();
  dlg.m_pClient->StartPlayImage(static_cast<PlayPosition>(dlg.m_nSelectedPosition));
}

}  // namespace velmora::app
