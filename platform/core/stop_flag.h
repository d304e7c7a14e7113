// A stop request for a worker thread, and sleeps on a Clock that end early once it is raised, so
// a worker can be stopped and joined in the middle of a long pause.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/core/clock.h"

namespace velmora::platform {

class StopFlag {
 public:
  // How late a raised flag may be noticed: sleeps are taken in slices of this length.
  static constexpr Clock::Duration kSlice{20};

  void Raise() { raised_.store(true, std::memory_order_release); }
  bool IsRaised() const { return raised_.load(std::memory_order_acquire); }

  // Sleeps `d` on the clock; false when the flag is raised before or during the sleep.
  bool SleepFor(Clock& clock, Clock::Duration d) const {
    const Clock::TimePoint deadline = clock.Now() + d;
    while (!IsRaised()) {
      const Clock::Duration left = deadline - clock.Now();
      if (left <= Clock::Duration::zero())
        return true;
      clock.SleepFor(std::min(left, kSlice));
    }
    return false;
  }

 private:
  std::atomic<bool> raised_{false};
};

}  // namespace velmora::platform
