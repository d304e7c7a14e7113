// The main window's timers: the keep-awake signal, the start-up search and connect, the blinking
// connection image, the media progress, the login-code display, the search and Wi-Fi
// animations, the reconnection and the projector's source keys.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window/CQZinMainDlg.h"
#include "app/settings/main_settings.h"
#include "i18n/translation.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/CQZImage.h"

namespace velmora::app {

namespace vp = platform;

void CQZinMainDlg::OnTimer(uintptr_t id) {
  switch (id) {
    case IDT_AVOIDSCREENSAVING:
      LogLine(LOG_DEBUG, "OnTimer IDT_AVOIDSCREENSAVING");
      if (services_.keep_awake)
        services_.keep_awake->KeepSystemAwake();
      break;
    case IDT_APSEARCH:
      LogLine(LOG_DEBUG, "OnTimer IDT_APSEARCH");
      vp::KillTimer(hwnd(), IDT_APSEARCH);
      // Inside a command file's action (its SDK waits pump messages) the search, with its
      // dialogs, would hold the action until the presenter answers them, and the receiver
      // drops the half-done connection meanwhile: it starts once the action is done.
      if (command_file_reads_.reading()) {
        search_after_command_file_ = true;
        break;
      }
      startup_search_.Start();
      break;
    case IDT_SIGNAL_IMAGE_CHANGE:
      LogLine(LOG_DEBUG, "OnTimer IDT_SIGNAL_IMAGE_CHANGE");
      SwapConnectionImage();
      break;
    case IDT_MEDIAPROGRESS: {
      // Logged as IDT_HIDEOSD on purpose: this timer's log line has always read so; keep it.
      LogLine(LOG_DEBUG,
              "OnTimer IDT_HIDEOSD, m_bIsDeviceNotice = " + std::to_string(m_bIsDeviceNotice));
      if (m_bIsDeviceNotice != 1)
        break;
      // The ball stops one step short of the bar's end (409 - not 399 - in the large interface).
      const double end = m_bLargeUI ? 409 : 204;
      const double bar = m_bLargeUI ? 399 : 204;
      if (m_nMediaDuration != 0 && m_fTimeBallPos < end - m_nTimeBallWidth - 1)
        m_fTimeBallPos += bar / m_nMediaDuration;
      RedrawIfIdle();
      break;
    }
    case IDT_HIDEOSD:
      LogLine(LOG_DEBUG, "OnTimer IDT_HIDEOSD");
      vp::KillTimer(hwnd(), IDT_HIDEOSD);
      services_.connection->HideLoginCodeOsd(*this);
      break;
    case IDT_DEVICEUPDATE:
      LogLine(LOG_DEBUG, "OnTimer IDT_DEVICEUPDATE");
      StepAnimation(0);
      break;
    case IDT_WLANJOINUPDATE:
      LogLine(LOG_DEBUG, "OnTimer IDT_WLANJOINUPDATE");
      StepAnimation(1);
      break;
    case IDT_RECONNECT:
      LogLine(LOG_DEBUG, "OnTimer IDT_RECONNECT");
      vp::KillTimer(hwnd(), IDT_RECONNECT);
      // The reconnection runs on a worker the window owns and joins before it goes; what it
      // needs from the window is copied now, on this thread.
      if (auto body = services_.connection->MakeAutoReconnect(*this))
        workers_.Start(kReconnectWorker, std::move(body));
      break;
    case IDT_SOURCEKEYS: {
      LogLine(LOG_DEBUG, "OnTimer IDT_SOURCEKEYS");
      const uint8_t data = 0;
      SendUartCommand(9, &data, 1);
      vp::KillTimer(hwnd(), IDT_SOURCEKEYS);
      break;
    }
    case IDT_WAITSOURCEKEYS:
      LogLine(LOG_DEBUG, "OnTimer IDT_WAITSOURCEKEYS");
      if (m_pClient && m_pClient->m_bSourceSet != 1) {
        const uint8_t ready = m_pClient->m_bReady;
        if (ready == 1) {
          vp::SetTimer(hwnd(), IDT_SOURCEKEYS, kSourceKeysReadyMs);
        } else if (ready == 0) {
          vp::SetTimer(hwnd(), IDT_SOURCEKEYS, kSourceKeysWarmUpMs);
        }
      }
      vp::KillTimer(hwnd(), IDT_WAITSOURCEKEYS);
      break;
    case IDT_STARTGOTOPAUSE:
      LogLine(LOG_DEBUG, "OnTimer IDT_STARTGOTOPAUSE");
      TogglePause();
      vp::KillTimer(hwnd(), IDT_STARTGOTOPAUSE);
      break;
    case IDT_POWERON_FOLLOWUP: {
      LogLine(LOG_DEBUG, "OnTimer IDT_POWERON_FOLLOWUP");
      vp::KillTimer(hwnd(), IDT_POWERON_FOLLOWUP);
      const uint8_t data = 0;
      SendUartCommand(9, &data, 1);
      m_bPowerOnPending.store(0);
      break;
    }
    case IDT_CLOSE_AFTER_WAIT:
      RunCloseHeldDuringWait();
      break;
    case IDT_STARTUP_STEP_RETRY:
      startup_search_.OnRetryTimer();
      break;
    default:
      break;
  }
}

void CQZinMainDlg::StepAnimation(int which) {
  if (which == 0) {
    if (auto* image = dynamic_cast<CQZImage*>(FindElement("QZINMAIN_SEARCH_IMAGE"))) {
      animation_frame_ = animation_frame_ + 1 >= 4 ? 0 : animation_frame_ + 1;
      image->ShowFrame(animation_frame_);
    }
  } else if (auto* image = dynamic_cast<CQZImage*>(FindElement("QZINMAIN_CONNECT_IMAGE"))) {
    animation_frame_ = animation_frame_ + 1 > 2 ? 0 : animation_frame_ + 1;
    image->ShowFrame(animation_frame_);
  }
  vp::InvalidateRect(hwnd(), nullptr, true);
}

// ---- The start-up search's host (the steps are app/main_window/startup_search) ----

bool CQZinMainDlg::CanRunStartupStep() {
  return set_up_ && pauses_running_ == 0 && !IsExitConfirming() && !command_file_reads_.reading() &&
         !InSdkWait();
}

std::unique_ptr<ProfilePicker> CQZinMainDlg::PrepareProfilePicker() {
  return services_.dialogs->PrepareProfilePicker(
      {DialogLook(), settings_->data_folder(), settings_->values().m_bAutoWifi, m_pClient.get()});
}

bool CQZinMainDlg::IsWifiServiceOn() {
  const int status = m_pWlanJoin->GetWZCServiceStatus();
  wzc_windows_setting_ = m_pWlanJoin->GetWZCServiceWindowsSetting(0);
  return status >= 0 && wzc_windows_setting_ != 0;
}

bool CQZinMainDlg::ConnectWithCurrentProfile() {
  return services_.connection->ConnectWithProfile(*this);
}

bool CQZinMainDlg::LoginWithDialogAt(const std::string& address) {
  return services_.connection->LoginWithDialog(*this, address);
}

void CQZinMainDlg::ConnectFromServerList(std::optional<std::vector<DeviceRecord>> found) {
  services_.connection->ConnectFromServerList(*this, std::move(found));
}

void CQZinMainDlg::ApplyLoginQuality() {
  services_.connection->ApplyLoginQuality(*this);
}

void CQZinMainDlg::RunVirtualScreenStep() {
  services_.connection->VirtualScreenStep(*this);
}

void CQZinMainDlg::ShowLoginFailure() {
  services_.connection->ShowLoginFailure(*this);
}

void CQZinMainDlg::ShowNoWifiServiceMessage() {
  services_.dialogs->ShowMessage(12, 2, i18n::LoadTranslatedString(65292),
                                 i18n::LoadTranslatedString(65320), DialogLook());
  OnAutoWifi();
}

}  // namespace velmora::app
