// Projecting the screen (or a still JPEG file) on the receiver: start with its ordered steps and
// roll-backs, pause, refresh, stop and the stops of other content.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "JXSClientSDK/JXSClient/ActivityMonitor.h"
#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "JXSClientSDK/JXSClient/SenderId.h"

namespace {

// An empty list gives "none". The cast to int matters because a uint8_t would reach the stream as
// a character; codings 1 and 4 come out as "1, 4".
std::string CodingList(const std::vector<uint8_t>& codings) {
  std::ostringstream text;
  for (size_t i = 0; i < codings.size(); ++i)
    text << (i ? ", " : "") << static_cast<int>(codings[i]);
  return codings.empty() ? "none" : text.str();
}

}  // namespace

int JXSClient::StartPlayImage(PlayPosition position) {
  QZ_LOG(Log(), LOG_INFO, "StartPlayImage 0x%02X %d", position, IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  // A call that finds the facade busy is dropped with 0, which the caller cannot tell from
  // success.
  if (IsBusy())
    return SetError(0);
  // An empty path selects the live screen. Without this, the file of an earlier PlayImageFile
  // would be projected again.
  m_strImageFile.clear();
  return StartPlayImageImpl(position);
}

int JXSClient::PlayImageFile(const std::string& path, PlayPosition position) {
  QZ_LOG(Log(), LOG_INFO, "PlayImageFile %s 0x%02X %d", path.c_str(), position, IsBusy() ? 1 : 0);
  // Tested before the lock, so an unreadable file is reported even while another operation runs.
  if (!std::ifstream(path, std::ios::binary).good())
    return SetError(SDK_E_FILE_NOT_FOUND, path);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  m_strImageFile = path;
  return StartPlayImageImpl(position);
}

int JXSClient::StartPlayImageImpl(PlayPosition position) {
  m_nAbsState = 2;
  // StartPlayImage and PlayImageFile hold an ApiLock already, so the lock has to nest on one
  // thread.
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (GetState() == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  // Receivers not above protocol 298 get only positions 1 to 4 as given; 0 or 5, for example,
  // becomes full screen. This must precede the comparisons with m_LastPosition below.
  if (!m_pCmdClient->IsProtocolAbove298() && (position == 0 || position > 4))
    position = PLAY_POSITION_FULL;
  if (SupportsImageCoding(IMAGE_CODING_JPEG) && !SupportsImageCoding(IMAGE_CODING_LZO) &&
      !JpegEncoderLoaded())
    return SetError(SDK_E_NO_JPEG_ENCODER);
  m_CodingInUse = ChooseCoding(position);
  // Blocks in a coding the receiver does not list would only be dropped there.
  if (!SupportsImageCoding(m_CodingInUse))
    return SetError(SDK_E_INIT_OBJECT, "image coding " + std::to_string(m_CodingInUse) +
                                           " (the receiver accepts " +
                                           CodingList(m_DeviceCap.codings) + ")");

  // Resuming a paused picture at the same position skips the conference check, as does a start the
  // receiver ordered itself.
  const bool resume = GetState() == SDK_STATE_IMAGE_PAUSED && position == m_LastPosition;
  if (!m_bReceiverOrdered && !resume) {
    const int answer = m_pCmdClient->CheckNCC();
    if (answer == 255)
      return SetError(SDK_E_CONFERENCE_MODE);
    if (m_pCmdClient->GetErrorCode() < 0)
      return PassError(*m_pCmdClient);
  }

  QZ_LOG(Log(), LOG_DEBUG, "StopTheOthers %d", 0);
  StopR5MX();
  StopVideoFile();
  // A move to another position first ends the old projection, including its image connection.
  if (position != m_LastPosition && !m_bReceiverOrdered)
    StopPlayImage();
  // The periodic re-sync restarts the stream while the facade stays registered.
  if (!m_bAutoResync)
    UnregisterActivityClient(this);

  // A receiver already in PLAY_IMAGE gets no second start command; only the stream is set up
  // again.
  if (m_pCmdClient->GetPlayState() != PLAY_IMAGE) {
    const int answer = m_pCmdClient->IsProtocolAbove272()
                           ? m_pCmdClient->StartPlayAckImage(position)
                           : m_pCmdClient->StartPlayImage(position);
    if (m_pCmdClient->GetErrorCode() < 0) {
      // After a timeout it is unknown whether the receiver acted on the start, so a stop is sent
      // as well. Backup and restore keep the timeout as the error that PassError reports.
      if (m_pCmdClient->GetErrorCode() == SDK_E_COMMAND_TIMEOUT) {
        m_pCmdClient->BackupError();
        m_pCmdClient->StopPlayImage(PLAY_POSITION_FULL, true);
        m_pCmdClient->RestoreError();
      }
      return PassError(*m_pCmdClient);
    }
    if (answer == 0)
      return SetError(SDK_E_DEVICE_OCCUPIED);
  }

  if (m_pCmdClient->SupportsPreBuf()) {
    m_pCmdClient->SetPreBufTime(m_nPreBufTime, true, true);
    // The window is two larger than the receiver's buffer depth: a depth of 3 gives 5.
    m_pIBClient->SetAckWindow(m_pCmdClient->GetPreBufDepth() + 2);
  }

  // Read before the stream is stopped, so that the ClearScreen test below still sees a paused
  // projection.
  const SdkState state_before = GetState();
  m_pIBClient->Stop(true);
  // A live screen starts on a fresh connection, while a file may reuse an open one; the status
  // test below decides whether to connect.
  if (m_strImageFile.empty())
    m_pIBClient->CloseConnect();

  bool changed = false;
  // The receiver has already accepted the start, so a failure from here on has to take that back
  // with a stop.
  if (ChangeFrameBuffer(position, &changed) < 0) {
    m_pCmdClient->BackupError();
    m_pCmdClient->StopPlayImage(PLAY_POSITION_FULL, false);
    if (m_pCmdClient->GetPlayState() != PLAY_IDLE)
      QZ_LOG(Log(), LOG_WARN,
             "I'm trapped in the transition state. Device let in my 1st leg but refuse my 2nd "
             "leg. I wanna retract my 1st leg, but device don't let me go.");
    m_pCmdClient->RestoreError();
    return GetErrorCode();
  }

  m_pIBClient->SetMaxMouseFPS(MaxMouseFps());
  m_pIBClient->SetWindowCapture(m_hCaptureWnd, m_bCaptureWndFlag);
  m_pIBClient->SetScreenCapture(m_nCaptureScreen);
  // A receiver that can rotate gets an unrotated stream; otherwise the rotation is handed to the
  // image client.
  m_pIBClient->SetRotation(m_pCmdClient->SupportsRotation() ? 0 : m_nRotation);
  // Compares exactly three characters, so color_format needs no terminator.
  m_pIBClient->Set16BitRGB(
      std::equal(m_DeviceCap.head.color_format, m_DeviceCap.head.color_format + 3, "565"));
  m_pIBClient->SetImageFile(m_strImageFile);

  if (m_pIBClient->GetStatus() == IBClient::kStatusNotConnected && OpenImageConnection() < 0)
    return GetErrorCode();

  if (m_strImageFile.empty() && position >= PLAY_POSITION_FULL &&
      state_before != SDK_STATE_IMAGE_PAUSED)
    m_pCmdClient->ClearScreen(position, kClearScreenTimeoutS);

  ConfigureStream();
  // A de-overscan value above 0 on either axis overrides m_nAspectRatio. The offsets themselves
  // are passed on only if ChangeFrameBuffer reported a change.
  const int aspect_mode =
      m_nDeOverscanX > 0 || m_nDeOverscanY > 0 ? SDK_TRISTATE_FALSE : m_nAspectRatio;
  const int offset_x = changed ? m_nDeOverscanX : 0;
  const int offset_y = changed ? m_nDeOverscanY : 0;
  const bool alpha = m_b32BppAlpha || m_nFrameBufferBits == 32;
  if (m_pIBClient->Start(m_DeviceCap.head.w, m_DeviceCap.head.h, m_DeviceCap.head.bpp, position,
                         m_CodingInUse, alpha, m_fScale, aspect_mode, offset_x, offset_y) < 0) {
    // The error has to survive CloseConnect, because the registration test and the final PassError
    // below read it.
    m_pIBClient->BackupError();
    m_pIBClient->CloseConnect();
    m_pIBClient->RestoreError();
    m_pCmdClient->StopPlayImage(PLAY_POSITION_FULL, false);
  }
  if (m_pIBClient->GetErrorCode() >= 0 && !m_bAutoResync)
    RegisterActivityClient(this, m_nPreBufTime);
  m_LastStartTick = m_pCmdClient->GetClock().NowMs();
  m_LastPosition = position;
  return PassError(*m_pIBClient);
}

// With H264 the limit is at most 30: a usable receiver rate of 25 gives 25, one of 60 gives 30.
// Other codings use the receiver's rate only in mode 2, else 70.
int JXSClient::MaxMouseFps() {
  const bool receiver_rate = m_pCmdClient->IsProtocolAbove287() && m_nPreBufTime > 0;
  if (m_CodingInUse == IMAGE_CODING_H264)
    return receiver_rate ? std::min<int>(m_DeviceCap.head.fps, 30) : 30;
  return receiver_rate && m_DeviceCap.head.mode == 2 ? m_DeviceCap.head.fps : 70;
}

int JXSClient::OpenImageConnection() {
  std::vector<uint16_t> ports = image_ports_;
  const uint16_t announced = m_DeviceRecord.image_port;
  // The announced port is tried first unless it is 0 or already listed: 6000 with {5000, 5001}
  // gives {6000, 5000, 5001}. The list is a copy, so image_ports_ stays as it was.
  if (announced != 0 && std::find(ports.begin(), ports.end(), announced) == ports.end())
    ports.insert(ports.begin(), announced);
  m_pIBClient->SetWaitHandshake(m_pCmdClient->IsProtocolAbove281());
  if (m_pIBClient->OpenConnect(velmora::platform::FormatIpv4(m_ulDeviceAddr), ports) < 0) {
    m_pCmdClient->StopPlayImage(PLAY_POSITION_FULL, false);
    return PassError(*m_pIBClient);
  }
  if (m_pCmdClient->SupportsGetKey())
    SendSenderId(m_Key, m_pIBClient->GetSocket());
  return SetError(0);
}

void JXSClient::ConfigureStream() {
  m_pIBClient->SetDirtyRegionMode(m_pCmdClient->HasFbfBit6());
  m_pIBClient->SetFullscreenJPEG(m_pCmdClient->HasFbf2Bit5());
  // An explicit cursor setting wins; the indeterminate one turns the mode on just for receivers
  // that lack cursor support.
  if (m_nCursorMode == SDK_TRISTATE_INDETERMINATE)
    m_pIBClient->SetCursorMode(!m_pCmdClient->SupportsCursorMode());
  else
    m_pIBClient->SetCursorMode(m_nCursorMode == SDK_TRISTATE_TRUE);
}

int JXSClient::StopPlayImage() {
  QZ_LOG(Log(), LOG_INFO, "StopPlayImage %d", IsBusy() ? 1 : 0);
  // Must come before the lock: during a receiver-ordered operation, other threads are refused at
  // once instead of waiting.
  if (m_bReceiverOrdered && api_owner_.load() != std::this_thread::get_id())
    return SetError(SDK_E_SYSTEM_BUSY);
  // A stop from another thread waits for the running operation instead of being dropped.
  ApiLock lock(*this);
  if (IsReentryWhileBusy(lock))
    return SetError(0);
  UnregisterActivityClient(this);
  m_pIBClient->Stop(false);
  m_pIBClient->CloseConnect();
  const SdkState state = GetState();
  // The local stream is torn down in every state, but the receiver is asked to stop only if it
  // shows a projection.
  if (state != SDK_STATE_IMAGE && state != SDK_STATE_IMAGE_PAUSED)
    return SetError(0);
  const int answer = m_pCmdClient->StopPlayImage(PLAY_POSITION_FULL, false);
  if (answer < 0)
    return PassError(*m_pCmdClient);
  if (answer == 0)
    return SetError(SDK_E_STOP_PLAY_IMAGE);
  return SetError(answer);
}

int JXSClient::PausePlayImage() {
  QZ_LOG(Log(), LOG_INFO, "PausePlayImage %d", IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (!m_bAutoResync)
    UnregisterActivityClient(this);
  const SdkState state = GetState();
  if (state == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  if (state != SDK_STATE_IMAGE)
    return SetError(0);
  m_pIBClient->Pause();
  return PassError(*m_pIBClient);
}

int JXSClient::RefreshScreenImage() {
  QZ_LOG(Log(), LOG_INFO, "RefreshScreenImage %d", IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  const SdkState state = GetState();
  if (state == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  if (state == SDK_STATE_IMAGE || state == SDK_STATE_IMAGE_PAUSED)
    m_pIBClient->RefreshScreenImage();
  return SetError(0);
}

// Zero spares a running projection, which StartR5MX keeps up during its warm-up; any other value,
// such as the 3 from StopAll, ends it too. The results of the single stops are dropped.
void JXSClient::StopTheOthers(int which) {
  QZ_LOG(Log(), LOG_DEBUG, "StopTheOthers %d", which);
  if (which != 0)
    StopPlayImage();
  StopR5MX();
  StopVideoFile();
}

void JXSClient::StopAll() {
  QZ_LOG(Log(), LOG_INFO, "StopAll");
  ApiLock lock(*this);
  if (IsReentryWhileBusy(lock))
    return;
  StopTheOthers(3);
}
