/*
 * Runs one HTTP server at a time on the caller's thread and answers media requests from the file
 * registry. Run binds the port under mutex_, publishes server_ and port_, then releases the lock
 * for the blocking listen loop; when that loop ends it clears this state and raises runs_, which
 * wakes the threads waiting on ended_. Shutdown and a second Run for the same port recognise the
 * end of their run by the change in runs_. Requests pass the pre-routing handler into Serve, which
 * finds the file, settles the range and streams chunks with pread.
 */
#include "platform/webling/webling_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "platform/webling/byte_range.h"
#include "platform/webling/request_head.h"

namespace velmora::platform::webling {
namespace {

constexpr size_t kChunkSize = 64 * 1024;

long EnvironmentNumber(const char* name, long low, long high, long fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text)
    return fallback;
  char* end = nullptr;
  // The end pointer exposes trailing text, so "30s" gives the fallback, and an overflowing number
  // comes back from strtol as LONG_MAX or LONG_MIN and fails the range test.
  const long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value >= low && value <= high) ? value : fallback;
}

bool IsServedMethod(const std::string& method) {
  return method == "GET" || method == "HEAD";
}

// Dotted IPv4 text to an address in network byte order.
std::optional<uint32_t> ParseIpv4Text(const char* text) {
  in_addr address{};
  if (!text || ::inet_pton(AF_INET, text, &address) != 1)
    return std::nullopt;
  return address.s_addr;
}

}  // namespace

std::string BindAddressFromEnvironment() {
  const char* address = std::getenv("VELMORA_WEBLING_BIND");
  return (address && *address) ? address : "0.0.0.0";
}

