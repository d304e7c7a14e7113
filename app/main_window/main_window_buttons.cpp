// The main window's buttons: the dispatcher by control id with its busy bracket, the projection
// controls of the presentation panel, the media controls of the video panel, the projector's
// power button, the error messages and the exit command.
#include <cstdio>
#include <utility>

#include "app/main_window/CQZinMainDlg.h"
#include "app/main_window/main_window_control_ids.h"
#include "app/sdk_errors/sdk_error_messages.h"
#include "app/settings/main_settings.h"
#include "i18n/translation.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/CQZButton.h"

namespace velmora::app {
namespace {

namespace vp = platform;

using namespace main_window_ids;

constexpr int kMessageMode = 10;  // the common dialog's message with OK only
constexpr int kInformationIcon = 2;
constexpr int kInfoTitleId = 65291;    // "Info"
constexpr int kNoSplitTextId = 65503;  // "This receiver does not allow split-screen projection."

// The name each click logs; null for ids that do nothing.
const char* ClickLogName(int id) {
  switch (id) {
    case kReconnectButton:
      return "RECONNECT_BUTTON";
    case kMenuButton:
      return "SYSMENU_BUTTON";
    case kMinimizeButton:
      return "MIN_BUTTON";
    case kCloseButton:
      return "EXIT_BUTTON";
    case kPresentationModeButton:
      return "PRESENTATONMODE_BUTTON";
    case kVideoModeButton:
      return "VIDEOMODE_BUTTON";
    case kPlayFullButton:
      return "PRESENTATON_PLAYFULL_BUTTON";
    case 10035:
      return "PRESENTATON_PLAY1_BUTTON";
    case 10036:
      return "PRESENTATON_PLAY2_BUTTON";
    case 10037:
      return "PRESENTATON_PLAY3_BUTTON";
    case 10038:
      return "PRESENTATON_PLAY4_BUTTON";
    case kPauseButton:
      return "PRESENTATON_PAUSE_BUTTON";
    case kStopButton:
      return "PRESENTATON_STOP_BUTTON";
    case kVideoPlayButton:
      return "VIDEO_PLAY_BUTTON";
    case kVideoPauseButton:
      return "VIDEO_PAUSE_BUTTON";
    case kVideoOpenButton:
      return "VIDEO_OPENFILE_BUTTON";
    case kVideoStopButton:
      return "VIDEO_STOP_BUTTON";
    case kVolumeButton:
      return "VIDEO_VOLUME_BUTTON";
    case kRefreshButton:
      return "PRESENTATON_REFRESH_BUTTON";
    case kPowerButton:
      return "PRESENTATON_POWER_BUTTON";
    default:
      return nullptr;
  }
}

// The position a paused play ran at, from the mask; -1 when no position bit is set.
int PausedPosition(uint32_t mask) {
  if (mask & ui_state::kImageFullScreen)
    return 0;
  if (mask & ui_state::kImageSplit1)
    return 1;
  if (mask & ui_state::kImageSplit2)
    return 2;
  if (mask & ui_state::kImageSplit3)
    return 3;
  if (mask & ui_state::kImageSplit4)
    return 4;
  return -1;
}

PlayPosition SdkPosition(int position) {
  return position == 0 ? PLAY_POSITION_FULL : static_cast<PlayPosition>(position);
}

// The window's error dialog as the error table's presenter.
class WindowErrorPresenter final : public ErrorMessagePresenter {
 public:
  explicit WindowErrorPresenter(CQZinMainDlg& dlg) : dlg_(dlg) {}
  void ShowErrorMessage(const std::string& title, const std::string& message) override {
    dlg_.ShowErrorMessage(title, message);
  }

