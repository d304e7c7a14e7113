// The facade's life: construction, the SDK log, the API lock and busy rule, and the plain queries.
#include "JXSClientSDK/JXSClient/JXSClient.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "JXSClientSDK/JXSClient/ActivityMonitor.h"
#include "JXSClientSDK/JXSClient/CmdClientAdaptor.h"
#include "JXSClientSDK/JXSClient/IBClientAdaptor.h"
#include "platform/capture/display_switches.h"
#include "platform/core/message_pump.h"

JXSClient::JXSClient()
    : m_pCmdClient(std::make_unique<CmdClientAdaptor>(this)),
      m_pIBClient(std::make_unique<IBClientAdaptor>(this)),
      m_pVideoFileStream(std::make_unique<VideoFileStream>()),
      m_pVideoScreenStream(std::make_unique<VideoScreenStream>()) {
  m_DeviceCap.head.bpp = 16;
  m_fScale = static_cast<float>(m_nEnlargeFactor);
  // The log is switched on by creating the file beforehand; it is then emptied and written. A
  // link, a FIFO or another user's file planted under that name is left alone.
  const int log = OwnLogger().OpenOwnedExisting(kAutoLogFile, LOG_DEBUG);
  // A missing file is the normal case and stays silent; other failures go to stderr, because there
  // is no log to hold them.
  if (log == 0) {
    SetLogger(&OwnLogger());
    WriteLogBanner();
  } else if (log != -ENOENT) {
    std::fprintf(stderr,
                 "Warning: the SDK log stays off: %s is not a regular file of this user (%s)\n",
                 kAutoLogFile, std::strerror(-log));
  }
  SetDXEMode(1);
}

JXSClient::~JXSClient() {
  // The idle monitor must not touch this facade's connections once they are gone.
  UnregisterActivityClient(this);
  // A loss handler still running must end while both connections exist.
  ShutdownConnections();
  QZ_LOG(Log(), LOG_INFO, "======== End JXSClient Log ========");
  // The closing line needs the logger still attached, and the members must let go of it before it
  // closes, since they are destroyed only after this body ends.
  SetLogger(nullptr);
  OwnLogger().Close();
}

// A derived destructor may run this first and the base destructor then runs it again, so each step
// has to bear a repeat. The qualified Logout skips overrides, which could otherwise reach into a
// derived object being torn down. The casts rely on the constructor having put adaptors behind
// both pointers.
void JXSClient::ShutdownConnections() {
  JXSClient::Logout();
  static_cast<CmdClientAdaptor&>(*m_pCmdClient).Shutdown();
  static_cast<IBClientAdaptor&>(*m_pIBClient).Shutdown();
}

// ---- log ----------------------------------------------------------------------------------------

int JXSClient::SetLog(const char* path, int max_level, bool append) {
  // A log already on, including one switched on by the constructor, is kept: the call reports 0
  // and the new path, level and append flag are ignored.
  if (OwnLogger().IsOn())
    return SetError(0);
  if (OwnLogger().Open(path, max_level, append) != 0)
    return SetError(SDK_E_LOG_FILE, path ? path : "");
  SetLogger(&OwnLogger());
  WriteLogBanner();
  return SetError(0);
}

void JXSClient::WriteLogBanner() {
  Logger* log = Log();
  QZ_LOG(log, LOG_INFO, "======== Begin JXSClient Log ========");
  QZ_LOG(log, LOG_INFO, "JXS Client SDK Version: %d", static_cast<int>(kSdkVersion));
  QZ_LOG(log, LOG_INFO, "This program is compiled on %s %s", __DATE__, __TIME__);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024 and 01. The casts match
  // the short conversions in the format.
  QZ_LOG(log, LOG_INFO, "This log file is created on %4hd/%02hd/%02hd",
         static_cast<short>(local.tm_year + 1900), static_cast<short>(local.tm_mon + 1),
         static_cast<short>(local.tm_mday));
  // This system is not Windows: the kernel's version stands in for the Windows version.
  utsname name{};
  int major = 0, minor = 0, build = 0;
  // Two numbers are enough: "6.8.0-45-generic" gives 6, 8, 0, while "6.8-rc1" stops after 6, 8 and
  // leaves build at 0.
  if (uname(&name) == 0 && std::sscanf(name.release, "%d.%d.%d", &major, &minor, &build) >= 2)
    QZ_LOG(log, LOG_INFO, "Windows version: %d.%d.%d %d %s", major, minor, build, -1, name.sysname);
  else
    QZ_LOG(log, LOG_NOTICE, "SetLog GetVersionEx failed");
}

