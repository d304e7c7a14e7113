/*
 * Runs the Webling server through function pointers that are bound all together or not at all.
 * Init starts a thread that stays inside WBLInit while the server runs, then probes the port from
 * the calling thread. Both sides share a ServerThreadState, whose shared ownership lets the thread
 * outlive the stream. Register keeps the URL path that Deregister later hands back to the plug-in,
 * and Shutdown asks the server to stop and collects the thread once it has ended.
 */
#include "JXSClientSDK/JXSClientMedia/WBLStream.h"

#include <condition_variable>
#include <map>
#include <mutex>

#include "JXSClientSDK/JXSClientMedia/LocalPortProbe.h"
#include "platform/core/thread_name.h"

namespace {

// Ten probes of up to 1000 ms each, after the 100 ms bind moment, let Init block for roughly 10
// seconds before it gives up.
constexpr int kProbeCount = 10;
constexpr std::chrono::milliseconds kProbeTimeout{1000};
// WBLInit returns at once when it cannot bind the port; a server thread still running after this
// moment has bound it, so a stranger already listening there is not taken for our server.
constexpr std::chrono::milliseconds kBindMoment{100};
constexpr std::chrono::seconds kShutdownJoinLimit{5};

// Webling stays loaded for the life of the process once bound: a server thread of a stream that is
// gone may still run inside it.
std::shared_ptr<velmora::platform::SharedLibrary> LoadPlugin(const std::filesystem::path& path) {
  static std::mutex mutex;
  // Allocated and never deleted, so no static destructor unloads the plug-in at process exit while
  // a detached thread is still inside it.
  static auto* const loaded =
      new std::map<std::filesystem::path, std::shared_ptr<velmora::platform::SharedLibrary>>;
  std::lock_guard lock(mutex);
  auto& slot = (*loaded)[path];
  // Streams with the same path share one loaded library; a path whose load failed earlier is tried
  // again.
  if (!slot || !slot->IsLoaded())
    slot = std::make_shared<velmora::platform::SharedLibrary>(path);
  return slot;
}

}  // namespace

// What the server thread shares with its stream, which may be destroyed before the thread ends.
struct WBLStream::ServerThreadState {
  // Keeps the plug-in's code loaded for as long as the thread may be running it.
  std::shared_ptr<velmora::platform::SharedLibrary> module;
  WBLInitFn* init = nullptr;
  int port = 0;
  // Guards ended and logger. The module, init and port fields are set before the thread starts and
  // only read afterwards, so they need no lock.
  std::mutex mutex;
  std::condition_variable ended_changed;
  bool ended = false;
  Logger* logger = nullptr;  // cleared when the stream goes

  bool HasEnded() {
    std::lock_guard lock(mutex);
    return ended;
  }
  // Returns true at once if the thread has already ended and false on time-out. The predicate also
  // absorbs spurious wake-ups.
  bool WaitEnded(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return ended_changed.wait_for(lock, timeout, [this] { return ended; });
  }
};

WBLStream::WBLStream() : WBLStream(velmora::platform::PluginPath("Webling")) {}

WBLStream::WBLStream(const std::filesystem::path& plugin_path) {
  BindEntries(plugin_path);
}

WBLStream::~WBLStream() {
  ReleaseServerThread();
}

