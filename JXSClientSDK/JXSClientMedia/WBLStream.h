// The local HTTP server plug-in Webling, bound at run time: runs its server loop on a thread of
// its own, checks that the server answers on the port, and registers the file being played.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <boost/thread/thread.hpp>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"
#include "platform/core/shared_library.h"
#include "platform/webling/webling_api.h"

class WBLStream : public QZErrorHandler {
 public:
  // Binds the Webling plug-in installed next to the program.
  WBLStream();
  // Binds the plug-in at that absolute path (tests load their own builds).
  explicit WBLStream(const std::filesystem::path& plugin_path);
  ~WBLStream() override;

  // Starts the server on the port and waits until it accepts connections on 127.0.0.1.
  int Init(uint16_t port);
  // Serves the file (UTF-8 path); url_path receives the path it is served under.
  int Register(const std::string& file_path, std::string& url_path);
  // Stops serving the file registered last.
  int Deregister();
  // Stops the server; its thread has ended when this returns success.
  int Shutdown();
  // Adds or takes back one allowance for a receiver (dotted IPv4 text) to fetch media; the
  // server serves no other address but loopback.
  int AllowPeer(const std::string& address);
  int RevokePeer(const std::string& address);

 private:
  struct ServerThreadState;

  void BindEntries(const std::filesystem::path& plugin_path);
  bool HasEntries();
  // All entries were found (they are kept only then).
  bool IsBound() const;
  static void HttpServerThread(std::shared_ptr<ServerThreadState> state);
  // Joins a server thread that has ended; one whose server still runs (for another user of it) is
  // left to run.
  void ReleaseServerThread();

  std::shared_ptr<velmora::platform::SharedLibrary> m_hModule;
  int m_nPort = 0;
  std::unique_ptr<boost::thread> m_pHttpServerThread;
  std::string m_strUrlPath;
  WBLInitFn* m_pfnInit = nullptr;
  WBLRegisterWFn* m_pfnRegisterW = nullptr;
  WBLDeregisterWFn* m_pfnDeregisterW = nullptr;
  WBLDeregisterByURLFn* m_pfnDeregisterByURL = nullptr;
  WBLShutdownFn* m_pfnShutdown = nullptr;
  WBLAllowPeerFn* m_pfnAllowPeer = nullptr;
  WBLRevokePeerFn* m_pfnRevokePeer = nullptr;
  std::shared_ptr<ServerThreadState> m_pThreadState;
};
