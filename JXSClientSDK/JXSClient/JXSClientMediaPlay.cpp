// Video and audio files played by the receiver from the local HTTP server: start, stop, pause,
// seek, progress and the repeat at the media's end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "JXSClientSDK/JXSClient/SenderId.h"

namespace {

constexpr uint8_t kPlayModeFile = 3;
constexpr uint8_t kStopStatus[4] = {1, 0, 0, 0};
constexpr int kConferenceAnswer = 255;
constexpr int kBusyAnswer = 2;
// With 30 ms of sleep per poll this makes a wait of about 30 seconds at most.
constexpr int kInWaitPolls = 1000;

}  // namespace

std::string JXSClient::BuildHttpUrl(const std::string& path, uint16_t port) {
  uint8_t a[4];
  std::memcpy(a, &m_LocalAddr, 4);
  char url[64];
  std::snprintf(url, sizeof url, "http://%03d.%03d.%03d.%03d:%d", a[0], a[1], a[2], a[3], port);
  return url + path;
}

std::string JXSClient::BuildMmshUrl(uint16_t port) {
  uint8_t a[4];
  std::memcpy(a, &m_LocalAddr, 4);
  char url[64];
  std::snprintf(url, sizeof url, "mmsh://%03d.%03d.%03d.%03d:%d", a[0], a[1], a[2], a[3], port);
  return url;
}

// Returns a copy made under the lock, so a later stop that clears the member does not affect the
// caller.
std::string JXSClient::MediaUrl() {
  ApiLock lock(*this);
  return m_strMediaUrl;
}

// A paused file counts as playing, so stop, progress and duration work on it too.
bool JXSClient::IsPlayingMedia() {
  const SdkState state = GetState();
  return state == SDK_STATE_MEDIA || state == SDK_STATE_MEDIA_PAUSED;
}

