/*
 * Serves one media file at a time through the plug-in server in m_WBLStream or the transcoding one
 * in m_WBLTStream, as m_bTranscode selects. Initialize must succeed before Start registers a file
 * and hands back its URL path, and Stop deregisters it. All objects share m_nRefCount: Initialize
 * raises or resets it, Stop lowers it, and Shutdown reads it before stopping the plug-in server.
 */
#include "JXSClientSDK/JXSClientMedia/VideoFileStream.h"

std::atomic<int> VideoFileStream::m_nRefCount{0};

VideoFileStream::VideoFileStream() = default;

VideoFileStream::VideoFileStream(const std::filesystem::path& webling_path)
    : m_WBLStream(webling_path) {}

// During destruction the virtual call resolves to this class's own Shutdown, and both member
// streams still exist.
VideoFileStream::~VideoFileStream() {
  Shutdown();
}

int VideoFileStream::Initialize(uint16_t port, bool transcode) {
  QZ_LOG(Log(), LOG_DEBUG, "Initialize %hu %d %d %d", port, m_bInitialized, transcode,
         m_nRefCount.load());
  // An object already initialized without transcoding only counts another such call: 1 becomes 2,
  // while the port and m_bStarted stay as they are.
  if (m_bInitialized && !transcode) {
    if (!m_bTranscode && m_nRefCount > 0) {
      const int count = ++m_nRefCount;
      QZ_LOG(Log(), LOG_DEBUG, "vfs bypass init, ref count = %d", count);
      return SetError(0);
    }
  } else if (transcode) {
    if (!m_bTranscode && m_nRefCount > 0)
      return SetError(SDK_E_WBL_MULTIPLE);
  }

  // Must come before m_bTranscode changes, because Shutdown picks the server by the mode of the
  // previous run.
  Shutdown();
  m_bTranscode = transcode;
  m_usPort = port;
  const int result = transcode ? m_WBLTStream.Init(port) : m_WBLStream.Init(port);
  if (result != 0) {
    m_bInitialized = false;
    m_nRefCount = 0;
    QZ_LOG(Log(), LOG_DEBUG, "vfs init fail, ref count=0");
  } else {
    m_bInitialized = true;
    m_nRefCount = 1;
    QZ_LOG(Log(), LOG_DEBUG, "vfs init ok, ref count=1,usPort=%d", port);
  }
  m_bStarted = false;
  if (result != 0)
    return transcode ? PassError(m_WBLTStream) : PassError(m_WBLStream);
  return SetError(0);
}

int VideoFileStream::Start(const std::string& file_path, std::string& url_path) {
  QZ_LOG(Log(), LOG_DEBUG, "Start in %s", file_path.c_str());
  if (!m_bInitialized)
    return SetError(SDK_E_WBL_NOT_RUNNING);
  // A file is already being served: url_path is left unwritten, so the caller must keep the path
  // from the first Start.
  if (m_bStarted)
    return SetError(0);
  const int result = m_bTranscode ? m_WBLTStream.Register(file_path, url_path)
                                  : m_WBLStream.Register(file_path, url_path);
  QZ_LOG(Log(), LOG_DEBUG, "Start out %s", url_path.c_str());
  if (result != 0) {
    m_bStarted = false;
    return SetError(SDK_E_WBL_REGISTER, "bTranscode=" + std::to_string(m_bTranscode ? 1 : 0) +
                                            ",wbl(t) err=" + std::to_string(result));
  }
  m_bStarted = true;
  return SetError(0);
}

int VideoFileStream::Stop(const std::string& file_path) {
  QZ_LOG(Log(), LOG_DEBUG, "Stop %s", file_path.c_str());
  if (!m_bInitialized)
    return SetError(SDK_E_WBL_NOT_RUNNING);
  if (!m_bStarted)
    return SetError(0);
  const int result = m_bTranscode ? m_WBLTStream.Deregister() : m_WBLStream.Deregister();
  // Lowered even when deregistering failed. Initialize (1), Start, Stop (0) lets the next Shutdown
  // stop the server; m_bStarted keeps a repeated Stop from lowering it again.
  const int count = --m_nRefCount;
  m_bStarted = false;
  QZ_LOG(Log(), LOG_DEBUG, "vfs stop, ref count = %d", count);
  if (result != 0)
    return m_bTranscode ? PassError(m_WBLTStream) : PassError(m_WBLStream);
  return SetError(0);
}

int VideoFileStream::Shutdown() {
  QZ_LOG(Log(), LOG_DEBUG, "Shutdown %d %d", m_bInitialized, m_nRefCount.load());
  if (!m_bInitialized)
    return SetError(0);
  m_bInitialized = false;
  if (!m_bTranscode && m_nRefCount < 1) {
    if (m_WBLStream.Shutdown() != 0)
      return PassError(m_WBLStream);
    return SetError(0);
  }
  m_WBLTStream.Shutdown();
  return PassError(m_WBLTStream);
}

int VideoFileStream::AllowReceiver(const std::string& address) {
  QZ_LOG(Log(), LOG_DEBUG, "AllowReceiver %s", address.c_str());
  return m_WBLStream.AllowPeer(address) != 0 ? PassError(m_WBLStream) : SetError(0);
}

int VideoFileStream::RevokeReceiver(const std::string& address) {
  QZ_LOG(Log(), LOG_DEBUG, "RevokeReceiver %s", address.c_str());
  return m_WBLStream.RevokePeer(address) != 0 ? PassError(m_WBLStream) : SetError(0);
}

// WBLStream copies its logger into the server thread's state in Init, so a logger set later does
// not reach a thread already running.
void VideoFileStream::SetLogger(Logger* logger) {
  QZErrorHandler::SetLogger(logger);
  m_WBLTStream.SetLogger(logger);
  m_WBLStream.SetLogger(logger);
}
