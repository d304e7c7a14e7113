/*
 * Lets one thread sleep in poll on a descriptor and an eventfd together, so that a write from
 * another thread ends the sleep, and the eventfd's counter stays non-zero until Clear reads it, so
 * a Signal sent before the wait still counts.
 */
#include "platform/net/wake_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/net/socket.h"

namespace velmora::platform {

WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent() {
  if (fd_ >= 0)
    close(fd_);
}

void WakeEvent::Signal() {
  if (fd_ < 0)
    return;
  const uint64_t one = 1;
  // A full counter already wakes every waiter; nothing else can fail here.
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

void WakeEvent::Clear() {
  if (fd_ < 0)
    return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = read(fd_, &count, sizeof count);
}

int WakeEvent::WaitReadable(int fd, int timeout_ms) const {
  if (fd < 0)
    return -EBADF;
  pollfd entries[2] = {{fd, POLLIN, 0}, {fd_, POLLIN, 0}};
  // Without an eventfd just the first entry is polled, and entries[1].revents keeps its initial 0.
  const int ready = PollSockets({entries, fd_ >= 0 ? 2u : 1u}, timeout_ms);
  if (ready <= 0)
    return ready;
  if (entries[1].revents != 0)
    return kWoken;
  return 1;
}

}  // namespace velmora::platform