// Steps shared by video and audio: connection, file, conference gate, stopping the rest, the
// inbound port and the server.
int JXSClient::PlayMediaPrepare(const std::string& path, bool find_port, bool transcode) {
  if (GetState() == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  if (!std::ifstream(path, std::ios::binary).good())
    return SetError(SDK_E_FILE_NOT_FOUND, path);
  // The answer shows the conference, while a failed request shows only in the client's error code,
  // hence the second test.
  if (m_pCmdClient->CheckNCC() == kConferenceAnswer)
    return SetError(SDK_E_CONFERENCE_MODE);
  if (m_pCmdClient->GetErrorCode() < 0)
    return PassError(*m_pCmdClient);
  // Everything above only checks, so a missing file or a conference leaves the current projection
  // running. From here on it is stopped, even if a later step fails.
  StopTheOthers(3);
  if (find_port) {
    const int found = FindVideoPort(3);
    if (found < 0)
      return found;
  }
  // The server listens on the media port from the receiver's record, and the URLs are built with
  // the same port.
  if (m_pVideoFileStream->Initialize(m_DeviceRecord.media_port, transcode) != 0)
    return PassError(*m_pVideoFileStream);
  return SetError(0);
}

// The receiver's answer to a play: a refused file is no longer served.
int JXSClient::PlayAnswer(const std::string& path, int answer) {
  // Negative is the client's error, 0 a refusal and 2 a busy receiver; other positive answers are
  // acceptance.
  if (answer <= 0 || answer == kBusyAnswer) {
    m_pVideoFileStream->Stop(path);
    m_strMediaUrl.clear();
    if (answer < 0)
      return PassError(*m_pCmdClient);
    return SetError(answer == 0 ? SDK_E_PLAY_VIDEO : SDK_E_VIDEO_BUSY);
  }
  return SetError(0);
}

int JXSClient::PlayVideoFile(const std::filesystem::path& path, bool find_port, bool transcode) {
  return PlayVideoFileW(path.string(), find_port, transcode);
}

// Prepares, serves the file, then sends the receiver its URL. The server must have the file first
// because the receiver fetches it from there.
int JXSClient::PlayVideoFileW(const std::string& path, bool find_port, bool transcode) {
  QZ_LOG(Log(), LOG_INFO, "PlayVideoFileW %s %d %d", path.c_str(), find_port ? 1 : 0,
         IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (PlayMediaPrepare(path, find_port, transcode) != 0)
    return GetErrorCode();
  std::string served_path;
  // The flag is held while the file is being started, so a discovery begun meanwhile returns at
  // once. It is cleared before the result is tested, so a failure does not leave it set.
  m_bBusy = true;
  const int started = m_pVideoFileStream->Start(path, served_path);
  m_bBusy = false;
  if (started != 0)
    return PassError(*m_pVideoFileStream);
  m_strMediaUrl = BuildHttpUrl(served_path, m_DeviceRecord.media_port);
  const int answer = m_pCmdClient->PlayVideo(0, kPlayModeFile, m_strMediaUrl);
  if (PlayAnswer(path, answer) != 0)
    return GetErrorCode();
  // Stored only after the receiver has accepted. StopVideoFile, OnStopVideo and Logout take an
  // empty path to mean that no file is served.
  m_strMediaPath = path;
  m_nMediaProgress = 0;
  return SetError(0);
}

int JXSClient::PlayAudioFile(const std::filesystem::path& path, bool find_port) {
  return PlayAudioFileW(path.string(), find_port);
}

// Follows the same path as video without transcoding. With a capture window set, newer receivers
// show that window while the sound plays.
int JXSClient::PlayAudioFileW(const std::string& path, bool find_port) {
  QZ_LOG(Log(), LOG_INFO, "PlayAudioFileW %s %d %d", path.c_str(), find_port ? 1 : 0,
         IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (PlayMediaPrepare(path, find_port, false) != 0)
    return GetErrorCode();
  std::string served_path;
  if (m_pVideoFileStream->Start(path, served_path) != 0)
    return PassError(*m_pVideoFileStream);
  m_strMediaUrl = BuildHttpUrl(served_path, m_DeviceRecord.media_port);
  // Up to protocol 273 the sound is sent with the video command. Newer receivers get PlayAudio,
  // whose last argument tells whether a capture window is set.
  const int answer = m_pCmdClient->IsProtocolAbove273()
                         ? m_pCmdClient->PlayAudio(m_strMediaUrl, 0, m_hCaptureWnd != 0)
                         : m_pCmdClient->PlayVideo(0, kPlayModeFile, m_strMediaUrl);
  if (PlayAnswer(path, answer) != 0)
    return GetErrorCode();
  m_strMediaPath = path;
  m_nMediaProgress = 0;
  if (m_hCaptureWnd != 0 && m_pCmdClient->IsProtocolAbove274())
    return ProjectWindowBesideSound();
  return SetError(0);
}

// The capture window goes to the receiver full screen and uncompressed while the sound plays; no
// start command is sent and the idle monitor is not involved.
int JXSClient::ProjectWindowBesideSound() {
  // Goes on after the last poll even if the client is still waiting.
  for (int i = 0; i < kInWaitPolls && m_pCmdClient->IsInWait(); ++i)
    m_pCmdClient->GetClock().SleepFor(std::chrono::milliseconds(30));
  bool changed = false;
  if (ChangeFrameBuffer(PLAY_POSITION_FULL, &changed) < 0)
    return GetErrorCode();
  // The old image connection is closed before the screen is cleared and the new source is set; the
  // stream then starts on a new connection.
  m_pIBClient->Stop(true);
  m_pIBClient->CloseConnect();
  m_pCmdClient->ClearScreen(PLAY_POSITION_FULL, kClearScreenTimeoutS);
  m_pIBClient->SetWindowCapture(m_hCaptureWnd, m_bCaptureWndFlag);
  m_pIBClient->Set16BitRGB(true);
  m_pIBClient->SetImageFile({});
  if (!m_pIBClient->IsConnected()) {
    // The announced image port goes first unless it is 0 or already listed, as LoginImpl does for
    // the control port.
    std::vector<uint16_t> ports = image_ports_;
    const uint16_t announced = m_DeviceRecord.image_port;
    if (announced != 0 && std::find(ports.begin(), ports.end(), announced) == ports.end())
      ports.insert(ports.begin(), announced);
    m_pIBClient->SetWaitHandshake(m_pCmdClient->IsProtocolAbove281());
    // Without the connection the sound plays alone.
    if (m_pIBClient->OpenConnect(velmora::platform::FormatIpv4(m_ulDeviceAddr), ports) < 0)
      return SetError(0);
    if (m_pCmdClient->SupportsGetKey())
      SendSenderId(m_Key, m_pIBClient->GetSocket());
  }
  ConfigureStream();
  // Margins and a kept aspect exclude each other here, as they do in ComputeImageSize.
  const int aspect_mode =
      m_nDeOverscanX > 0 || m_nDeOverscanY > 0 ? SDK_TRISTATE_FALSE : m_nAspectRatio;
  // Offsets are needed only when the frame buffer was changed. Otherwise a negotiated size already
  // contains the margins, and adding them here would count them twice.
  const int offset_x = changed ? m_nDeOverscanX : 0;
  const int offset_y = changed ? m_nDeOverscanY : 0;
  const bool alpha = m_b32BppAlpha || m_nFrameBufferBits == 32;
  // A stream that fails to start only closes the image connection. The result is still 0 because
  // the sound is already playing.
  if (m_pIBClient->Start(m_DeviceCap.head.w, m_DeviceCap.head.h, m_DeviceCap.head.bpp,
                         PLAY_POSITION_FULL, IMAGE_CODING_LZO, alpha, m_fScale, aspect_mode,
                         offset_x, offset_y) < 0)
    m_pIBClient->CloseConnect();
  return SetError(0);
}

int JXSClient::StopVideoFile() {
  QZ_LOG(Log(), LOG_INFO, "StopVideoFile %d", IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsReentryWhileBusy(lock))
    return SetError(0);
  if (m_strMediaPath.empty())
    return SetError(0);
  // While the receiver plays, it is told to stop before the file is withdrawn from the server.
  if (IsPlayingMedia()) {
    const int answer = m_pCmdClient->StopVideo(0, m_strMediaUrl, kStopStatus);
    // On a refusal the path stays set and the file stays served, so the stop can be tried again. A
    // negative answer still cleans up and is reported afterwards.
    if (answer == 0)
      return SetError(SDK_E_STOP_VIDEO);
    m_pIBClient->CloseConnect();
    m_bBusy = true;
    m_pVideoFileStream->Stop(m_strMediaPath);
    m_bBusy = false;
    m_strMediaPath.clear();
    return PassError(*m_pCmdClient);
  }
  // The receiver is no longer playing, so no command is sent and only the local side is cleaned
  // up.
  m_pIBClient->CloseConnect();
  m_pVideoFileStream->Stop(m_strMediaPath);
  m_strMediaPath.clear();
  return SetError(0);
}

// One command serves both directions: it is sent in the playing and in the paused state. In other
// states the call does nothing and returns 0.
int JXSClient::PauseResumeVideoFile() {
  QZ_LOG(Log(), LOG_INFO, "PauseResumeVideoFile %d", GetState());
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (GetState() == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  const int play_state = m_pCmdClient->GetPlayState();
  if (play_state != PLAY_MEDIA && play_state != PLAY_MEDIA_PAUSED)
    return SetError(0);
  const int answer = m_pCmdClient->PauseVideo(0, m_strMediaUrl);
  if (answer < 0)
    return PassError(*m_pCmdClient);
  return SetError(answer == 0 ? SDK_E_PAUSE_VIDEO : 0);
}

int JXSClient::SeekVideoFile(int seconds) {
  QZ_LOG(Log(), LOG_INFO, "SeekVideoFile %d", seconds);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (GetState() == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  // Unlike pause and progress, seeking is ignored while the file is paused.
  if (GetState() != SDK_STATE_MEDIA)
    return SetError(0);
  // Stored before the request because GetMediaProgress returns this value while the client is
  // busy.
  m_nMediaProgress = seconds;
  const int answer = m_pCmdClient->SeekVideo(0, static_cast<uint32_t>(seconds), m_strMediaUrl);
  if (answer < 0)
    return PassError(*m_pCmdClient);
  return SetError(answer == 0 ? SDK_E_SEEK_VIDEO : 0);
}

// Only sets the flag; it takes effect when OnStopVideo runs at the end of the media.
void JXSClient::SetVideoFileRepeat(bool repeat) {
  QZ_LOG(Log(), LOG_INFO, "SetVideoFileRepeat %d", repeat ? 1 : 0);
  m_bRepeat = repeat;
}

bool JXSClient::IsGetMediaProgress() {
  QZ_LOG(Log(), LOG_INFO, "IsGetMediaProgress");
  return m_pCmdClient->HasFbfBit1();
}

// A negative result is an error, anything else a position. While busy the last known position is
// returned without asking the receiver.
int JXSClient::GetMediaProgress() {
  QZ_LOG(Log(), LOG_INFO, "GetMediaProgress %d", m_nMediaProgress.load());
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(m_nMediaProgress);
  if (!IsPlayingMedia())
    return SetError(0);
  const int position = m_pCmdClient->GetVideoPos();
  if (position < 0)
    return PassError(*m_pCmdClient);
  m_nMediaProgress = position;
  return SetError(position);
}

// A result of 0 can also mean busy, nothing playing or a receiver that does not report durations.
int JXSClient::GetMediaDuration() {
  QZ_LOG(Log(), LOG_INFO, "GetMediaDuration %d", GetState());
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (!IsPlayingMedia() || !m_pCmdClient->SupportsVideoDuration())
    return SetError(0);
  const int duration = m_pCmdClient->GetVideoDuration();
  if (duration < 0)
    return PassError(*m_pCmdClient);
  return SetError(duration);
}

void JXSClient::OnStopVideo(const uint8_t status[4]) {
  ApiLock lock(*this);
  // Repeats only when the first status byte is 0; StopVideoFile sends 1 there. The file stays
  // served and the URL stays set, since the repeat needs both.
  if (status[0] == 0 && m_bRepeat) {
    m_pCmdClient->RepeatMedia(m_strMediaUrl);
    return;
  }
  if (m_pVideoScreenStream->IsRunning())
    m_pVideoScreenStream->Stop();
  // Without a served file the image connection is left alone, as it may belong to something else.
  if (!m_strMediaPath.empty()) {
    m_pVideoFileStream->Stop(m_strMediaPath);
    m_strMediaPath.clear();
    m_pIBClient->CloseConnect();
  }
}
