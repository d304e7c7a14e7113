// Moves a manual clock forward from a helper thread, so a wait measured on that clock runs out
// whenever it began.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/core/clock.h"

namespace velmora::testing {

// Pushes a manual clock forward in steps, after `first` returns, until the object goes: a wait
// measured on that clock then runs out whenever it began.
class ClockPusher {
 public:
  ClockPusher(platform::ManualClock& clock, std::chrono::milliseconds step,
              std::function<void()> first = {});
  ~ClockPusher();
  ClockPusher(const ClockPusher&) = delete;
  ClockPusher& operator=(const ClockPusher&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace velmora::testing
