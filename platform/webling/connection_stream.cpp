#include "platform/webling/connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace velmora::platform::webling {
namespace {

void AddressText(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int socket, std::chrono::milliseconds read_timeout,
                                   std::chrono::milliseconds write_timeout)
    : socket_(socket), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

bool ConnectionStream::PollFor(short events, std::chrono::milliseconds timeout) const {
  pollfd entry{socket_, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    // A hang-up or error also counts: the following read or write reports it.
    return ready > 0;
  }
}

bool ConnectionStream::WaitForRequest(std::chrono::milliseconds idle_timeout) const {
  return buffered_begin_ < buffered_end_ || PollFor(POLLIN, idle_timeout);
}

bool ConnectionStream::is_readable() const {
  return WaitForRequest(read_timeout_);
}

bool ConnectionStream::is_writable() const {
  return PollFor(POLLOUT, write_timeout_);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (size == 0)
    return 0;
  if (buffered_begin_ == buffered_end_) {
    if (!PollFor(POLLIN, read_timeout_))
      return -1;
    ssize_t received;
    do {
      received = ::recv(socket_, buffer_, sizeof buffer_, 0);
    } while (received < 0 && errno == EINTR);
    if (received <= 0)
      return received;
    buffered_begin_ = 0;
    buffered_end_ = static_cast<size_t>(received);
  }
  const size_t count = std::min(size, buffered_end_ - buffered_begin_);
  std::memcpy(ptr, buffer_ + buffered_begin_, count);
  buffered_begin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  if (!PollFor(POLLOUT, write_timeout_))
    return -1;
  ssize_t sent;
  do {
    sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    AddressText(address, ip, port);
}

}  // namespace velmora::platform::webling
