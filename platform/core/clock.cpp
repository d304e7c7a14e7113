#include "platform/core/clock.h"

#include <poll.h>

#include <algorithm>
#include <thread>

namespace velmora::platform {
namespace {

// How often a sleep in virtual time looks at its wake descriptor: nothing signals the clock's
// sleepers when a descriptor becomes readable.
constexpr Clock::Duration kVirtualWakePoll{2};

// Waits at most `timeout` for `fd` to become readable; a signal may end the wait early.
bool Readable(int fd, Clock::Duration timeout) {
  pollfd p{fd, POLLIN, 0};
  const auto ms = std::clamp<Clock::Duration::rep>(timeout.count(), 0, 3'600'000);
  return poll(&p, 1, static_cast<int>(ms)) == 1;
}

}  // namespace

bool Clock::SleepUnlessWoken(Duration d, int wake_fd) {
  const TimePoint deadline = Now() + d;
  for (;;) {
    if (Readable(wake_fd, Duration{0}))
      return true;
    const TimePoint now = Now();
    if (now >= deadline)
      return false;
    SleepFor(std::min<Duration>(deadline - now, kVirtualWakePoll));
  }
}

RealClock& RealClock::Instance() {
  static RealClock clock;
  return clock;
}

Clock::TimePoint RealClock::Now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

void RealClock::SleepFor(Duration d) {
  if (d.count() > 0)
    std::this_thread::sleep_for(d);
}

Clock::TimePoint ManualClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool RealClock::SleepUnlessWoken(Duration d, int wake_fd) {
  const TimePoint deadline = Now() + d;
  for (;;) {
    if (Readable(wake_fd, deadline - Now()))
      return true;
    // A signal or the hour cap ended the wait early: sleep the rest.
    if (Now() >= deadline)
      return false;
  }
}

void ManualClock::SleepFor(Duration d) {
  std::unique_lock lock(mutex_);
  if (auto_advance_) {
    if (d.count() > 0)
      now_ += d;
    changed_.notify_all();
    return;
  }
  const TimePoint deadline = now_ + d;
  ++sleepers_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return now_ >= deadline || auto_advance_; });
  --sleepers_;
}

bool ManualClock::SleepUnlessWoken(Duration d, int wake_fd) {
  std::unique_lock lock(mutex_);
  if (Readable(wake_fd, Duration{0}))
    return true;
  if (auto_advance_) {
    if (d.count() > 0)
      now_ += d;
    changed_.notify_all();
    return false;
  }
  const TimePoint deadline = now_ + d;
  ++sleepers_;
  changed_.notify_all();
  bool woken = false;
  while (now_ < deadline && !auto_advance_) {
    if (Readable(wake_fd, Duration{0})) {
      woken = true;
      break;
    }
    changed_.wait_for(lock, kVirtualWakePoll);
  }
  --sleepers_;
  return woken;
}

void ManualClock::Advance(Duration d) {
  std::lock_guard lock(mutex_);
  now_ += d;
  changed_.notify_all();
}

void ManualClock::SetAutoAdvance(bool on) {
  std::lock_guard lock(mutex_);
  auto_advance_ = on;
  changed_.notify_all();
}

int ManualClock::Sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

}  // namespace velmora::platform
