// A condition wait bounded by a Clock instead of the system's time, so tests can run its time-out
// in virtual time.
#pragma once

#include <algorithm>
#include <condition_variable>

#include "platform/core/clock.h"

namespace velmora::platform {

// Waits on `condition` (with `lock` held) until `done()` holds or `timeout` has passed on `clock`;
// true when done() held. A notify ends the wait at once; the clock is read again at least every
// `slice` of real time, since a virtual clock moves without notifying anyone.
template <class Lock, class Predicate>
bool WaitOnClock(Clock& clock, std::condition_variable_any& condition, Lock& lock,
                 Clock::Duration timeout, Clock::Duration slice, Predicate done) {
  const Clock::TimePoint deadline = clock.Now() + timeout;
  while (!done()) {
    const Clock::TimePoint now = clock.Now();
    if (now >= deadline)
      return false;
    condition.wait_for(lock, std::min<Clock::Duration>(slice, deadline - now));
  }
  return true;
}

}  // namespace velmora::platform
