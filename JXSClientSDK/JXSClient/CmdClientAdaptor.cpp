/*
 * Play, stop, value, notice, video and refresh events run the CmdClient handler first and then the
 * facade's callback, while relay, input, forwarded and sidebar events go straight to the facade.
 * Image start, image stop and the timed restart hold the facade's API lock, so they cannot
 * interleave with one another. A lost connection is handled under a separate close lock. Facade
 * internals are reached only through AdaptorAccess.
 */
#include "JXSClientSDK/JXSClient/CmdClientAdaptor.h"

#include <cerrno>
#include <mutex>

#include "JXSClientSDK/JXSClient/JXSClient.h"

using Facade = JXSClient::AdaptorAccess;

namespace {

constexpr uint8_t kRepeatAckByte = 2;
constexpr uint8_t kSplitPositionLimit = 0x80;

}  // namespace

CmdClientAdaptor::CmdClientAdaptor(JXSClient* client) : m_pClient(client) {}

CmdClientAdaptor::~CmdClientAdaptor() {
  // No thread may run one of these overrides once this object is going.
  ShutdownClient();
}

// ---- receiver events ---------------------------------------------------------------------------

int CmdClientAdaptor::OnStartPlayImage(const Bytes& payload) {
  // The payload needs at least one byte: its first is the play position and also the result. The
  // ordered flag covers the base handler and the start, and is cleared before the callback, so a
  // start made from that callback does not count as ordered by the receiver.
  Facade::ApiLock lock(*m_pClient);
  Facade::SetReceiverOrdered(*m_pClient, true);
  CmdClient::OnStartPlayImage(payload);
  m_pClient->StartPlayImage(payload[0]);
  Facade::SetReceiverOrdered(*m_pClient, false);
  m_pClient->OnStartPlayImage(payload.data());
  return payload[0];
}

int CmdClientAdaptor::OnStopPlayImage(const Bytes& payload) {
  Facade::ApiLock lock(*m_pClient);
  CmdClient::OnStopPlayImage(payload);
  m_pClient->StopPlayImage();
  m_pClient->OnStopPlayImage(payload.data());
  return 1;
}

int CmdClientAdaptor::OnChangeValue(const uint8_t name[32], const uint8_t value[32]) {
  const int result = CmdClient::OnChangeValue(name, value);
  m_pClient->OnChangeValue(name, value);
  return result;
}

int CmdClientAdaptor::OnDeviceNotice(const Bytes& payload) {
  const int result = CmdClient::OnDeviceNotice(payload);
  m_pClient->OnDeviceNotice(payload.data());
  return result;
}

int CmdClientAdaptor::OnStopVideo(uint8_t reason, const std::string& url, const uint8_t status[4]) {
  int result = CmdClient::OnStopVideo(reason, url, status);
  // A zero first status byte with file repeat switched on means the media plays again. The answer
  // then goes out here, and -1 replaces the base result. The facade is told of the stop in either
  // case.
  if (status[0] == 0 && m_pClient->GetVideoFileRepeat()) {
    SendRepeatAck();
    result = -1;
  }
  m_pClient->OnStopVideo(status);
  return result;
}

void CmdClientAdaptor::SendRepeatAck() {
  const uint8_t ack[2] = {ANS_STOP_VIDEO, kRepeatAckByte};
  // errno is read as soon as the send fails, before another call can overwrite it.
  if (SendCommandData(ack, sizeof ack, 0, true) < 0)
    OnAckError(ANS_STOP_VIDEO, kRepeatAckByte, errno);
}

int CmdClientAdaptor::OnRefreshScreen(const Bytes& payload) {
  const int result = CmdClient::OnRefreshScreen(payload);
  m_pClient->RefreshScreenImage();
  return result;
}

int CmdClientAdaptor::OnRelayCommand(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnRelayCommand");
  m_pClient->OnRelayCommand(payload);
  return -1;
}

int CmdClientAdaptor::OnKeyboardCommand(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnKeyboardCommand");
  m_pClient->OnKeyboardCommand(payload);
  return -1;
}

