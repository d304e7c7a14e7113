// The main window's side of the Wi-Fi switch: the request built from the window's state, the
// settings the switch records, the stop at exit and the way back at the end.
#include <memory>
#include <utility>

#include "app/main_window/CQZinMainDlg.h"
#include "app/settings/main_settings.h"

namespace velmora::app {

// Gathers the window's state on the calling thread. wifi_ must be set, as it is used unchecked
// near the end; the callers test it first.
ApConnectRequest CQZinMainDlg::MakeApConnectRequest() {
  ApConnectRequest request;
  // The flag alone is not enough: the record is dereferenced below, so both must hold. Otherwise
  // the request's profile name and key are left unfilled.
  request.use_profile = m_bUseProfile == 1 && m_pCurrentProfile != nullptr;
  if (request.use_profile) {
    request.profile_ssid = m_pCurrentProfile->SSID;
    request.profile_key = m_pCurrentProfile->WPAKey;
  }
  request.connection_lost = m_bConnectionLost == 1;
  request.layered = settings_->values().m_bLayeredDialogs ? 1 : 0;
  request.app_folder = m_strAppFolder;
  request.font_name = m_strFontName;
  request.os_version_code = m_nOSCode;
  // A login may have named the receiver's own network since the last switch.
  wifi_->SetLastSsid(m_strLastSsid);
  return request;
}

int CQZinMainDlg::ConnectAccessPoint() {
  if (!wifi_)
    return 0;
  const int result = wifi_->ConnectAccessPoint(MakeApConnectRequest());
  // Taken back whatever the result; the next MakeApConnectRequest hands this name to wifi_ again
  // unless a login has changed it.
  m_strLastSsid = wifi_->last_connection().ssid;
  return result;
}

// Without wifi_ no request is built, `finished` is not called and the answer is false. The network
// name is taken over only in FinishWifiSwitch.
bool CQZinMainDlg::StartWifiSwitch(std::function<void()> finished) {
  return wifi_ && wifi_->StartConnectAccessPoint(MakeApConnectRequest(), std::move(finished));
}

int CQZinMainDlg::FinishWifiSwitch() {
  if (!wifi_)
    return 0;
  const int result = wifi_->FinishConnectAccessPoint();
  m_strLastSsid = wifi_->last_connection().ssid;
  return result;
}

void CQZinMainDlg::UseProfile(const dialogs::ProfileRecord& profile) {
  // The window keeps its own copy, so the caller's record may go afterwards. The copy is made
  // before the former record is replaced, so `profile` may be that very record.
  m_pCurrentProfile = std::make_unique<dialogs::ProfileRecord>(profile);
  m_bUseProfile = 1;
}

// The window's flag is set even without wifi_, for its own checks.
void CQZinMainDlg::SetExitConfirming(bool confirming) {
  m_bExitConfirming.store(confirming ? 1 : 0);
  if (wifi_)
    wifi_->SetExitConfirming(confirming);
}

bool CQZinMainDlg::IsWifiSwitchRunning() {
  return wifi_ && wifi_->IsConnecting();
}

// The wait is bounded by kStopBound; a worker that is late is only logged, and the caller gets no
// sign of it.
void CQZinMainDlg::StopWifiConnection(WifiConnection::StopWait wait) {
  if (wifi_ && !wifi_->Stop(WifiConnection::kStopBound, wait))
    LogLine(LOG_WARN,
            "The Wi-Fi connection worker " + wifi_->worker_name() + " did not end in time");
}

bool CQZinMainDlg::RestoreWifiConnection() {
  // The callback only logs the worker being waited for. Without wifi_ the answer is false.
  return wifi_ && wifi_->RestoreWifiConnection([this](const std::string& name) {
    LogLine(LOG_WARN, "Waiting for the Wi-Fi connection worker " + name + " to end");
  });
}

void CQZinMainDlg::ResetWifiRestoreKeys() {
  if (wifi_)
    wifi_->ResetWifiRestoreKeys();
}

std::string CQZinMainDlg::ReadJxsIniText(const std::string& key) {
  return settings_->ReadJxsIniText(key);
}

}  // namespace velmora::app
