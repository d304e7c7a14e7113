// The main window's reactions to its receiver's events, which the SDK object posts from its
// threads and which run here on the UI thread, and the capture-layer switch.
#include <optional>
#include <utility>

#include "app/main_window/CQZinMainDlg.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"

namespace velmora::app {
namespace {

namespace vp = platform;

constexpr int kStopVideoVolume = 49;
constexpr vp::Clock::Duration kLayerSwitchPause{100};

}  // namespace

void CQZinMainDlg::PostSdkEvent(const SdkEventMessage& event) {
  // Dropped when the window is gone: nothing is left to react.
  vp::PostTask(hwnd(), [this, event] { OnSdkEvent(event); });
}

void CQZinMainDlg::OnSdkEvent(const SdkEventMessage& event) {
  switch (event.kind) {
    case SdkEventKind::kDeviceNotice:
      m_bIsDeviceNotice = 1;
      if (m_nMediaDuration > 0)
        vp::SetTimer(hwnd(), IDT_MEDIAPROGRESS, kMediaProgressMs);
      break;
    case SdkEventKind::kChangeValue:
      if (event.power_on_follow_up)
        vp::SetTimer(hwnd(), IDT_POWERON_FOLLOWUP, kPowerOnFollowUpMs);
      // A projector report redraws the power button; the play state in the mask stays, so
      // the pause button still knows what it resumes.
      if (event.projector_status && *event.projector_status >= 1 && *event.projector_status <= 6)
        RefreshProjectorButton();
      break;
    case SdkEventKind::kStartPlayImage:
      OnStartPlayImageEvent();
      break;
    case SdkEventKind::kSendIBError:
      OnSendIBErrorEvent(event.error_code);
      break;
    case SdkEventKind::kConnectClose:
      OnConnectCloseEvent();
      break;
    case SdkEventKind::kStopPlayImage:
      m_bSignalIdle.store(1);
      m_bSending = 0;
      m_dwUIState.store(ui_state::kConnected | ui_state::kImageStopped);
      if (m_pClient)
        m_pClient->StopSoundBeamStream();
      RefreshUI();
      break;
    case SdkEventKind::kStopVideo:
      OnStopVideoEvent();
      break;
  }
}

void CQZinMainDlg::OnStartPlayImageEvent() {
  m_bSignalIdle.store(0);
  const PlayPosition position = m_pClient ? m_pClient->GetPlayPosition() : PLAY_POSITION_FULL;
  m_bSending = 1;
  m_dwUIState.store(ui_state::StartedPlayMask(position));
  RefreshUI();
}

void CQZinMainDlg::OnStopVideoEvent() {
  vp::KillTimer(hwnd(), IDT_MEDIAPROGRESS);
  m_fTimeBallPos = 0;
  m_bSending = 0;
  m_bSignalIdle.store(1);
  if (m_pClient) {
    if (SdkState() != SDK_STATE_MEDIA)
      m_dwUIState.store(ui_state::kConnected | ui_state::kMediaStopped);
    if (m_pClient->GetMuteState() == 0)
      m_dwUIState.fetch_or(ui_state::kMuted);
    if (m_pClient->GetVideoFileRepeat())
      m_dwUIState.fetch_or(ui_state::kMediaRepeat);
  }
  if (m_bRepeat == 1) {
    m_dwUIState.fetch_and(~ui_state::kMuted);
    m_bSending = 1;
  } else {
    m_nVolume = kStopVideoVolume;
  }
  SetVideoVolume(m_nVolume);
  OnVolumeBallMoved(m_nVolume);
  RefreshUI();
}

// ---- Lost connection
// -----------------------------------------------------------------------------

bool CQZinMainDlg::InSdkWait() {
  return m_bIsDeviceNotice == 0 || (m_pClient && m_pClient->IsBusy());
}

void CQZinMainDlg::OnConnectCloseEvent() {
  // While the exit runs the close waits for its outcome: handled if the exit is cancelled.
  if (!exit_gate_.OnConnectClose())
    return;
  // Inside an SDK wait (a button action, a request pumping messages) the close waits for the
  // wait to end: the action's end or the timer below takes it up then.
  if (InSdkWait()) {
    if (!close_after_wait_) {
      close_after_wait_ = true;
      vp::SetTimer(hwnd(), IDT_CLOSE_AFTER_WAIT, kCloseAfterWaitMs);
    }
    return;
  }
  RunConnectCloseSequence();
}

void CQZinMainDlg::OnSendIBErrorEvent(int code) {
  // The SDK has stopped the picture, but its control connection may still be logged in and the
  // window still shows the picture running: nothing would reach the receiver any more.
  image_loss_code_ = code;
  OnConnectCloseEvent();
}

void CQZinMainDlg::RunCloseHeldDuringWait() {
  if (!close_after_wait_) {
    vp::KillTimer(hwnd(), IDT_CLOSE_AFTER_WAIT);
    return;
  }
  if (InSdkWait())
    return;
  close_after_wait_ = false;
  vp::KillTimer(hwnd(), IDT_CLOSE_AFTER_WAIT);
  OnConnectCloseEvent();
}

void CQZinMainDlg::RunConnectCloseSequence() {
  // A loss heard while an image loss ends its session is the one the reconnection that follows
  // takes up, unless that reconnection is already over.
  if (image_loss_in_hand_ && m_bReconnectDone.load() == 0)
    return;
  const std::optional<int> image_loss = std::exchange(image_loss_code_, std::nullopt);
  // Inside the message of an earlier image loss, which tells of this one too.
  const bool told = image_loss_in_hand_;
  if (image_loss)
    EndSessionAfterImageLoss();
  m_bSignalIdle.store(1);
  m_nPanelMode = kPanelPresentation;
  ApplyPanelMode(kPanelPresentation);
  RedrawIfIdle();
  vp::KillTimer(hwnd(), IDT_MEDIAPROGRESS);
  m_fTimeBallPos = 0;
  vp::ShowWindow(hwnd(), vp::SW_SHOWNORMAL);
  if (m_bLargeUI == 1) {
    ApplyCompactLayout();
    RedrawIfIdle();
  }
  m_bManualReconnect = 0;
  m_bReconnectDone.store(0);
  vp::SetTimer(hwnd(), IDT_RECONNECT, kReconnectMs);
  if (image_loss && !told) {
    // The reconnection starts behind the message: it does not wait for the presenter.
    ShowSdkError(*image_loss);
    image_loss_in_hand_ = false;
    // Over while the message was open: no notice is left to show.
    if (m_bReconnectDone.load() != 0)
      return;
  }
  services_.connection->ShowReconnectDialog(*this);
  if (m_bReconnectDone.load() != 0)
    return;
  m_bSending = 0;
  if (m_pClient) {
    m_pClient->m_strLoginCode.clear();
    m_pClient->m_strUserName.clear();
    m_pClient->m_dwReceiverIp = vp::kIpv4None;
  }
  m_dwUIState.store(ui_state::kImageStopped | ui_state::kMediaStopped);
  m_bConnectionLost = 1;
  m_nPanelMode = kPanelDisconnected;
  ApplyPanelMode(kPanelDisconnected);
  RedrawIfIdle();
  vp::InvalidateRect(hwnd(), nullptr, true);
}

void CQZinMainDlg::EndSessionAfterImageLoss() {
  image_loss_in_hand_ = true;
  m_bReconnectDone.store(0);
  // Logged out as the SDK logs out on a lost control connection: the receiver is free and the
  // reconnection logs in afresh.
  if (m_pClient && SdkState() != SDK_STATE_DISCONNECTED)
    m_pClient->Logout();
  // A loss held during the logout's wait is this one.
  close_after_wait_ = false;
  vp::KillTimer(hwnd(), IDT_CLOSE_AFTER_WAIT);
}

// ---- Capture-layer switch
// ------------------------------------------------------------------------

void CQZinMainDlg::EnableLayerCapture() {
  SwitchLayerCapture(true);
}

void CQZinMainDlg::DisableLayerCapture() {
  SwitchLayerCapture(false);
}

void CQZinMainDlg::ReapplyCaptureLayer() {
  SwitchLayerCapture(settings_->values().m_bCapLayerA);
}

void CQZinMainDlg::SwitchLayerCapture(bool on) {
  if (!m_pClient)
    return;
  // Only a running image stream is restarted; a paused one keeps its pause.
  const bool playing = m_pClient->GetState() == SDK_STATE_IMAGE;
  if (playing)
    m_pClient->StopPlayImage();
  m_pClient->SetCapLayer(on);
  if (!PauseStep(kLayerSwitchPause))
    return;
  if (services_.set_direct_draw)
    services_.set_direct_draw(on);
  if (!playing)
    return;
  if (m_pClient->StartPlayImage(static_cast<PlayPosition>(m_nPlayPosition)) >= 0)
    return;
  ShowSdkError(m_pClient->GetErrorCode());
  m_dwUIState.store(ui_state::kImageStopped);
  m_bSending = 0;
  ApplyPanelMode(kPanelPresentation);
  RefreshUI();
}

}  // namespace velmora::app
