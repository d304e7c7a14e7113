// What the SDK facade plays media files through: the local HTTP server (or its transcoding
// variant), shared by every VideoFileStream of the process through a reference count.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"
#include "JXSClientSDK/JXSClientMedia/WBLStream.h"
#include "JXSClientSDK/JXSClientMedia/WBLTStream.h"

class VideoFileStream : public QZErrorHandler {
 public:
  VideoFileStream();
  // Uses the Webling plug-in at that absolute path (tests).
  explicit VideoFileStream(const std::filesystem::path& webling_path);
  ~VideoFileStream() override;

  // Starts the server on the port, or only counts one more user of the one already running.
  virtual int Initialize(uint16_t port, bool transcode);
  // Serves the file (UTF-8 path); url_path receives its path on the server.
  virtual int Start(const std::string& file_path, std::string& url_path);
  // Stops serving the started file; the path is only logged.
  virtual int Stop(const std::string& file_path);
  // Stops the server when no user is counted any more.
  virtual int Shutdown();
  // The receivers a session is logged in to are the only peers besides loopback that may fetch
  // media (dotted IPv4 text); each allowance is taken back once.
  virtual int AllowReceiver(const std::string& address);
  virtual int RevokeReceiver(const std::string& address);

  // The member streams log to the same logger.
  void SetLogger(Logger* logger) override;

  // Users of the shared server in this process.
  static int RefCount() { return m_nRefCount.load(); }

 private:
  bool m_bTranscode = false;
  WBLTStream m_WBLTStream;
  WBLStream m_WBLStream;
  bool m_bInitialized = false;
  uint16_t m_usPort = 0;
  bool m_bStarted = false;

  static std::atomic<int> m_nRefCount;
};
