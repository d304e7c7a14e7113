#include "JXSClientSDK/JXSClientMedia/LocalPortProbe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr std::chrono::milliseconds kRetryInterval{30};

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ConnectsToLocalPort(uint16_t port, std::chrono::milliseconds timeout) {
  Socket socket;
  if (socket.fd() < 0)
    return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return true;
  if (errno != EINPROGRESS)
    return false;
  pollfd entry{socket.fd(), POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0)
    return false;
  // A refused connect also reports the socket as writable; the outcome is in SO_ERROR.
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool ProbeLocalPort(uint16_t port, std::chrono::milliseconds timeout,
                    velmora::platform::Clock& clock) {
  const auto deadline = clock.Now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now());
    if (ConnectsToLocalPort(port, std::max(left, std::chrono::milliseconds(1))))
      return true;
    if (clock.Now() + kRetryInterval > deadline)
      return false;
    clock.SleepFor(kRetryInterval);
  }
}
