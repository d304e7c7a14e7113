#include "JXSClientSDK/JXSClientMedia/LocalPortProbe.h"

#include <algorithm>

#include "platform/net/ipv4.h"
#include "platform/net/socket.h"

namespace {

constexpr std::chrono::milliseconds kRetryInterval{30};

}  // namespace

bool ConnectsToLocalPort(uint16_t port, std::chrono::milliseconds timeout) {
  namespace net = velmora::platform;
  net::Socket socket(net::OpenTcpSocket());
  if (!socket.valid() || net::SetNonBlocking(socket.fd(), true) != 0)
    return false;
  if (net::StartConnect(socket.fd(), net::MakeIpv4(127, 0, 0, 1), port) != 0)
    return false;
  // Writable only means that the attempt has ended; the socket's error tells whether it connected.
  return net::WaitWritable(socket.fd(), static_cast<int>(timeout.count())) == 1 &&
         net::ConnectError(socket.fd()) == 0;
}

bool ProbeLocalPort(uint16_t port, std::chrono::milliseconds timeout,
                    velmora::platform::Clock& clock) {
  const auto deadline = clock.Now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now());
    // At least 1 ms, so a zero timeout still gets one attempt.
    if (ConnectsToLocalPort(port, std::max(left, std::chrono::milliseconds(1))))
      return true;
    // With a deadline at 100 ms, a failure at 70 is retried and one at 80 gives up.
    if (clock.Now() + kRetryInterval > deadline)
      return false;
    clock.SleepFor(kRetryInterval);
  }
}