 private:
  CQZinMainDlg& dlg_;
};

}  // namespace

// ---- Dispatcher
// ----------------------------------------------------------------------------------

int CQZinMainDlg::DoEvent(int event_code, CQZin* element) {
  LogLine(LOG_DEBUG, "Start DoEvent");
  if (event_code == DOEVENT_SPLIT_STATE) {
    RefreshSplitScreenButton();
    BlitBackBuffer();
  } else if (event_code == DOEVENT_OSD_PRESSED) {
    services_.connection->ShowLoginCode(*this);
  } else if (element) {
    DispatchClick(element);
  }
  return 0;
}

bool CQZinMainDlg::IsUiBusy() {
  return m_bIsDeviceNotice == 0 || (m_pClient && m_pClient->IsBusy()) || m_bSearching.load() == 1;
}

void CQZinMainDlg::RunAction(const std::function<void()>& action) {
  if (!m_pClient || IsUiBusy())
    return;
  m_bIsDeviceNotice = 0;
  action();
  m_bIsDeviceNotice = 1;
  // A lost connection heard during the action's SDK waits is handled now that they are over.
  if (close_after_wait_)
    RunCloseHeldDuringWait();
  startup_search_.ResumeDeferredStep();
}

void CQZinMainDlg::DispatchClick(CQZin* element) {
  const int id = element->m_nCtrlID;
  const char* name = ClickLogName(id);
  if (!name)
    return;
  LogLine(LOG_DEBUG, name);
  switch (id) {
    case kReconnectButton:
      m_bManualReconnect = 1;
      m_bConnectionLost = 0;
      services_.connection->StartReconnect(*this);
      break;
    case kMenuButton:
      services_.system_menu->BuildSystemMenu(*this);
      break;
    case kMinimizeButton:
      vp::ShowWindow(hwnd(), vp::SW_MINIMIZE);
      break;
    case kCloseButton:
      OnExit();
      break;
    case kPresentationModeButton:
    case kVideoModeButton:
      m_bVideoMode = id == kVideoModeButton ? 1 : 0;
      m_nPanelMode = id;
      ApplyPanelMode(id);
      RedrawIfIdle();
      break;
    case kPlayFullButton:
      RunAction([this] {
        ApplyLargeLayout();
        StartProjection(0);
        if (m_bStartGoToPause == 1)
          vp::SetTimer(hwnd(), IDT_STARTGOTOPAUSE, kStartGoToPauseMs);
        RefreshUI();
        m_nSelectedPosition = 0;
      });
      break;
    case kPauseButton:
      RunAction([this] {
        TogglePause();
        RefreshUI();
      });
      break;
    case kStopButton:
      RunAction([this] {
        StopProjection();
        RefreshUI();
      });
      break;
    case kVideoPlayButton:
      RunAction([this] { OnVideoPlay(); });
      break;
    case kVideoPauseButton:
      RunAction([this] {
        ToggleMediaPause();
        RefreshUI();
      });
      break;
    case kVideoOpenButton:
      RunAction([this] { OnOpenFile(); });
      break;
    case kVideoStopButton:
      RunAction([this] {
        StopMediaPlay();
        RefreshUI();
      });
      break;
    case kVolumeButton:
      RunAction([this] {
        ToggleMute();
        RefreshUI();
      });
      break;
    case kRefreshButton:
      RunAction([this] {
        RefreshProjection();
        RefreshUI();
      });
      break;
    case kPowerButton:
      OnPowerButton(element);
      break;
    default:  // the split buttons
      if (!m_pClient)
        break;
      if (m_pClient->m_bSplitAllowed == 0) {
        if (!IsUiBusy())
          services_.dialogs->ShowMessage(kMessageMode, kInformationIcon,
                                         i18n::LoadTranslatedString(kInfoTitleId),
                                         i18n::LoadTranslatedString(kNoSplitTextId), DialogLook());
        break;
      }
      RunAction([this, position = id - kPlay1Button + 1] {
        StartProjection(position);
        RefreshUI();
        m_nSelectedPosition = position;
      });
      break;
  }
}

// ---- Projection
// ----------------------------------------------------------------------------------

void CQZinMainDlg::ShowClientError() {
  ShowSdkError(m_pClient->GetErrorCode());
}

uint32_t CQZinMainDlg::MaskWithMediaBits(uint32_t mask) {
  if (m_pClient->GetMuteState() == 0)
    mask |= ui_state::kMuted;
  if (m_pClient->GetVideoFileRepeat())
    mask |= ui_state::kMediaRepeat;
  return mask;
}

bool CQZinMainDlg::StartProjection(int position) {
  struct Starting {
    uint8_t& flag;
    explicit Starting(uint8_t& f) : flag(f) { flag = 1; }
    ~Starting() { flag = 0; }
  } starting(m_bStartingProjection);
  const int state = SdkState();
  if (state == SDK_STATE_MEDIA || state == SDK_STATE_MEDIA_PAUSED) {
    m_pClient->StopVideoFile();
    vp::KillTimer(hwnd(), IDT_MEDIAPROGRESS);
    m_fTimeBallPos = 0;
    m_bSending = 0;
  }
  const int result = m_pClient->StartPlayImage(SdkPosition(position));
  if (position == 0) {
    char line[64];
    std::snprintf(line, sizeof line, "StartPlayImage return iRet: %d", result);
    LogLine(LOG_DEBUG, line);
  }
  m_nPlayPosition = position;
  if (result < 0) {
    ShowClientError();
    // Another play of this sender still runs: its state stays as it is. The SDK may have stopped
    // it on the way before the start failed: then the window shows nothing running.
    if (m_bSending == 1 && SdkStillPlays())
      return false;
    m_dwUIState.store(ui_state::kImageStopped);
    m_bSending = 0;
    ApplyPanelMode(kPanelPresentation);
    RefreshUI();
    m_dwUIState.fetch_or(ui_state::kConnected);
    return false;
  }
  m_bSending = 1;
  m_dwUIState.store(MaskWithMediaBits(ui_state::StartedPlayMask(SdkPosition(position))) |
                    ui_state::kMediaStopped);
  return true;
}

bool CQZinMainDlg::SdkStillPlays() const {
  const int state = SdkState();
  return state == SDK_STATE_IMAGE || state == SDK_STATE_IMAGE_PAUSED || state == SDK_STATE_MEDIA ||
         state == SDK_STATE_MEDIA_PAUSED;
}

bool CQZinMainDlg::TogglePause() {
  const uint32_t mask = m_dwUIState.load();
  if (!(mask & ui_state::kImagePaused)) {
    if (m_pClient->PausePlayImage() < 0) {
      ShowClientError();
      return false;
    }
    m_dwUIState.fetch_or(ui_state::kImagePaused);
    return true;
  }
  const int position = PausedPosition(mask);
  if (position >= 0) {
    // A resume the receiver refuses leaves the play paused, as the presenter sees it.
    if (m_pClient->StartPlayImage(SdkPosition(position)) < 0) {
      ShowClientError();
      return false;
    }
    m_nPlayPosition = position;
  }
  m_dwUIState.fetch_and(~ui_state::kImagePaused);
  return true;
}

bool CQZinMainDlg::StopProjection() {
  if (m_pClient->StopPlayImage() < 0) {
    ShowClientError();
    return false;
  }
  m_bSending = 0;
  m_dwUIState.store(MaskWithMediaBits(ui_state::kConnected | ui_state::kImageStopped));
  return true;
}

bool CQZinMainDlg::RefreshProjection() {
  m_pClient->RefreshScreenImage();
  const int code = m_pClient->GetErrorCode();
  if (code < 0) {
    ShowSdkError(code);
    return false;
  }
  return true;
}

// ---- Projector power
// -----------------------------------------------------------------------------

void CQZinMainDlg::OnPowerButton(CQZin* element) {
  if (!m_pClient)
    return;
  auto* button = dynamic_cast<CQZButton*>(element);
  if (button && button->m_bLongPressFired == 1) {
    SendSerialCommand2();
    button->m_bLongPressFired = 0;
    return;
  }
  if (m_pClient->m_bPowerOn == 0) {
    m_bPowerOnPending.store(1);
    SendUartCommand(1, nullptr, 0);
    vp::SetTimer(hwnd(), IDT_WAITSOURCEKEYS, kWaitSourceKeysMs);
  } else if (m_pClient->m_bPowerOn == 1) {
    const uint8_t data = 0;
    SendUartCommand(9, &data, 1);
  }
}

// ---- Media
// ---------------------------------------------------------------------------------------

void CQZinMainDlg::OnVideoPlay() {
  if (SdkState() == SDK_STATE_MEDIA_PAUSED) {
    ToggleMediaPause();
    RefreshUI();
    return;
  }
  SetVideoVolume(m_nVolume);
  const std::string path =
      !m_strMediaFile.empty() && FileExists(m_strMediaFile) ? m_strMediaFile : ChooseMediaFile();
  if (path.empty())
    return;
  m_strMediaFile = path;
  PlayMediaFile(path);
  RefreshUI();
}

void CQZinMainDlg::OnOpenFile() {
  const std::string path = ChooseMediaFile();
  if (path.empty())
    return;
  if (GetFileSizeOf(path) == 0) {
    ShowErrorMessage(i18n::LoadTranslatedString(65292), i18n::LoadTranslatedString(65295));
    return;
  }
  m_fTimeBallPos = 0;
  SetVideoVolume(m_nVolume);
  RefreshUI();
  m_strMediaFile = path;
  PlayMediaFile(path);
  RefreshUI();
}

bool CQZinMainDlg::PlayMediaFile(const std::string& path) {
  const int result = m_bAudioFile == 1 ? m_pClient->PlayAudioFileW(path, true)
                                       : m_pClient->PlayVideoFileW(path, true, false);
  if (result < 0) {
    ShowClientError();
    // The start stops the picture before it prepares the media server: a start that failed
    // after that leaves nothing running, and the window says so.
    if (!SdkStillPlays() && SdkState() != SDK_STATE_DISCONNECTED) {
      m_bSending = 0;
      m_dwUIState.store(MaskWithMediaBits(ui_state::kConnected | ui_state::kImageStopped |
                                          ui_state::kMediaStopped));
    }
    return false;
  }
  // The program never opens a screen-video frame window; only its flag is cleared.
  m_bScreenVideoOn = 0;
  m_bSending = 1;
  m_dwUIState.store(ui_state::kConnected | ui_state::kMediaPlaying);
  return true;
}

bool CQZinMainDlg::ToggleMediaPause() {
  if (m_pClient->PauseResumeVideoFile() < 0) {
    ShowClientError();
    return false;
  }
  vp::KillTimer(hwnd(), IDT_MEDIAPROGRESS);
  if (SdkState() == SDK_STATE_MEDIA && m_nMediaDuration > 0)
    vp::SetTimer(hwnd(), IDT_MEDIAPROGRESS, kMediaProgressMs);
  if (m_dwUIState.load() & ui_state::kMediaPaused) {
    UpdateUIStateBits(ui_state::kMediaPlaying, ui_state::kMediaPaused);
  } else {
    UpdateUIStateBits(ui_state::kMediaPaused, ui_state::kMediaPlaying);
  }
  return true;
}

bool CQZinMainDlg::StopMediaPlay() {
  if (m_pClient->StopVideoFile() < 0) {
    ShowClientError();
    return false;
  }
  vp::KillTimer(hwnd(), IDT_MEDIAPROGRESS);
  m_fTimeBallPos = 0;
  m_bSending = 0;
  m_dwUIState.store(MaskWithMediaBits(ui_state::kConnected | ui_state::kMediaStopped));
  if (m_bMuted != 1) {
    m_pClient->SetVolLevel(m_nVolume);
    RedrawSlider(1);
  }
  return true;
}

void CQZinMainDlg::ToggleMute() {
  if (m_pClient)
    m_pClient->MuteUnmuteVolume();
  m_dwUIState.fetch_xor(ui_state::kMuted);
}

// ---- Messages
// ------------------------------------------------------------------------------------

void CQZinMainDlg::ShowErrorMessage(const std::string& title, const std::string& text) {
  LogLine(LOG_DEBUG, "ShowErrorMessage");
  services_.dialogs->ShowMessage(10, 0, title, text, DialogLook());
}

void CQZinMainDlg::ShowSdkError(int code) {
  WindowErrorPresenter presenter(*this);
  app::ShowSdkError(code, presenter);
}

// ---- Exit
// ----------------------------------------------------------------------------------------

void CQZinMainDlg::OnTerminationSignal(int signal_number) {
  LogLine(LOG_INFO, "Signal " + std::to_string(signal_number) + ": the program ends");
  exit_on_signal_ = true;
  if (exit_gate_.exiting()) {
    // The exit question is open (the exit waits for its answer), or the exit's steps run.
    services_.dialogs->CancelOpenDialogs();
    return;
  }
  OnExit();
}

void CQZinMainDlg::OnExit() {
  // A second exit command while the first one runs (its question open) has nothing to add.
  if (exit_gate_.exiting())
    return;
  SetExitConfirming(true);
  exit_gate_.BeginExit();
  StopWifiConnection();
  const int state = SdkState();
  const bool playing = state >= SDK_STATE_IMAGE && state <= SDK_STATE_MEDIA_PAUSED;
  if (m_bSkipExitConfirm != 1 && !exit_on_signal_ && playing) {
    const int answer = services_.dialogs
                           ->ShowMessage(9, 0, i18n::LoadTranslatedString(65291),
                                         i18n::LoadTranslatedString(65305), DialogLook())
                           .answer;
    // A signal that came while the question was open closed it: the exit goes on.
    if (answer != 1 && !exit_on_signal_) {
      SetExitConfirming(false);
      if (exit_gate_.CancelExit())
        OnConnectCloseEvent();
      startup_search_.ResumeDeferredStep();
      return;
    }
    m_bExitConfirmed.store(1);
  }
  exit_gate_.ConfirmExit();
  pauses_end_.Set();
  // No worker should use the SDK object once the exit logs it out (one still inside a slow
  // request after the bound has it to itself until then: the logout waits for the facade's lock).
  StopWorkersForExit();
  startup_search_.End();
  RestoreVolume();
  m_vecDevices.clear();
  RunExitSteps();
}

}  // namespace velmora::app
