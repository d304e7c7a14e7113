/*
 * Runs the library's HTTP server under fixed limits on workers, connections per address, requests
 * per connection and head size. The accept loop passes each connection to ConnectionPool::enqueue,
 * whose task leads to process_and_close_socket; that filters and counts the peer, lets
 * ServeRequests answer it, and closes the socket. Workers and StopAll share the set of open
 * sockets and the counts per address, both guarded by clients_mutex_. StopAll raises the stopping
 * flag before it touches the sockets, and Track relies on that order.
 */
#include "platform/webling/limited_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "platform/core/thread_name.h"
#include "platform/webling/connection_stream.h"

namespace velmora::platform::webling {
namespace {

// Set while the accept loop hands over a connection beyond the cap: it is answered 503 and closed.
thread_local bool t_refuse_connection = false;

constexpr char kBusyAnswer[] =
    "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr char kForbiddenAnswer[] =
    "HTTP/1.1 403 Forbidden\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr char kHeadTooLargeAnswer[] =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: "
    "0\r\n\r\n";

// Room for the library's longest request line and header lines.
constexpr size_t kMaxRequestHeadBytes = 16 * 1024;

// N - 1 leaves out the string's terminating zero. MSG_DONTWAIT matters because this can run on the
// accept thread, which must not wait for a slow peer; MSG_NOSIGNAL keeps a closed peer from
// raising SIGPIPE. The result is ignored since the connection ends anyway.
template <size_t N>
void SendShortAnswer(int socket, const char (&answer)[N]) {
  (void)::send(socket, answer, N - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The peer's address bytes (without the port), the key connections are counted under.
std::string PeerKey(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    return std::string(reinterpret_cast<const char*>(&v4.sin_addr), sizeof v4.sin_addr);
  }
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    return std::string(reinterpret_cast<const char*>(&v6.sin6_addr), sizeof v6.sin6_addr);
  }
  return {};
}

// Serves each accepted connection on one of max_connections workers; a connection that finds every
// worker busy is refused at once instead of waiting in an unbounded queue.
class ConnectionPool final : public httplib::TaskQueue {
 public:
  explicit ConnectionPool(size_t workers) {
    for (size_t i = 0; i < workers; ++i)
      threads_.emplace_back([this] {
        NameCurrentThread("vm-web");
        Work();
      });
  }
  ~ConnectionPool() override { shutdown(); }

  void enqueue(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      // Queued tasks count as well, since each will take a worker that is still waking up. With 8
      // workers, 6 busy and 1 queued, one more is accepted; the next finds 8 and is refused.
      if (!closing_ && busy_ + tasks_.size() < threads_.size()) {
        tasks_.push_back(std::move(task));
        ready_.notify_one();
        return;
      }
    }
    // The task runs right here on the calling thread, outside the lock, and sees the flag because
    // it is thread-local; workers serving other connections keep theirs false.
    t_refuse_connection = true;
    task();
    t_refuse_connection = false;
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      // The destructor calls this again after the library has, and then there is nothing left to
      // join.
      if (closing_ && threads_.empty())
        return;
      closing_ = true;
    }
    ready_.notify_all();
    for (auto& thread : threads_)
      thread.join();
    threads_.clear();
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
        // Checking the queue rather than closing_ means that tasks accepted before shutdown are
        // still run, so their sockets get closed.
        if (tasks_.empty())
          return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
        // Raised under the same lock as the pop, so enqueue never sees this connection missing
        // from both counts.
        ++busy_;
      }
      task();
      std::lock_guard lock(mutex_);
      --busy_;
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  size_t busy_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

LimitedServer::LimitedServer(const ServerLimits& limits) : limits_(limits) {
  // The library deletes the pool it gets from this factory. The worker count is captured by value.
  new_task_queue = [workers = limits_.max_connections] { return new ConnectionPool(workers); };
  // SO_REUSEADDR only: the library's default, SO_REUSEPORT, would let two listeners share the
  // port, so a port in use would not be reported.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  set_keep_alive_max_count(limits_.max_requests_per_connection);
  set_payload_max_length(64 * 1024);
}

LimitedServer::~LimitedServer() = default;

void LimitedServer::StopAll() {
  stopping_.store(true, std::memory_order_release);
  stop();
  std::lock_guard lock(clients_mutex_);
  // Shutting a socket down wakes a worker blocked on it; the worker still does the closing.
  for (int socket : clients_)
    ::shutdown(socket, SHUT_RDWR);
}

void LimitedServer::SetPeerFilter(std::function<bool(const sockaddr_storage&)> filter) {
  // Stored without a lock while workers read it, so it must be set before the server starts
  // listening.
  peer_filter_ = std::move(filter);
}

LimitedServer::Admission LimitedServer::Track(int socket, const std::string& address) {
  std::lock_guard lock(clients_mutex_);
  // Tested under the mutex: either this socket is inserted before StopAll walks the set and gets
  // shut down there, or StopAll has already raised the flag and it is seen here.
  if (stopping())
    return Admission::kStopping;
  size_t& count = connections_per_address_[address];
  if (count >= limits_.max_connections_per_address)
    return Admission::kAddressFull;
  ++count;
  clients_.insert(socket);
  return Admission::kAdmitted;
}

void LimitedServer::Untrack(int socket, const std::string& address) {
  std::lock_guard lock(clients_mutex_);
  clients_.erase(socket);
  const auto found = connections_per_address_.find(address);
  // Entries that fall to zero are erased, so the map holds no addresses of peers long gone.
  if (found != connections_per_address_.end() && --found->second == 0)
    connections_per_address_.erase(found);
}

bool LimitedServer::process_and_close_socket(socket_t sock) {
  bool served = false;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (t_refuse_connection) {
    SendShortAnswer(sock, kBusyAnswer);
  } else if (::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    // The peer is gone already.
  } else if (peer_filter_ && !peer_filter_(peer)) {
    SendShortAnswer(sock, kForbiddenAnswer);
  } else {
    const std::string address = PeerKey(peer);
    const Admission admission = Track(sock, address);
    if (admission == Admission::kAddressFull)
      SendShortAnswer(sock, kBusyAnswer);
    if (admission == Admission::kAdmitted) {
      served = ServeRequests(sock);
      // Must come before the close: afterwards the system may reuse the number for a new
      // connection, which StopAll or a late erase would then hit.
      Untrack(sock, address);
    }
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

bool LimitedServer::ServeRequests(int sock) {
  bool served = false;
  ConnectionStream stream(sock, limits_.read_timeout, limits_.write_timeout);
  // The stream lives across all requests of the connection, so bytes of a following request that
  // arrived early are not lost. With a limit of 100, the 100th request runs with left == 1, which
  // tells the library to close after it.
  for (size_t left = limits_.max_requests_per_connection; left > 0 && !stopping(); --left) {
    if (!stream.WaitForRequest(limits_.idle_timeout))
      break;
    const ConnectionStream::HeadResult head = stream.ReadRequestHead(kMaxRequestHeadBytes);
    if (head == ConnectionStream::HeadResult::kTooLarge)
      SendShortAnswer(sock, kHeadTooLargeAnswer);
    // An idle, closed or timed-out connection ends without an answer; served keeps the result of
    // the last request that was processed.
    if (head != ConnectionStream::HeadResult::kReady)
      break;
    bool connection_closed = false;
    served = process_request(stream, left == 1, connection_closed, nullptr);
    if (!served || connection_closed)
      break;
  }
  return served;
}

}  // namespace velmora::platform::webling
