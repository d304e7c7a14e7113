// A cpp-httplib server with a cap on the connections it serves at once, time-outs on every wait,
// and a stop that also ends the connections in progress, so the server thread ends promptly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>

#include <httplib.h>

namespace velmora::platform::webling {

struct ServerLimits {
  size_t max_connections = 16;
  std::chrono::milliseconds read_timeout{10'000};   // for the bytes of one request
  std::chrono::milliseconds write_timeout{30'000};  // for the peer to take more bytes
  std::chrono::milliseconds idle_timeout{5'000};    // between requests on a kept-alive connection
  size_t max_requests_per_connection = 100;
};

class LimitedServer final : public httplib::Server {
 public:
  explicit LimitedServer(const ServerLimits& limits);
  ~LimitedServer() override;

  // Stops accepting and wakes every connection in progress. Safe to call from any thread while
  // listen_after_bind() runs.
  void StopAll();
  bool stopping() const { return stopping_.load(std::memory_order_acquire); }

 private:
  // Called by the accept loop (through the connection pool) for each accepted connection.
  bool process_and_close_socket(socket_t sock) override;
  bool Track(int socket);
  void Untrack(int socket);

  ServerLimits limits_;
  std::atomic<bool> stopping_{false};
  std::mutex clients_mutex_;
  std::set<int> clients_;
};

}  // namespace velmora::platform::webling
