// A thin POSIX socket layer. Every call returns a result or a negated errno, never throws, and
// never raises SIGPIPE (every send carries MSG_NOSIGNAL). Waits use poll, so any descriptor number
// works.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/net/ipv4.h"

namespace velmora::platform {

// Owns one socket descriptor (-1 when none) and closes it when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { Reset(); }
  Socket(Socket&& other) noexcept : fd_(other.Release()) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// New close-on-exec sockets: the descriptor, or a negated errno.
int OpenTcpSocket();
int OpenUdpSocket();

int SetNonBlocking(int fd, bool on);
int SetIntOption(int fd, int level, int name, int value);
// SO_SNDTIMEO / SO_RCVTIMEO in milliseconds.
int SetTimeoutOption(int fd, int name, int milliseconds);

// Starts a connect. 0 when it completed or is in progress on a non-blocking socket.
int StartConnect(int fd, Ipv4Net address, uint16_t port);
// The outcome of a connect once the socket polled writable: 0, or the negated SO_ERROR. Linux
// reports a refused connect as writable, so writability alone proves nothing.
int ConnectError(int fd);

// poll() on one descriptor. 1 when ready, 0 on time-out, a negated errno on failure.
int WaitReadable(int fd, int timeout_ms);
int WaitWritable(int fd, int timeout_ms);
// poll() on many: the number of ready entries, 0 on time-out, a negated errno on failure.
int PollSockets(std::span<pollfd> entries, int timeout_ms);

// Bytes sent, or a negated errno. MSG_NOSIGNAL is always added.
long SendBytes(int fd, const void* data, size_t length, int flags);
// Bytes received, 0 when the peer closed, or a negated errno.
long RecvBytes(int fd, void* buffer, size_t length, int flags);
// Wakes any thread blocked reading or writing the socket (they see end of stream or an error).
int ShutdownBoth(int fd);

int LocalAddress(int fd, Ipv4Net* address, uint16_t* port);
int PeerAddress(int fd, Ipv4Net* address, uint16_t* port);

// Binds to address:port (port 0: the system picks one).
int BindIpv4(int fd, Ipv4Net address, uint16_t port);
// listen() on a bound socket: 0 or a negated errno.
int StartListening(int fd, int backlog);
// A listening TCP socket (SO_REUSEADDR) or a negated errno.
int ListenTcp(Ipv4Net address, uint16_t port, int backlog);
// Waits up to timeout_ms for a connection: the new descriptor, 0 on time-out, or a negated errno.
// (Descriptor 0 is stdin, never a fresh socket of ours.)
int AcceptConnection(int listen_fd, int timeout_ms, Ipv4Net* peer, uint16_t* peer_port);

long SendDatagram(int fd, const void* data, size_t length, Ipv4Net address, uint16_t port);
// Receives one datagram without waiting. Returns its FULL length (which may exceed the buffer
// when it was truncated), or a negated errno (-EAGAIN when none is queued).
long RecvDatagram(int fd, void* buffer, size_t length, Ipv4Net* source, uint16_t* source_port);

}  // namespace velmora::platform
