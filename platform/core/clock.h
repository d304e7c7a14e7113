// Time source for every wait and time-out in the program, so tests can run them in virtual time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
  // Sleeps for `d` unless the descriptor `wake_fd` becomes readable first (a worker's stop
  // event); true when the descriptor ended the sleep. Nothing is read from it.
  virtual bool SleepUnlessWoken(Duration d, int wake_fd);
};

// The monotonic system clock. Shared: it has no state.
class RealClock final : public Clock {
 public:
  static RealClock& Instance();
  TimePoint Now() const override;
  void SleepFor(Duration d) override;
  bool SleepUnlessWoken(Duration d, int wake_fd) override;
};

// Virtual time for tests. Time moves only through Advance(), or, with auto-advance on,
// through SleepFor() itself. Sleepers on other threads wake when Advance() reaches their deadline
// (or, sleeping with a wake descriptor, within a few real milliseconds of it becoming readable).
class ManualClock final : public Clock {
 public:
  explicit ManualClock(bool auto_advance = false) : auto_advance_(auto_advance) {}
  TimePoint Now() const override;
  void SleepFor(Duration d) override;
  bool SleepUnlessWoken(Duration d, int wake_fd) override;
  void Advance(Duration d);
  void SetAutoAdvance(bool on);
  // Number of threads currently blocked in SleepFor (lets a test wait until a worker sleeps).
  int Sleepers() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TimePoint now_{Duration(1'000'000)};
  bool auto_advance_;
  int sleepers_ = 0;
};

}  // namespace velmora::platform
