/*
 * Keeps the event's whole state in the counter of a non-blocking eventfd: non-zero means set, so a
 * poll loop can wait for it beside other descriptors. Set makes the counter non-zero, and reading
 * it back to zero serves both Reset and the consuming of an auto-reset event.
 */
#include "platform/ui/waitable_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace velmora::platform {

WaitableEvent::WaitableEvent(bool auto_reset, bool initially_set)
    : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), auto_reset_(auto_reset) {
  if (initially_set)
    Set();
}

WaitableEvent::~WaitableEvent() {
  if (fd_ >= 0)
    close(fd_);
}

void WaitableEvent::Set() {
  if (IsSet())
    return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
}

void WaitableEvent::Reset() {
  uint64_t value;
  [[maybe_unused]] ssize_t n = read(fd_, &value, sizeof value);
}

bool WaitableEvent::IsSet() const {
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

bool WaitableEvent::TryConsume() {
  if (!auto_reset_)
    return IsSet();
  uint64_t value;
  // The read takes the whole counter, so when several threads try at once one gets the eight bytes
  // and the others get false.
  return read(fd_, &value, sizeof value) == sizeof value;
}

bool WaitableEvent::WaitFor(Clock& clock, Clock::Duration timeout) {
  const Clock::TimePoint deadline = clock.Now() + timeout;
  for (;;) {
    if (TryConsume())
      return true;
    const Clock::TimePoint now = clock.Now();
    if (now >= deadline)
      return false;
    // Another waiter may consume an auto-reset event first: then this one sleeps on.
    clock.SleepUnlessWoken(deadline - now, fd_);
  }
}

}  // namespace velmora::platform