// One pointer is shared by the base, both connections and both streams. A stream created later
// knows nothing of it, so the setters that replace a stream pass it on again.
void JXSClient::SetLogger(Logger* logger) {
  QZErrorHandler::SetLogger(logger);
  m_pCmdClient->SetLogger(logger);
  m_pIBClient->SetLogger(logger);
  m_pVideoFileStream->SetLogger(logger);
  m_pVideoScreenStream->SetLogger(logger);
}

// ---- API lock and busy rule -------------------------------------------------------------------

JXSClient::ApiLock::ApiLock(JXSClient& facade) : facade_(facade) {
  facade_.m_ApiLock.lock();
  Enter();
}

// When another thread holds the mutex, owns_ stays false and the destructor releases nothing; the
// caller has to check owns() before touching guarded state.
JXSClient::ApiLock::ApiLock(JXSClient& facade, boost::try_to_lock_t) : facade_(facade) {
  if (facade_.m_ApiLock.try_lock())
    Enter();
}

// Runs with the mutex held, which is why the depth can be a plain int. The first lock finds depth
// 0, records the thread and is not nested; a second one on the same thread finds 1 and is nested.
void JXSClient::ApiLock::Enter() {
  owns_ = true;
  nested_ = facade_.api_depth_ > 0;
  if (!nested_)
    facade_.api_owner_.store(std::this_thread::get_id());
  ++facade_.api_depth_;
}

JXSClient::ApiLock::~ApiLock() {
  if (!owns_)
    return;
  // The owner is cleared only by the outermost lock, and before the unlock; done afterwards, it
  // could erase the id just stored by the next holder.
  if (--facade_.api_depth_ == 0)
    facade_.api_owner_.store(std::thread::id());
  facade_.m_ApiLock.unlock();
}

bool JXSClient::IsBusy() {
  return m_pCmdClient->IsInWait() || m_bBusy.load() || m_pIBClient->IsInWait();
}

// Expects the caller to have taken the lock already. A discovery marks the facade busy without
// that lock, so its thread is recognised by id instead of by nesting. A caller matching none of
// the three tests gets false even while the facade is busy, and may go on.
bool JXSClient::IsReentryWhileBusy(const ApiLock& lock) {
  if (!IsBusy())
    return false;
  return lock.nested() || discover_owner_.load() == std::this_thread::get_id() ||
         velmora::platform::ThreadHasPumpHook();
}

// ---- plain queries ------------------------------------------------------------------------------

SdkState JXSClient::GetState() {
  if (!m_pCmdClient->IsConnected())
    return SDK_STATE_DISCONNECTED;
  const int play_state = m_pCmdClient->GetPlayState();
  // Media states are tested before the image connection's status, so they win when both are
  // active. Screen video shares PLAY_MEDIA with files and is told apart by its running stream.
  if (play_state == PLAY_MEDIA && m_pVideoScreenStream->IsRunning())
    return SDK_STATE_SCREEN_VIDEO;
  if (play_state == PLAY_MEDIA)
    return SDK_STATE_MEDIA;
  if (play_state == PLAY_MEDIA_PAUSED)
    return SDK_STATE_MEDIA_PAUSED;
  // Zero or "not connected" says nothing about a projection here, so the control connection's play
  // state is the answer then.
  const int image_status = m_pIBClient->GetStatus();
  if (image_status != 0 && image_status != IBClient::kStatusNotConnected)
    return image_status;
  return play_state;
}

PlayPosition JXSClient::GetPlayPosition() {
  return m_LastPosition;
}

ImageCoding JXSClient::GetImageCodingInUse() {
  const SdkState state = GetState();
  // m_CodingInUse starts as LZO and holds a value even when no image is shown, hence the state
  // check; outside the two image states the answer is 0.
  return state == SDK_STATE_IMAGE || state == SDK_STATE_IMAGE_PAUSED ? m_CodingInUse : 0;
}

