/*
 * Wraps an eventfd whose non-zero count means stop: Raise adds one, so polls on it keep waking
 * until Clear reads the count back to zero.
 */
#include "tools/test-receiver/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace velmora::test_receiver {

StopSignal::StopSignal() : event_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
  if (event_fd_ >= 0)
    close(event_fd_);
}

void StopSignal::Raise() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(event_fd_, &one, sizeof one);
}

void StopSignal::Clear() {
  uint64_t count = 0;
  // The descriptor is non-blocking, so this returns at once when nothing was raised.
  [[maybe_unused]] const ssize_t got = read(event_fd_, &count, sizeof count);
}

int StopSignal::WaitReadable(int fd) const {
  if (event_fd_ < 0)
    return -EBADF;
  pollfd fds[2] = {{fd, POLLIN, 0}, {event_fd_, POLLIN, 0}};
  for (;;) {
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return -errno;
    // Checked before the socket, so a stop wins when both are ready.
    if (fds[1].revents != 0)
      return 0;
    if (fds[0].revents & POLLNVAL)
      return -EBADF;
    return 1;
  }
}

}  // namespace velmora::test_receiver
