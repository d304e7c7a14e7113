// A cpp-httplib server with a cap on the connections it serves at once and on those of one peer
// address, a filter on peers, time-outs on every wait (one for each whole request), and a stop
// that also ends the connections in progress, so the server thread ends promptly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <sys/socket.h>

#include <httplib.h>

namespace velmora::platform::webling {

struct ServerLimits {
  size_t max_connections = 16;
  size_t max_connections_per_address = 8;
  std::chrono::milliseconds read_timeout{10'000};   // for one request, from its first byte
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
  // Connections from peers the filter refuses are answered 403 and closed. Set before listening.
  void SetPeerFilter(std::function<bool(const sockaddr_storage&)> filter);

 private:
  // Called by the accept loop (through the connection pool) for each accepted connection.
  bool process_and_close_socket(socket_t sock) override;
  enum class Admission { kAdmitted, kStopping, kAddressFull };
  Admission Track(int socket, const std::string& address);
  void Untrack(int socket, const std::string& address);
  // Serves the requests of an admitted connection; whether the last one was answered.
  bool ServeRequests(int socket);

  ServerLimits limits_;
  std::function<bool(const sockaddr_storage&)> peer_filter_;
  std::atomic<bool> stopping_{false};
  std::mutex clients_mutex_;
  std::set<int> clients_;
  std::map<std::string, size_t> connections_per_address_;
};

}  // namespace velmora::platform::webling
