/*
 * Wraps IPv4 socket calls so that failures come back as negated errno values, with Socket as the
 * owner of a descriptor. Addresses stay in network byte order throughout, while ports are in host
 * order for callers and swapped at the system calls. Waits for one descriptor go through
 * PollSockets, and ListenTcp and AcceptConnection are built from the smaller calls. Polling and
 * the stream transfers restart after a signal; the datagram calls do not.
 */
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {
namespace {

sockaddr_in MakeAddress(Ipv4Net address, uint16_t port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = address;
  in.sin_port = htons(port);
  return in;
}

int Status(int result) {
  return result < 0 ? -errno : result;
}

int WaitFor(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  return PollSockets({&entry, 1}, timeout_ms);
}

int NameOf(int fd, bool peer, Ipv4Net* address, uint16_t* port) {
  sockaddr_in in{};
  socklen_t size = sizeof in;
  const int result = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&in), &size)
                          : getsockname(fd, reinterpret_cast<sockaddr*>(&in), &size);
  if (result != 0)
    return -errno;
  if (in.sin_family != AF_INET)
    return -EAFNOSUPPORT;
  if (address)
    *address = in.sin_addr.s_addr;
  if (port)
    *port = ntohs(in.sin_port);
  return 0;
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other)
    Reset(other.Release());
  return *this;
}

int Socket::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// The new descriptor must differ from the one held, which is closed first.
void Socket::Reset(int fd) {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = fd;
}

int OpenTcpSocket() {
  return Status(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
}

int OpenUdpSocket() {
  return Status(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
}

int SetNonBlocking(int fd, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0)
    return -errno;
  // F_SETFL replaces the whole set of status flags, so the others are read first and written back.
  return Status(fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)));
}

int SetIntOption(int fd, int level, int name, int value) {
  return Status(setsockopt(fd, level, name, &value, sizeof value));
}

int SetTimeoutOption(int fd, int name, int milliseconds) {
  timeval tv{};
  tv.tv_sec = milliseconds / 1000;
  // The rest below a second goes into microseconds: 1500 ms becomes 1 s and 500000 µs.
  tv.tv_usec = (milliseconds % 1000) * 1000;
  return Status(setsockopt(fd, SOL_SOCKET, name, &tv, sizeof tv));
}

int StartConnect(int fd, Ipv4Net address, uint16_t port) {
  const sockaddr_in to = MakeAddress(address, port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
    return 0;
  // On a non-blocking socket the connection may still be under way, so 0 means started, not
  // connected. Once the socket is writable, ConnectError tells the outcome.
  return errno == EINPROGRESS ? 0 : -errno;
}

int ConnectError(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  // Reading SO_ERROR also clears it, so a second call does not report the same failure again.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
    return -errno;
  return -error;
}

int WaitReadable(int fd, int timeout_ms) {
  return WaitFor(fd, POLLIN, timeout_ms);
}

int WaitWritable(int fd, int timeout_ms) {
  return WaitFor(fd, POLLOUT, timeout_ms);
}

int PollSockets(std::span<pollfd> entries, int timeout_ms) {
  for (;;) {
    const int result = poll(entries.data(), entries.size(), timeout_ms);
    if (result >= 0)
      return result;
    // An interrupted wait starts over with the full timeout, so signals can stretch it beyond
    // timeout_ms.
    if (errno != EINTR)
      return -errno;
  }
}

long SendBytes(int fd, const void* data, size_t length, int flags) {
  for (;;) {
    // MSG_NOSIGNAL makes a closed connection return -EPIPE instead of raising SIGPIPE. Fewer bytes
    // than asked may be taken, and the caller has to send the rest.
    const ssize_t sent = send(fd, data, length, flags | MSG_NOSIGNAL);
    if (sent >= 0)
      return sent;
    if (errno != EINTR)
      return -errno;
  }
}

long RecvBytes(int fd, void* buffer, size_t length, int flags) {
  for (;;) {
    // On a TCP socket, 0 for a non-zero length means the peer has finished sending.
    const ssize_t got = recv(fd, buffer, length, flags);
    if (got >= 0)
      return got;
    if (errno != EINTR)
      return -errno;
  }
}

int ShutdownBoth(int fd) {
  return Status(shutdown(fd, SHUT_RDWR));
}

int LocalAddress(int fd, Ipv4Net* address, uint16_t* port) {
  return NameOf(fd, false, address, port);
}

int PeerAddress(int fd, Ipv4Net* address, uint16_t* port) {
  return NameOf(fd, true, address, port);
}

int BindIpv4(int fd, Ipv4Net address, uint16_t port) {
  const sockaddr_in at = MakeAddress(address, port);
  return Status(bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at));
}

int StartListening(int fd, int backlog) {
  return Status(listen(fd, backlog));
}

int ListenTcp(Ipv4Net address, uint16_t port, int backlog) {
  Socket sock(OpenTcpSocket());
  if (!sock.valid())
    return sock.Release();
  // Must come before the bind to have an effect on it; it lets a restarted listener take its port
  // while old connections are still in TIME_WAIT.
  int result = SetIntOption(sock.fd(), SOL_SOCKET, SO_REUSEADDR, 1);
  if (result == 0)
    result = BindIpv4(sock.fd(), address, port);
  if (result == 0)
    result = StartListening(sock.fd(), backlog);
  // Release hands the descriptor to the caller, who must close it.
  return result < 0 ? result : sock.Release();
}

int AcceptConnection(int listen_fd, int timeout_ms, Ipv4Net* peer, uint16_t* peer_port) {
  const int ready = WaitReadable(listen_fd, timeout_ms);
  if (ready <= 0)
    return ready;
  sockaddr_in from{};
  socklen_t size = sizeof from;
  const int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
  // A connection can vanish between the poll and the accept; that gives 0, the same as a timeout.
  if (fd < 0)
    return (errno == EAGAIN || errno == ECONNABORTED) ? 0 : -errno;
  if (peer)
    *peer = from.sin_addr.s_addr;
  if (peer_port)
    *peer_port = ntohs(from.sin_port);
  return fd;
}

long SendDatagram(int fd, const void* data, size_t length, Ipv4Net address, uint16_t port) {
  const sockaddr_in to = MakeAddress(address, port);
  const ssize_t sent =
      sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return sent < 0 ? -errno : sent;
}

long RecvDatagram(int fd, void* buffer, size_t length, Ipv4Net* source, uint16_t* source_port) {
  sockaddr_in from{};
  socklen_t size = sizeof from;
  // MSG_TRUNC returns the datagram's full length even when the buffer is smaller: 2000 bytes read
  // into 1500 return 2000, so the caller must compare the result with length. With MSG_DONTWAIT an
  // empty queue gives -EAGAIN even on a blocking socket.
  const ssize_t got = recvfrom(fd, buffer, length, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&from), &size);
  if (got < 0)
    return -errno;
  if (source)
    *source = from.sin_addr.s_addr;
  if (source_port)
    *source_port = ntohs(from.sin_port);
  return got;
}

}  // namespace velmora::platform