void WBLStream::BindEntries(const std::filesystem::path& plugin_path) {
  m_hModule = LoadPlugin(plugin_path);
  if (!m_hModule->IsLoaded()) {
    QZ_LOG(Log(), LOG_FATAL, "can not load Webling.dll! GetLastError() = %d", 0);
    QZ_LOG(Log(), LOG_DEBUG, "%s", m_hModule->error().c_str());
    // The entry pointers are still null here, so IsBound stays false and each public operation
    // returns SDK_E_WBL_LOAD.
    m_hModule.reset();
    SetError(SDK_E_WBL_LOAD);
    return;
  }
  m_pfnInit = m_hModule->Symbol<WBLInitFn>("WBLInit");
  m_pfnRegisterW = m_hModule->Symbol<WBLRegisterWFn>("WBLRegisterW");
  m_pfnDeregisterW = m_hModule->Symbol<WBLDeregisterWFn>("WBLDeregisterW");
  m_pfnDeregisterByURL = m_hModule->Symbol<WBLDeregisterByURLFn>("WBLDeregisterByURL");
  m_pfnShutdown = m_hModule->Symbol<WBLShutdownFn>("WBLShutdown");
  m_pfnAllowPeer = m_hModule->Symbol<WBLAllowPeerFn>("WBLAllowPeer");
  m_pfnRevokePeer = m_hModule->Symbol<WBLRevokePeerFn>("WBLRevokePeer");
  if (HasEntries()) {
    SetError(0);
    return;
  }
  QZ_LOG(Log(), LOG_FATAL, "can not locate WBL functions! GetLastError()=%d", 0);
  // One missing entry discards them all. That is why IsBound can test m_pfnInit alone and the
  // other calls need no null checks of their own.
  m_pfnInit = nullptr;
  m_pfnRegisterW = nullptr;
  m_pfnDeregisterW = nullptr;
  m_pfnDeregisterByURL = nullptr;
  m_pfnShutdown = nullptr;
  m_pfnAllowPeer = nullptr;
  m_pfnRevokePeer = nullptr;
  SetError(SDK_E_WBL_LOAD);
}

bool WBLStream::HasEntries() {
  QZ_LOG(Log(), LOG_DEBUG, "WBL module handle = %p", static_cast<void*>(m_hModule.get()));
  QZ_LOG(Log(), LOG_DEBUG, "WBL API: Init = %p", reinterpret_cast<void*>(m_pfnInit));
  QZ_LOG(Log(), LOG_DEBUG, "WBL API: RegisterW = %p", reinterpret_cast<void*>(m_pfnRegisterW));
  QZ_LOG(Log(), LOG_DEBUG, "WBL API: DeregisterW = %p", reinterpret_cast<void*>(m_pfnDeregisterW));
  QZ_LOG(Log(), LOG_DEBUG, "WBL API: DeregisterByURL = %p",
         reinterpret_cast<void*>(m_pfnDeregisterByURL));
  QZ_LOG(Log(), LOG_DEBUG, "WBL API: Shutdown = %p", reinterpret_cast<void*>(m_pfnShutdown));
  QZ_LOG(Log(), LOG_DEBUG, "WBL API: AllowPeer = %p", reinterpret_cast<void*>(m_pfnAllowPeer));
  QZ_LOG(Log(), LOG_DEBUG, "WBL API: RevokePeer = %p", reinterpret_cast<void*>(m_pfnRevokePeer));
  return m_hModule && m_pfnInit && m_pfnRegisterW && m_pfnDeregisterW && m_pfnDeregisterByURL &&
         m_pfnShutdown && m_pfnAllowPeer && m_pfnRevokePeer;
}

bool WBLStream::IsBound() const {
  return m_pfnInit != nullptr;
}

// Takes the state by value and touches no member of the stream, which may be destroyed while
// WBLInit is still running.
void WBLStream::HttpServerThread(std::shared_ptr<ServerThreadState> state) {
  velmora::platform::NameCurrentThread("vm-http");
  {
    std::lock_guard lock(state->mutex);
    QZ_LOG(state->logger, LOG_DEBUG, "HttpServerThread begin");
  }
  // Called without the lock because it lasts as long as the server; holding the mutex would block
  // HasEnded, WaitEnded and ReleaseServerThread for all that time.
  const int result = state->init(state->port);
  // Held through the logging, so ReleaseServerThread cannot clear the logger between its reading
  // and its use.
  std::lock_guard lock(state->mutex);
  QZ_LOG(state->logger, LOG_DEBUG, "HttpServerThread end");
  if (result < 0)
    QZ_LOG(state->logger, LOG_ERROR, "WBLInit(%d) = %d", state->port, result);
  state->ended = true;
  state->ended_changed.notify_all();
}

// Clears the logger and reads ended under one lock. An ended thread has only its last few steps
// left, so the join is short; a running one is detached, since joining it would block until the
// server stops.
void WBLStream::ReleaseServerThread() {
  bool ended = true;
  if (m_pThreadState) {
    std::lock_guard lock(m_pThreadState->mutex);
    m_pThreadState->logger = nullptr;
    ended = m_pThreadState->ended;
  }
  if (m_pHttpServerThread && m_pHttpServerThread->joinable()) {
    if (ended)
      m_pHttpServerThread->join();
    else
      m_pHttpServerThread->detach();
  }
  m_pHttpServerThread.reset();
  m_pThreadState.reset();
}

