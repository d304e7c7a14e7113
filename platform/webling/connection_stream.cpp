/*
 * Carries the bytes of one connection between its socket and the HTTP library, with a poll before
 * each receive or send so that a silent peer costs a bounded wait. Received bytes collect in one
 * buffer; ReadRequestHead fills it until a full head is there, and read then hands out that head
 * and whatever follows. The order per request is WaitForRequest, ReadRequestHead, then the
 * library's reads and writes. ReadRequestHead sets the deadline that reads share, and the first
 * write clears it.
 */
#include "platform/webling/connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/webling/request_head.h"

namespace velmora::platform::webling {
namespace {

constexpr size_t kReceiveChunk = 4096;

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

std::chrono::milliseconds ConnectionStream::ReadWait() const {
  if (!request_deadline_)
    return read_timeout_;
  // Rounding up keeps a remainder such as 0.4 ms from becoming a zero wait. Once the deadline has
  // passed the difference is negative and is clamped to 0, so poll only checks for bytes that are
  // already there.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*request_deadline_ -
                                                                 std::chrono::steady_clock::now());
  return std::clamp(left, std::chrono::milliseconds(0), read_timeout_);
}

ssize_t ConnectionStream::Fill() {
  // Consumed bytes are dropped only here, before more are appended, so read can just advance an
  // index and the buffer does not grow with the length of the connection.
  if (buffered_begin_ > 0) {
    buffer_.erase(0, buffered_begin_);
    buffered_begin_ = 0;
  }
  if (!PollFor(POLLIN, ReadWait()))
    return -1;
  char chunk[kReceiveChunk];
  ssize_t received;
  do {
    received = ::recv(socket_, chunk, sizeof chunk, 0);
  } while (received < 0 && errno == EINTR);
  if (received > 0)
    buffer_.append(chunk, static_cast<size_t>(received));
  return received;
}

bool ConnectionStream::WaitForRequest(std::chrono::milliseconds idle_timeout) const {
  return HasBuffered() || PollFor(POLLIN, idle_timeout);
}

ConnectionStream::HeadResult ConnectionStream::ReadRequestHead(size_t max_head_bytes) {
  request_deadline_ = std::chrono::steady_clock::now() + read_timeout_;
  for (;;) {
    // The view is built anew on each pass because Fill may move or reallocate the buffer under it.
    const std::string_view buffered = std::string_view(buffer_).substr(buffered_begin_);
    const size_t end = RequestHeadEnd(buffered);
    if (end != std::string_view::npos && end <= max_head_bytes) {
      // Only the head is replaced, and its length may change; body bytes or a following request
      // received along with it stay behind it in the buffer.
      buffer_.replace(buffered_begin_, end, HideRangeHeader(buffered.substr(0, end)));
      return HeadResult::kReady;
    }
    // This also catches a complete head that is too long: with a limit of 16384 and an end at
    // 16500, at least 16500 bytes are buffered.
    if (buffered.size() >= max_head_bytes)
      return HeadResult::kTooLarge;
    const ssize_t received = Fill();
    if (received == 0)
      return HeadResult::kClosed;
    if (received < 0)
      return HeadResult::kTimedOut;
  }
}

bool ConnectionStream::is_readable() const {
  return HasBuffered() || PollFor(POLLIN, ReadWait());
}

bool ConnectionStream::is_writable() const {
  return PollFor(POLLOUT, write_timeout_);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (size == 0)
    return 0;
  // The socket is touched only when the buffer is empty, so buffered bytes are returned without
  // waiting. The result may be short: with 10 bytes buffered and 4096 asked for, 10 are returned.
  if (!HasBuffered()) {
    const ssize_t received = Fill();
    if (received <= 0)
      return received;
  }
  const size_t count = std::min(size, buffer_.size() - buffered_begin_);
  std::memcpy(ptr, buffer_.data() + buffered_begin_, count);
  buffered_begin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  // The answer has begun: the next request gets a deadline of its own.
  request_deadline_.reset();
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
  // When the socket has no peer address, ip and port keep the caller's values.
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
