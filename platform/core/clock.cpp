/*
 * Implements sleeping on real and on virtual time, where a readable descriptor can cut a sleep
 * short. The real clock hands the remaining time to poll. The manual clock keeps its time, its
 * sleepers and their wake-up descriptors under one mutex. Advance and SetAutoAdvance change that
 * state, then wake SleepFor through the condition variable and SleepUnlessWoken through each
 * sleeper's eventfd.
 */
#include "platform/core/clock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace velmora::platform {
namespace {

// How often the fallback sleep looks at its descriptors, for a clock that cannot be woken.
constexpr Clock::Duration kFallbackPoll{2};

// Waits at most `timeout` (negative: without limit) for one of `fds` to become readable, or, with
// `extra` >= 0, for that one too; a signal may end the wait early. True when one of `fds` is.
bool WaitReadable(std::span<const int> fds, int extra, Clock::Duration timeout) {
  std::vector<pollfd> polled;
  for (int fd : fds)
    polled.push_back({fd, POLLIN, 0});
  if (extra >= 0)
    polled.push_back({extra, POLLIN, 0});
  // The hour cap keeps the count within poll's int. A two-hour wait returns false after 3,600,000
  // ms, so callers must check their deadline and loop.
  const int ms = timeout.count() < 0
                     ? -1
                     : static_cast<int>(std::min<Clock::Duration::rep>(timeout.count(), 3'600'000));
  if (poll(polled.data(), polled.size(), ms) <= 0)
    return false;
  // Only the caller's descriptors are looked at; `extra` sits behind them and ends the wait with
  // false. Any event counts, so a hang-up or error on a descriptor also reads as a wake-up.
  for (size_t i = 0; i < fds.size(); ++i) {
    if (polled[i].revents != 0)
      return true;
  }
  return false;
}

}  // namespace

bool Clock::SleepUnlessWoken(Duration d, std::span<const int> wake_fds) {
  const TimePoint deadline = Now() + d;
  for (;;) {
    // Checked before the deadline, so a descriptor that is already readable wins even when `d` is
    // zero.
    if (WaitReadable(wake_fds, -1, Duration{0}))
      return true;
    const TimePoint now = Now();
    if (now >= deadline)
      return false;
    SleepFor(std::min<Duration>(deadline - now, kFallbackPoll));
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

bool RealClock::SleepUnlessWoken(Duration d, std::span<const int> wake_fds) {
  const TimePoint deadline = Now() + d;
  for (;;) {
    // Once the deadline has passed the difference is negative, which would mean waiting without
    // limit, so it is raised to zero.
    if (WaitReadable(wake_fds, -1, std::max(deadline - Now(), Duration{0})))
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
  // The deadline is fixed under the same lock that counts the sleeper, so a test that sees the
  // count rise can call Advance without the sleep starting from the later time.
  const TimePoint deadline = now_ + d;
  ++sleepers_;
  sleeping_.push_back(std::this_thread::get_id());
  ++sleeps_begun_;
  changed_.notify_all();
  // Turning auto-advance on releases the sleeper too, without adding `d` to the time.
  changed_.wait(lock, [&] { return now_ >= deadline || auto_advance_; });
  sleeping_.erase(std::find(sleeping_.begin(), sleeping_.end(), std::this_thread::get_id()));
  --sleepers_;
}

bool ManualClock::SleepUnlessWoken(Duration d, std::span<const int> wake_fds) {
  if (WaitReadable(wake_fds, -1, Duration{0}))
    return true;
  std::unique_lock lock(mutex_);
  if (auto_advance_) {
    if (d.count() > 0)
      now_ += d;
    WakeDueLocked();
    changed_.notify_all();
    return false;
  }
  // The waker lives on this stack frame while wakers_ holds its address, so it has to be removed
  // before the function returns.
  Waker waker{now_ + d, eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  wakers_.push_back(&waker);
  ++sleepers_;
  sleeping_.push_back(std::this_thread::get_id());
  ++sleeps_begun_;
  changed_.notify_all();
  bool woken = false;
  while (now_ < waker.deadline && !auto_advance_) {
    // Advance needs the mutex while this thread polls. A write that lands between the unlock and
    // the poll is not lost: the eventfd stays readable.
    lock.unlock();
    // Without a descriptor of its own (none to spare) the sleeper looks at the time now and then.
    woken = WaitReadable(wake_fds, waker.fd, waker.fd >= 0 ? Duration{-1} : kFallbackPoll);
    // Resets the eventfd; otherwise a wake-up that did not end the loop would make every later
    // poll return at once. Being non-blocking, the read also returns when nothing was written.
    uint64_t drained;
    if (waker.fd >= 0) [[maybe_unused]]
      ssize_t n = read(waker.fd, &drained, sizeof drained);
    lock.lock();
    if (woken)
      break;
  }
  std::erase(wakers_, &waker);
  sleeping_.erase(std::find(sleeping_.begin(), sleeping_.end(), std::this_thread::get_id()));
  --sleepers_;
  lock.unlock();
  // Closed only after the waker left the list, so WakeDueLocked cannot write to a closed or reused
  // descriptor number.
  if (waker.fd >= 0)
    close(waker.fd);
  return woken;
}

void ManualClock::WakeDueLocked() {
  const uint64_t one = 1;
  for (Waker* w : wakers_) {
    if (w->fd >= 0 && (now_ >= w->deadline || auto_advance_)) [[maybe_unused]]
      ssize_t n = write(w->fd, &one, sizeof one);
  }
}

void ManualClock::Advance(Duration d) {
  std::lock_guard lock(mutex_);
  now_ += d;
  WakeDueLocked();
  changed_.notify_all();
}

void ManualClock::SetAutoAdvance(bool on) {
  std::lock_guard lock(mutex_);
  auto_advance_ = on;
  WakeDueLocked();
  changed_.notify_all();
}

int ManualClock::Sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

bool ManualClock::IsSleeping(std::thread::id thread) const {
  std::lock_guard lock(mutex_);
  return std::find(sleeping_.begin(), sleeping_.end(), thread) != sleeping_.end();
}

uint64_t ManualClock::SleepsBegun() const {
  std::lock_guard lock(mutex_);
  return sleeps_begun_;
}

}  // namespace velmora::platform