int WBLStream::Init(uint16_t port) {
  if (!IsBound())
    return SetError(SDK_E_WBL_LOAD);
  m_nPort = port;
  ReleaseServerThread();

  auto state = std::make_shared<ServerThreadState>();
  state->module = m_hModule;
  state->init = m_pfnInit;
  state->port = port;
  state->logger = Log();
  try {
    // The lambda copies the shared pointer, which gives the thread its own share of the state.
    m_pHttpServerThread = std::make_unique<boost::thread>([state] { HttpServerThread(state); });
  } catch (const boost::thread_resource_error&) {
    return SetError(SDK_E_CREATE_OBJECT, "m_pHttpServerThread");
  }
  // Stored only once the thread exists, so a failed creation leaves both the thread and its state
  // null.
  m_pThreadState = state;

  const std::string port_text = std::to_string(port);
  if (state->WaitEnded(kBindMoment))
    return SetError(SDK_E_WBL_INIT, port_text);
  for (int probe = 0; probe < kProbeCount; ++probe) {
    if (state->HasEnded())
      return SetError(SDK_E_WBL_INIT, port_text);
    // An accepted connection alone proves only that something listens on the port. The thread is
    // checked again afterwards, because one that has ended means the answer came from another
    // server.
    if (ProbeLocalPort(port, kProbeTimeout, velmora::platform::RealClock::Instance()) &&
        !state->HasEnded()) {
      return SetError(0);
    }
  }
  return SetError(SDK_E_WBL_INIT, port_text);
}

int WBLStream::Register(const std::string& file_path, std::string& url_path) {
  if (!IsBound())
    return SetError(SDK_E_WBL_LOAD);
  char buffer[kWeblingUrlBufferSize] = {};
  if (!m_pfnRegisterW(file_path.c_str(), buffer))
    return SetError(SDK_E_WBL_REGISTER, file_path);
  // Ends the text inside the buffer even if the plug-in filled it to the last byte. url_path is
  // written only after a successful registration.
  buffer[sizeof buffer - 1] = '\0';
  m_strUrlPath = buffer;
  url_path = m_strUrlPath;
  return SetError(0);
}

int WBLStream::Deregister() {
  if (!IsBound())
    return SetError(SDK_E_WBL_LOAD);
  const std::string url_path = std::move(m_strUrlPath);
  // A moved-from string has an unspecified value, so it is cleared explicitly. The path is
  // forgotten even when the plug-in refuses to deregister it.
  m_strUrlPath.clear();
  if (!m_pfnDeregisterByURL(url_path.c_str()))
    return SetError(SDK_E_WBL_DEREGISTER, url_path);
  return SetError(0);
}

// Waits up to 5 seconds for this stream's own thread. If it has not ended by then, the thread and
// its state are kept for the next Init or the destructor to release.
int WBLStream::Shutdown() {
  if (!IsBound())
    return SetError(SDK_E_WBL_LOAD);
  if (!m_pfnShutdown())
    return SetError(SDK_E_WBL_SHUTDOWN);
  // The server has stopped, so its thread is leaving WBLInit.
  if (m_pThreadState && m_pThreadState->WaitEnded(kShutdownJoinLimit))
    ReleaseServerThread();
  return SetError(0);
}

int WBLStream::AllowPeer(const std::string& address) {
  if (!IsBound())
    return SetError(SDK_E_WBL_LOAD);
  // A refusal by the plug-in is only logged and the call still returns 0; an error comes back only
  // when the plug-in is not bound.
  if (!m_pfnAllowPeer(address.c_str()))
    QZ_LOG(Log(), LOG_ERROR, "WBLAllowPeer(%s) failed", address.c_str());
  return SetError(0);
}

int WBLStream::RevokePeer(const std::string& address) {
  if (!IsBound())
    return SetError(SDK_E_WBL_LOAD);
  if (!m_pfnRevokePeer(address.c_str()))
    QZ_LOG(Log(), LOG_NOTICE, "WBLRevokePeer(%s): it was not allowed", address.c_str());
  return SetError(0);
}
