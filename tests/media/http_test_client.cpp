/*
 * Speaks HTTP/1.1 over plain blocking sockets to a server on the loopback address. A request goes
 * out through a fresh connection, the answer is collected until the peer closes, a wait times out
 * or reading fails, and the raw text is then split into status, headers and body. Failure to
 * connect gives a default response with status 0.
 */
#include "tests/media/http_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

namespace velmora::testing {
namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The body is whatever follows the blank line, as received: neither Content-Length nor a chunked
// encoding is applied. Text without an HTTP/1.x start or a complete header block yields status 0.
RawHttpResponse Parse(const std::string& raw) {
  RawHttpResponse response;
  const size_t header_end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.", 0) != 0 || header_end == std::string::npos)
    return response;
  // "HTTP/1.1 " takes nine characters, so the three status digits start at index 9.
  response.status = std::stoi(raw.substr(9, 3));
  size_t line_start = raw.find("\r\n") + 2;
  while (line_start < header_end) {
    const size_t line_end = raw.find("\r\n", line_start);
    const std::string line = raw.substr(line_start, line_end - line_start);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t value_start = colon + 1;
      while (value_start < line.size() && line[value_start] == ' ')
        ++value_start;
      // Names are lowered to match the lookup in Header(); a repeated header keeps its last value.
      response.headers[Lower(line.substr(0, colon))] = line.substr(value_start);
    }
    line_start = line_end + 2;
  }
  response.body = raw.substr(header_end + 4);
  return response;
}

}  // namespace

// The caller owns the returned descriptor and must close it.
int ConnectLoopback(uint16_t port, const char* source) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (source) {
    // The port stays 0, so the system picks one and only the source address is fixed.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, source, &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return -1;
    }
  }
  const sockaddr_in address = LoopbackAddress(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

RawHttpResponse SendRawRequest(uint16_t port, const std::string& request, const char* source) {
  const int fd = ConnectLoopback(port, source);
  if (fd < 0)
    return {};
  size_t sent = 0;
  while (sent < request.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A send may also take just part of the text, hence the loop.
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    // Reading still follows, since a server may answer before it has taken the whole request.
    if (n <= 0)
      break;
    sent += static_cast<size_t>(n);
  }
  std::string raw;
  char buffer[65536];
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    // The ten seconds apply to each wait for data, not to the whole answer.
    if (::poll(&entry, 1, 10'000) <= 0)
      break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
      break;
    raw.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return Parse(raw);
}

// Each line in extra_headers must bring its own CRLF, because the text added after it is the blank
// line that ends the headers.
RawHttpResponse SendRequest(uint16_t port, const std::string& method, const std::string& target,
                            const std::string& extra_headers, const char* source) {
  return SendRawRequest(port,
                        method + " " + target +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                            extra_headers + "\r\n",
                        source);
}

uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 asks the system for a free port, which getsockname then reads back. It is released on
  // return, so another process could take it.
  sockaddr_in address = LoopbackAddress(0);
  ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

LoopbackListener::LoopbackListener(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = LoopbackAddress(port);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 4) != 0) {
    ::close(fd_);
    // ok() and the destructor both rely on -1 meaning that no socket is held.
    fd_ = -1;
  }
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace velmora::testing
