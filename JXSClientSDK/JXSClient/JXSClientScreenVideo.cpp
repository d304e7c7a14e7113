// Screen video (the screen sent as a video stream that the receiver pulls from this PC) and the
// search for a local port the receiver can reach.
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "platform/core/message_pump.h"
#include "platform/net/ipv4.h"
#include "platform/net/socket.h"

namespace {

constexpr int kConferenceAnswer = 255;
constexpr int kBusyAnswer = 2;
constexpr uint8_t kPlayModeStream = 3;
constexpr uint8_t kStopStatus[4] = {1, 0, 0, 0};
constexpr int kPortTests = 10;
// With the 30 ms sleep in each pass, this makes a wait of at least 4.5 seconds.
constexpr int kEncoderWarmUpPasses = 150;

// Where a media port is tested: the local HTTP server's listening address when one is set for
// it, else every address.
velmora::platform::Ipv4Net TestPortAddress() {
  const char* bind = std::getenv("VELMORA_WEBLING_BIND");
  // An unset variable and one that does not parse as an address both fall through to every
  // address.
  if (bind)
    if (const auto address = velmora::platform::ParseIpv4(bind))
      return *address;
  return velmora::platform::kIpv4Any;
}

// A port chosen by chance, with the C library's generator as the screen video always did.
uint16_t NextPort(uint16_t port) {
  // The step is 1 to 999, never 0, so the port just refused is not offered again at once.
  return static_cast<uint16_t>(port + std::rand() % 999 + 1);
}

}  // namespace

// Shared by all instances in the process: once one has found a port, FindVideoPort returns 0
// without testing.
std::atomic<bool> JXSClient::s_bInboundPortFound{false};