int CmdClientAdaptor::OnMouseCommand(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnMouseCommand");
  m_pClient->OnMouseCommand(payload);
  return -1;
}

void CmdClientAdaptor::OnTouchEvent(int id, int x, int y, int state) {
  QZ_LOG(Log(), LOG_INFO, "OnTouchEvent id:%d x:%d y:%d state:0x%02X", id, x, y, state);
  m_pClient->OnTouchEvent(id, x, y, state);
}

int CmdClientAdaptor::OnStringInput(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnStringInput");
  m_pClient->OnStringInput(payload);
  return -1;
}

void CmdClientAdaptor::OnForwardMessage(uint32_t id, uint32_t size, const uint8_t* data,
                                        Bytes* reply) {
  // The facade learns only whether a reply is wanted; the reply buffer itself is not passed on.
  m_pClient->OnForwardMessage(id, size, data, reply != nullptr);
  QZ_LOG(Log(), LOG_INFO, "OnForwardMessage id:%d size:%d reply:%d", static_cast<int>(id),
         static_cast<int>(size), reply != nullptr ? 1 : 0);
}

int CmdClientAdaptor::OnSidebar(const Bytes& payload) {
  QZ_LOG(Log(), LOG_INFO, "OnSidebar 0x%02X", payload[0]);
  m_pClient->OnSidebar(payload[0]);
  return -1;
}

// ---- loss of the connection -------------------------------------------------------------------

void CmdClientAdaptor::OnConnectClose() {
  // The lock is held through logout and callback, so a second report of the same loss waits and
  // then returns at the state test. Being recursive, it also lets this thread enter again from
  // inside the logout.
  boost::lock_guard<boost::recursive_mutex> close(Facade::CloseLock(*m_pClient));
  if (m_pClient->GetState() == SDK_STATE_DISCONNECTED)
    return;
  CmdClient::OnConnectClose();
  // The logout's own steps must not hide why the connection ended.
  BackupError();
  m_pClient->Logout();
  RestoreError();
  m_pClient->CopyError(*this);
  m_pClient->OnConnectClose();
}

// ---- periodic re-sync -------------------------------------------------------------------------

bool CmdClientAdaptor::ResyncDue() {
  JXSClient& js = *m_pClient;
  if (Facade::PreBufTime(js) == 0)
    return false;
  // Positions below 128 are restarted only when IsProtocolAbove292 holds; from 128 up the protocol
  // does not matter.
  if (js.GetPlayPosition() < kSplitPositionLimit && !IsProtocolAbove292())
    return false;
  if (GetClock().NowMs() - Facade::LastStartTick(js) <= kResyncAfterMs)
    return false;
  return js.GetState() == SDK_STATE_IMAGE && !js.IsBusy();
}

void CmdClientAdaptor::OnAliveTick() {
  JXSClient& js = *m_pClient;
  // Only when the tick is due: a cheap test before any lock.
  if (GetClock().NowMs() - Facade::LastStartTick(js) <= kResyncAfterMs)
    return;
  // Never wait here: a busy UI thread only moves the re-sync to a later tick. The facade's
  // settings are read under its lock.
  Facade::ApiLock api(js, boost::try_to_lock);
  if (!api.owns())
    return;
  // ResyncDue tests the elapsed time again, because another thread may have restarted the stream
  // between the first test and the locks.
  std::unique_lock<boost::recursive_mutex> own(client_lock_, std::try_to_lock);
  if (!own.owns_lock() || !ResyncDue())
    return;
  QZ_LOG(Log(), LOG_NOTICE, "Auto pause and play for re-sync");
  // The flag stays set across both the pause or stop and the new start, so the facade can tell
  // this pair from calls made by the user.
  Facade::SetAutoResync(js, true);
  if (SupportsPausePlayImage())
    js.PausePlayImage();
  else
    js.StopPlayImage();
  js.StartPlayImage(js.GetPlayPosition());
  Facade::SetAutoResync(js, false);
}
