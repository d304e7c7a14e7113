#include "platform/core/clock.h"

#include <thread>

namespace velmora::platform {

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
