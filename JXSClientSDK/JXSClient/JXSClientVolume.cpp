// The receiver's volume (0 up to its maximum) and mute state while media plays.
#include <algorithm>

#include "JXSClientSDK/JXSClient/JXSClient.h"

int JXSClient::GetVolLevel() {
  QZ_LOG(Log(), LOG_INFO, "GetVolLevel %d", m_DeviceCap.head.cur_vol);
  ApiLock lock(*this);
  // A busy facade answers with the last known level instead of the usual 0.
  if (IsBusy())
    return SetError(m_DeviceCap.head.cur_vol);
  if (GetState() == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  // Refreshes the whole capability record, not just the volume, so later starts also see the new
  // values.
  if (m_pCmdClient->GetDeviceCap(&m_DeviceCap) < 0)
    return PassError(*m_pCmdClient);
  return SetError(m_DeviceCap.head.cur_vol);
}

int JXSClient::SetVolLevel(int volume) {
  QZ_LOG(Log(), LOG_INFO, "SetVolLevel %d %d", volume, IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  const SdkState state = GetState();
  if (state == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  if (state != SDK_STATE_MEDIA && state != SDK_STATE_MEDIA_PAUSED &&
      state != SDK_STATE_SCREEN_VIDEO)
    return SetError(0);
  // With a maximum of 100, 130 becomes 100 and -5 becomes 0. A level equal to the known one sends
  // no command.
  const int value = volume < 0 ? 0 : std::min<int>(volume, m_DeviceCap.head.max_vol);
  if (value == m_DeviceCap.head.cur_vol)
    return SetError(0);
  const int answer = m_pCmdClient->SetVideoVol(static_cast<uint8_t>(value));
  if (answer < 0)
    return PassError(*m_pCmdClient);
  if (answer == 0)
    return SetError(SDK_E_SET_VIDEO_VOL);
  // Stored only after the receiver accepted it; otherwise a retry after a failure would match the
  // known level and be skipped.
  m_DeviceCap.head.cur_vol = static_cast<uint8_t>(value);
  return SetError(0);
}

int JXSClient::MuteUnmuteVolume() {
  QZ_LOG(Log(), LOG_INFO, "MuteUnmuteVolume %d", IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  // GetMuteState takes no lock and has no busy test, so it can answer here.
  if (IsBusy())
    return GetMuteState();
  m_pCmdClient->MuteUnmuteVolume();
  return PassError(*m_pCmdClient);
}

int JXSClient::GetMuteState() {
  return SetError(m_pCmdClient->GetMuteState());
}