int JXSClient::GetDeviceResolution(int* width, int* height) {
  if (GetState() == SDK_STATE_DISCONNECTED)
    return SetError(SDK_E_DISCONNECTED);
  // The record carries two sizes; iw and ih apply when the receiver can set its frame buffer. When
  // disconnected, the outputs are left untouched, so check the result before reading them.
  const bool image_size = m_pCmdClient->SupportsSetFrameBuffer();
  *width = image_size ? m_DeviceCap.head.iw : m_DeviceCap.head.w;
  *height = image_size ? m_DeviceCap.head.ih : m_DeviceCap.head.h;
  return SetError(0);
}

int JXSClient::GetDeviceBpp() {
  return m_DeviceCap.head.bpp;
}

int JXSClient::GetMaxVolLevel() {
  return SetError(m_DeviceCap.head.max_vol);
}

std::string JXSClient::GetSupportedMediaTypes() {
  return m_DeviceCap.MediaPatterns();
}

bool JXSClient::GetVideoFileRepeat() {
  return m_bRepeat;
}

bool JXSClient::SupportsImageCoding(uint8_t coding) {
  for (uint8_t listed : m_DeviceCap.codings)
    if (listed == coding)
      return true;
  return false;
}

bool JXSClient::SupportsH264Coding() {
  return SupportsImageCoding(IMAGE_CODING_H264);
}

bool JXSClient::SupportsJpegCoding() {
  return SupportsImageCoding(IMAGE_CODING_JPEG);
}

void JXSClient::SetIgnoreNCC(bool ignore) {
  m_pCmdClient->SetIgnoreNCC(ignore);
}

bool JXSClient::IsIgnoreNCC() {
  return m_pCmdClient->IsIgnoreNCC();
}

bool JXSClient::IsSetFrameBufferAllowed() {
  return m_pCmdClient->IsSetFrameBufferAllowed();
}

bool JXSClient::HasFbfBit4() {
  return m_pCmdClient->HasFbfBit4();
}

bool JXSClient::HasFbfBit5() {
  return m_pCmdClient->HasFbfBit5();
}

bool JXSClient::HasFbf2Bit3() {
  return m_pCmdClient->HasFbf2Bit3();
}

uint32_t JXSClient::GetCapturedFrameCount() {
  return m_pIBClient->GetCapturedFrameCount();
}

double JXSClient::GetSentBytes() {
  return m_pIBClient->GetSentBytes();
}

int JXSClient::GetNetworkQuality() {
  // With a pre-buffer set, the figure is given only if the receiver supports it; with a pre-buffer
  // of 0, that support is not asked about.
  if (m_nPreBufTime != 0 && !m_pCmdClient->SupportsNetworkQuality())
    return SetError(SDK_E_PREBUF_QUALITY);
  return SetError(m_pIBClient->GetNetworkQuality());
}

// ---- configuration of this build ---------------------------------------------------------------

void JXSClient::SetEncoderPlugins(const std::filesystem::path& picpack,
                                  const std::filesystem::path& avcpack) {
  // The paths are kept here as well as handed to the image connection, so both copies must change
  // together.
  picpack_path_ = picpack;
  avcpack_path_ = avcpack;
  m_pIBClient->SetEncoderPlugins(picpack, avcpack);
}

void JXSClient::SetMediaServerPlugin(const std::filesystem::path& webling) {
  // The lock keeps the stream from being replaced in the middle of an operation that holds it. It
  // waits for the lock but does not test the busy rule.
  ApiLock lock(*this);
  m_pVideoFileStream = std::make_unique<VideoFileStream>(webling);
  m_pVideoFileStream->SetLogger(Log());
}

void JXSClient::SetScreenEncoderSetup(const ScreenEncoderSetup& setup) {
  ApiLock lock(*this);
  // The old stream is stopped before its replacement is built, so the two never run side by side.
  m_pVideoScreenStream->Stop();
  m_pVideoScreenStream = std::make_unique<VideoScreenStream>(setup);
  m_pVideoScreenStream->SetLogger(Log());
}

void JXSClient::SetCaptureFactory(CaptureFactory factory) {
  // No lock is taken here, so set the factory while no other thread is using the facade.
  capture_factory_ = std::move(factory);
}
