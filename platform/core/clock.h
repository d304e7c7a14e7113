// Time source for every wait and time-out in the program, so tests can run them in virtual time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace velmora::platform {

class Clock {
 public:
  using Duration = std::chrono::milliseconds;
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

  virtual ~Clock() = default;
  // Monotonic time.
  virtual TimePoint Now() const = 0;
  // Milliseconds since an arbitrary start, like a tick counter.
  uint64_t NowMs() const { return static_cast<uint64_t>(Now().time_since_epoch().count()); }
  virtual void SleepFor(Duration d) = 0;
  // Sleeps for `d` unless one of the descriptors becomes readable first (a worker's stop event,
  // a message queue's wake-up); true when a descriptor ended the sleep. Nothing is read from
  // them.
  virtual bool SleepUnlessWoken(Duration d, std::span<const int> wake_fds);
  bool SleepUnlessWoken(Duration d, int wake_fd) {
    return SleepUnlessWoken(d, std::span<const int>(&wake_fd, 1));
  }
};

// The monotonic system clock. Shared: it has no state.
class RealClock final : public Clock {
 public:
  static RealClock& Instance();
  TimePoint Now() const override;
  void SleepFor(Duration d) override;
  using Clock::SleepUnlessWoken;
  bool SleepUnlessWoken(Duration d, std::span<const int> wake_fds) override;
};

// Virtual time for tests. Time moves only through Advance(), or, with auto-advance on,
// through SleepFor() itself. Sleepers on other threads wake when Advance() reaches their deadline
// (or, in SleepUnlessWoken, when a descriptor becomes readable), not before: an idle sleeper
// does not wake while virtual time moves short of its deadline.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(bool auto_advance = false) : auto_advance_(auto_advance) {}
  TimePoint Now() const override;
  void SleepFor(Duration d) override;
  using Clock::SleepUnlessWoken;
  bool SleepUnlessWoken(Duration d, std::span<const int> wake_fds) override;
  void Advance(Duration d);
  void SetAutoAdvance(bool on);
  // Number of threads currently blocked in SleepFor or SleepUnlessWoken (lets a test wait until a
  // worker sleeps).
  int Sleepers() const;
  // Whether that thread is blocked in SleepFor or SleepUnlessWoken (lets a test move the time on
  // for one thread's sleeps only).
  bool IsSleeping(std::thread::id thread) const;
  // Number of sleeps begun so far: a sleeper that went back to sleep after a tick has begun one
  // more (lets a test wait until a periodic worker finished the period it was woken for).
  uint64_t SleepsBegun() const;

 private:
  // A SleepUnlessWoken sleeper: its own descriptor, written when its deadline is reached.
  struct Waker {
    TimePoint deadline;
    int fd;
  };
  void WakeDueLocked();

  mutable std::mutex mutex_;
  std::vector<Waker*> wakers_;
  std::condition_variable changed_;
  TimePoint now_{Duration(1'000'000)};
  bool auto_advance_;
  int sleepers_ = 0;
  std::vector<std::thread::id> sleeping_;
  uint64_t sleeps_begun_ = 0;
};

}  // namespace velmora::platform
