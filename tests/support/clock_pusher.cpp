/*
 * A helper thread runs `first` once, then advances the clock by `step` about every 20 ms of real
 * time.
 */
#include "tests/support/clock_pusher.h"

namespace velmora::testing {

ClockPusher::ClockPusher(platform::ManualClock& clock, std::chrono::milliseconds step,
                         std::function<void()> first)
    : thread_([this, &clock, step, first = std::move(first)] {
        if (first)
          first();
        while (!done_) {
          clock.Advance(step);
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }) {}

ClockPusher::~ClockPusher() {
  // Must come before the join, which would otherwise never return.
  done_ = true;
  thread_.join();
}

}  // namespace velmora::testing
