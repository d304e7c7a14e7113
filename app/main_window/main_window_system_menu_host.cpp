// The main window's side of the system menu: the operations SystemMenuHost names that are more
// than one of the window's own.
#include "app/main_window/CQZinMainDlg.h"
#include "app/settings/main_settings.h"
#include "desktop/presentation_power_scheme.h"
#include "platform/gfx/region.h"
#include "platform/ui/user.h"

namespace velmora::app {
namespace {

namespace vp = platform;

constexpr const char* kPowerSchemeName = "Velmora3";

}  // namespace

DialogOutcome CQZinMainDlg::ShowMessage(int mode, int message_icon, const std::string& title,
                                        const std::string& text) {
  return services_.dialogs->ShowMessage(mode, message_icon, title, text, DialogLook());
}

JxsSettings& CQZinMainDlg::SettingValues() {
  return settings_->values();
}

std::string CQZinMainDlg::SettingsPath() {
  return settings_->m_strSettingsPath();
}

// The store replaces the whole mask, so a media repeat bit set before is dropped while m_bRepeat
// keeps its value. The mask changes before RefreshUI, so the refresh runs with the new state.
void CQZinMainDlg::ShowImagePlayStopped() {
  m_dwUIState.store(ui_state::kImageStopped);
  m_bSending = 0;
  ApplyPanelMode(kPanelPresentation);
  RefreshUI();
}

void CQZinMainDlg::SetCaptureAccel(int level) {
  if (services_.set_accel)
    services_.set_accel(level);
}

void CQZinMainDlg::SetCaptureDirectDraw(bool on) {
  if (services_.set_direct_draw)
    services_.set_direct_draw(on);
}

// The detection runs afresh on each call and the answer is read after it. Only -1 counts as not
// found: 0 and 1 both give true.
bool CQZinMainDlg::FindVirtualAudio() {
  DetectVirtualAudio();
  return m_nVacMissing != -1;
}

// The choice is kept in three places: the window's atomic flag, the settings values and jxs.ini.
// If the file write fails, WriteJxsIniValue reports it and the first two keep the new choice.
void CQZinMainDlg::SetSendAudio(bool on) {
  m_bSendAudio.store(on ? 1 : 0);
  settings_->values().m_bSendAudio = on;
  WriteJxsIniValue("SendAudioDisplayOption", on ? "1" : "0");
}

void CQZinMainDlg::ToggleMediaRepeat() {
  // The SDK's repeat and the mask's bit both follow the new value: playing and disconnecting
  // clear the bit while the SDK keeps its flag, so the bit alone cannot tell which way to go.
  m_bRepeat = m_bRepeat ? 0 : 1;
  const bool on = m_bRepeat != 0;
  // Without a client only m_bRepeat and the mask change.
  if (m_pClient)
    m_pClient->SetVideoFileRepeat(on);
  if (on)
    m_dwUIState.fetch_or(ui_state::kMediaRepeat);
  else
    m_dwUIState.fetch_and(~ui_state::kMediaRepeat);
}

void CQZinMainDlg::ShowLoginCode() {
  services_.connection->ShowLoginCode(*this);
}

void CQZinMainDlg::ResetConnection() {
  services_.connection->ResetConnection(*this);
}

// Shrinks the window to the compact size with its top left corner kept, resets the state, and
// starts the disconnect last, once the window has its new look.
void CQZinMainDlg::DisconnectAndSearchAgain() {
  RedrawIfIdle();
  const vp::Hwnd window = hwnd();
  // The region is relative to the window and so starts at 0,0; the move below needs the window's
  // present position.
  vp::SetWindowRgn(window, vp::Region::RoundRect({0, 0, kCompactWidth, kCompactHeight}, 18, 18));
  const vp::Rect now = vp::GetWindowRect(window);
  vp::MoveWindow(window, vp::Rect::FromXywh(now.left, now.top, kCompactWidth, kCompactHeight),
                 true);
  vp::InvalidateRect(window, nullptr, true);
  // Both stopped bits replace the whole mask, which also clears the repeat bit.
  m_dwUIState.store(ui_state::kImageStopped | ui_state::kMediaStopped);
  RefreshUI();
  RedrawIfIdle();
  m_bFromServerList = 0;
  DisconnectForNewSearch();
}

void CQZinMainDlg::UsePresentationPowerScheme(bool on) {
  if (!m_pPowerScheme)
    return;
  if (on) {
    m_pPowerScheme->ActivatePresentationPowerScheme(kPowerSchemeName);
  } else {
    m_pPowerScheme->RestoreSavedPowerScheme();
    m_pPowerScheme->RestorePowerScheme();
  }
}

void CQZinMainDlg::DeleteFixedWifiProfile(const std::string& profile_name) {
  if (!m_pWlanJoin)
    return;
  // The current network's name is read just before the deletion, which takes it as its second
  // argument; m_strCurrentAP keeps it afterwards.
  m_strCurrentAP = m_pWlanJoin->GetCurrrentWlanJoinName();
  m_pWlanJoin->DeleteFixProfile(profile_name, m_strCurrentAP);
}

}  // namespace velmora::app