ServerLimits LimitsFromEnvironment() {
  ServerLimits limits;
  limits.max_connections = static_cast<size_t>(EnvironmentNumber(
      "VELMORA_WEBLING_MAX_CONNECTIONS", 1, 256, static_cast<long>(limits.max_connections)));
  limits.max_connections_per_address =
      static_cast<size_t>(EnvironmentNumber("VELMORA_WEBLING_MAX_PER_ADDRESS", 1, 256,
                                            static_cast<long>(limits.max_connections_per_address)));
  // The fallback 0 lies below the accepted minimum of 10, so it can only mean unset or invalid,
  // and the three separate defaults stay in place.
  const long timeout_ms = EnvironmentNumber("VELMORA_WEBLING_TIMEOUT_MS", 10, 600'000, 0);
  if (timeout_ms > 0) {
    limits.read_timeout = limits.write_timeout = limits.idle_timeout =
        std::chrono::milliseconds(timeout_ms);
  }
  return limits;
}

WeblingServer& WeblingServer::Instance() {
  // Never destroyed: a server loop may still run on a caller's thread while the process ends.
  static WeblingServer* const instance = new WeblingServer;
  return *instance;
}

int WeblingServer::Run(int port) {
  if (port < 1 || port > 65535)
    return -EINVAL;
  std::unique_lock lock(mutex_);
  if (server_) {
    if (port != port_)
      return -EBUSY;
    // The waiter compares run counts instead of testing server_, because a new run may already
    // have set server_ again by the time this thread wakes.
    const uint64_t run = runs_;
    ended_.wait(lock, [&] { return runs_ != run; });
    return 0;
  }

  auto server = std::make_unique<LimitedServer>(LimitsFromEnvironment());
  LimitedServer* raw = server.get();
  // Every request is answered here, before the library's pattern routing: only GET and HEAD of a
  // registered URL path are served.
  server->set_pre_routing_handler(
      [this, raw](const httplib::Request& request, httplib::Response& response) {
        if (!IsServedMethod(request.method)) {
          response.status = 405;
          response.set_header("Allow", "GET, HEAD");
        } else {
          Serve(request, response, *raw);
        }
        return httplib::Server::HandlerResponse::Handled;
      });
  server->SetPeerFilter([this](const sockaddr_storage& peer) { return peers_.Admits(peer); });
  // Binding happens under the lock and before server_ is set, so a failed bind leaves no state to
  // undo.
  if (!server->bind_to_port(BindAddressFromEnvironment(), port))
    return -EADDRINUSE;
  server_ = raw;
  port_ = port;
  // The listen loop blocks for the whole run, and Shutdown needs this mutex to reach server_.
  lock.unlock();

  server->listen_after_bind();

  lock.lock();
  // server_ is cleared while the LimitedServer still exists, so no other thread can pick up a
  // dangling pointer once the unique_ptr frees it on return.
  server_ = nullptr;
  stopping_ = false;
  ++runs_;
  // Registrations end with the run; files must be registered again for the next one.
  files_.Clear();
  ended_.notify_all();
  lock.unlock();
  return 0;
}

bool WeblingServer::Shutdown() {
  std::unique_lock lock(mutex_);
  if (!server_)
    return false;
  const uint64_t run = runs_;
  // Only the first caller stops the server; later ones just wait for the same run to end.
  if (!stopping_) {
    stopping_ = true;
    // The library's stop acts only once the accept loop runs; Run has bound the port, so that loop
    // is about to start. The server cannot go away while this lock is held.
    while (runs_ == run && !server_->is_running()) {
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
    if (runs_ == run)
      server_->StopAll();
  }
  ended_.wait(lock, [&] { return runs_ != run; });
  return true;
}

bool WeblingServer::Register(const char* path, char* url_path, size_t capacity) {
  if (!path || !url_path || capacity == 0)
    return false;
  const std::string url = files_.Add(path);
  // The capacity must also hold the terminating zero, so 512 bytes take a URL of at most 511
  // characters. A longer one is unregistered again, since the caller never learns it.
  if (url.empty() || url.size() >= capacity) {
    files_.RemoveByUrl(url);
    return false;
  }
  std::memcpy(url_path, url.c_str(), url.size() + 1);
  return true;
}

bool WeblingServer::AllowPeer(const char* address) {
  const auto parsed = ParseIpv4Text(address);
  if (!parsed)
    return false;
  peers_.Allow(*parsed);
  return true;
}

bool WeblingServer::RevokePeer(const char* address) {
  const auto parsed = ParseIpv4Text(address);
  return parsed && peers_.Revoke(*parsed);
}

bool WeblingServer::DeregisterUrl(const char* url_path) {
  return url_path && files_.RemoveByUrl(url_path);
}

bool WeblingServer::DeregisterPath(const char* path) {
  return path && files_.RemoveByPath(path);
}

void WeblingServer::Serve(const httplib::Request& request, httplib::Response& response,
                          const LimitedServer& server) {
  const auto file = files_.Find(request.path);
  if (!file) {
    response.status = 404;
    return;
  }
  struct stat info {};
  if (::fstat(file->fd, &info) != 0) {
    response.status = 500;
    return;
  }
  const auto size = static_cast<uint64_t>(info.st_size);
  const ByteRangeRequest range = ParseByteRange(request.get_header_value(kClientRangeHeader), size);
  // The range is answered here; left in the request, the library would apply it a second time
  // (or answer several ranges, which this server does not offer).
  const_cast<httplib::Request&>(request).ranges.clear();
  response.set_header("Accept-Ranges", "bytes");

  if (range.kind == ByteRangeRequest::Kind::kUnsatisfiable) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  uint64_t first = 0;
  uint64_t count = size;
  response.status = 200;
  if (range.kind == ByteRangeRequest::Kind::kPart) {
    first = range.first;
    // Both ends are inclusive: first 100 and last 199 give 100 bytes.
    count = range.last - range.first + 1;
    response.status = 206;
    response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                             std::to_string(range.last) + "/" +
                                             std::to_string(size));
  }
  if (count == 0) {
    response.set_content("", file->content_type);
    return;
  }
  response.set_content_provider(
      count, file->content_type,
      [file, first, &server](size_t offset, size_t length, httplib::DataSink& sink) {
        if (server.stopping())
          return false;
        auto chunk = std::make_unique<char[]>(kChunkSize);
        const size_t wanted = length < kChunkSize ? length : kChunkSize;
        ssize_t got;
        do {
          // The offset counts from the start of the part: with first 100, an offset of 65536 reads
          // at file position 65636. pread leaves the descriptor's own position alone, so requests
          // sharing it do not disturb one another.
          got = ::pread(file->fd, chunk.get(), wanted, static_cast<off_t>(first + offset));
        } while (got < 0 && errno == EINTR);
        // A file cut short since the answer's length was sent ends the connection.
        return got > 0 && sink.write(chunk.get(), static_cast<size_t>(got));
      });
}

}  // namespace velmora::platform::webling
