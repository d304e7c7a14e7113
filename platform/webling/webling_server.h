// The process-wide media server behind the Webling entry points: one HTTP server at a time, run on
// the thread that calls Run, serving only the files in its registry.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/webling/file_registry.h"
#include "platform/webling/limited_server.h"
#include "platform/webling/peer_policy.h"

namespace velmora::platform::webling {

class WeblingServer {
 public:
  static WeblingServer& Instance();

  // Serves on the port until Shutdown; see WBLInit for the results.
  int Run(int port);
  // Writes the URL path, zero-terminated, into a buffer of `capacity` bytes.
  bool Register(const char* path, char* url_path, size_t capacity);
  bool DeregisterUrl(const char* url_path);
  bool DeregisterPath(const char* path);
  // Adds or removes one allowance for a receiver's IPv4 address (dotted text); see PeerPolicy.
  bool AllowPeer(const char* address);
  bool RevokePeer(const char* address);
  // Stops the running server and waits until Run has returned. False when none runs.
  bool Shutdown();

 private:
  WeblingServer() = default;
  void Serve(const httplib::Request& request, httplib::Response& response,
             const LimitedServer& server);

  std::mutex mutex_;
  std::condition_variable ended_;
  LimitedServer* server_ = nullptr;  // owned by the Run call that serves
  int port_ = 0;
  bool stopping_ = false;
  uint64_t runs_ = 0;  // counts finished runs, so waiters see their run end
  FileRegistry files_;
  // Outlives each run: logins do not follow the server's starts and stops.
  PeerPolicy peers_;
};

// Settings read from the environment when a server starts: VELMORA_WEBLING_BIND (listening
// address, default all interfaces, which the receiver needs), VELMORA_WEBLING_MAX_CONNECTIONS,
// VELMORA_WEBLING_MAX_PER_ADDRESS, VELMORA_WEBLING_TIMEOUT_MS (request, write and idle
// time-outs).
std::string BindAddressFromEnvironment();
ServerLimits LimitsFromEnvironment();

}  // namespace velmora::platform::webling