// The order of steps matters: the receiver pulls the stream from this PC, so port, stream and
// warm-up must be ready before PlayVideo hands over the URL.
int JXSClient::StartR5MX(int left, int top, int width, int height, uint8_t option, uint8_t audio,
                         bool test_port) {
  QZ_LOG(Log(), LOG_INFO, "StartR5MX %d %d %d %d %d %d %d %d", left, top, width, height, option,
         audio, test_port ? 1 : 0, IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsBusy())
    return SetError(0);
  if (GetState() == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  if (m_pCmdClient->CheckNCC() == kConferenceAnswer)
    return SetError(SDK_E_CONFERENCE_MODE);
  if (m_pCmdClient->GetErrorCode() < 0)
    return PassError(*m_pCmdClient);
  StopTheOthers(0);

  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Gives a first candidate from 10000 to 59999.
  auto port = static_cast<uint16_t>(std::rand() % 50000 + 10000);
  if (test_port) {
    for (int i = 0; i < kPortTests; ++i) {
      // Negative means the command connection failed, so further ports are pointless; 0 accepts
      // the port and a positive result moves on to the next.
      const int result = TestPort(port);
      if (result < 0)
        return result;
      if (result == 0)
        break;
      port = NextPort(port);
    }
  }

  m_bBusy = true;
  m_pVideoScreenStream->Start(left, top, width, height, port, option, audio);
  m_bBusy = false;
  if (m_pVideoScreenStream->GetErrorCode() < 0)
    return PassError(*m_pVideoScreenStream);
  // Time for the encoder to come up; the caller's window stays painted meanwhile.
  for (int i = 0; i < kEncoderWarmUpPasses; ++i) {
    // Pumped messages can call back into the facade on this same thread, where the lock does not
    // hold them off; the busy flag makes such calls drop out.
    m_bBusy = true;
    velmora::platform::PumpTimerPaintMessages();
    m_bBusy = false;
    m_pCmdClient->GetClock().SleepFor(std::chrono::milliseconds(30));
  }
  // The old picture stays up through the warm-up and ends only just before the video is ordered.
  StopPlayImage();
  const uint8_t position = SupportsJpegCoding() ? 0x40 : 0;
  const int answer = m_pCmdClient->PlayVideo(position, kPlayModeStream, BuildMmshUrl(port));
  // Answer 0 is a refusal, 2 means busy and a negative one is a command error. In all three the
  // local stream is stopped, since nobody will pull it.
  if (answer <= 0 || answer == kBusyAnswer) {
    m_pVideoScreenStream->Stop();
    if (answer < 0)
      return PassError(*m_pCmdClient);
    return SetError(answer == 0 ? SDK_E_PLAY_VIDEO : SDK_E_VIDEO_BUSY);
  }
  return SetError(0);
}

int JXSClient::StopR5MX() {
  QZ_LOG(Log(), LOG_INFO, "StopR5MX %d", IsBusy() ? 1 : 0);
  ApiLock lock(*this);
  if (IsReentryWhileBusy(lock))
    return SetError(0);
  // Outside the screen video state the receiver is not asked, but a local stream may still be
  // running, as during a start.
  if (GetState() != SDK_STATE_SCREEN_VIDEO) {
    m_pVideoScreenStream->Stop();
    return SetError(0);
  }
  const int answer =
      m_pCmdClient->StopVideo(0, BuildMmshUrl(m_DeviceRecord.media_port), kStopStatus);
  if (answer >= 1) {
    if (m_pVideoScreenStream->Stop() < 0)
      return PassError(*m_pVideoScreenStream);
    return SetError(0);
  }
  m_pVideoScreenStream->Stop();
  if (m_pCmdClient->GetErrorCode() == 0)
    return SetError(SDK_E_STOP_VIDEO);
  return PassError(*m_pCmdClient);
}

// The recorded media port is tried first, then random steps up from it. A port that works replaces
// the recorded one; with tries at 0 or below nothing is tested and the search fails.
int JXSClient::FindVideoPort(int tries) {
  QZ_LOG(Log(), LOG_INFO, "FindVideoPort %d", tries);
  if (s_bInboundPortFound)
    return SetError(0);
  uint16_t port = m_DeviceRecord.media_port;
  std::srand(static_cast<unsigned>(m_pCmdClient->GetClock().NowMs()));
  for (int i = 0; i < tries; ++i) {
    const int result = TestPort(port);
    if (result < 0)
      return result;
    if (result == 0) {
      m_DeviceRecord.media_port = port;
      s_bInboundPortFound = true;
      return SetError(0);
    }
    port = NextPort(port);
  }
  return SetError(SDK_E_NO_INBOUND_PORT);
}

// Returns 0 for a reachable port, 10, 20 or 30 for a local socket, bind or listen failure, 40 if
// the receiver could not reach it, and a negative command error.
int JXSClient::TestPort(uint16_t port) {
  namespace vp = velmora::platform;
  vp::Socket socket(vp::OpenTcpSocket());
  if (!socket.valid()) {
    QZ_LOG(Log(), LOG_WARN, "TestPort init socket failed");
    return SetError(10);
  }
  if (vp::BindIpv4(socket.fd(), TestPortAddress(), port) != 0) {
    QZ_LOG(Log(), LOG_NOTICE, "TestPort bind port %hu error", port);
    return SetError(20);
  }
  if (vp::StartListening(socket.fd(), 2) != 0) {
    QZ_LOG(Log(), LOG_WARN, "TestPort listen port %hu error", port);
    return SetError(30);
  }
  // The socket must still be listening while the receiver tries the port, so it lives until the
  // function returns.
  const int answer = m_pCmdClient->TestPort(port);
  if (answer < 0)
    return PassError(*m_pCmdClient);
  // The receiver's answer is the reverse of this method's result: nonzero is success here.
  if (answer != 0) {
    QZ_LOG(Log(), LOG_INFO, "TestPort %hu success", port);
    return SetError(0);
  }
  QZ_LOG(Log(), LOG_INFO, "TestPort %hu failed", port);
  return SetError(40);
}
