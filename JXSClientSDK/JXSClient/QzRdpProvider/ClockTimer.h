// A periodic timer on a Clock: calls its tick on a thread of its own every period until stopped.
// With a manual clock the ticks come as the test advances time.
#pragma once

#include <atomic>
#include <functional>

#include <boost/thread/thread.hpp>

#include "platform/core/clock.h"

class ClockTimer {
 public:
  ClockTimer(velmora::platform::Clock& clock, velmora::platform::Clock::Duration period,
             std::function<void()> tick);
  // Stops the timer; must not run on the tick's thread nor while holding a lock the tick takes.
  ~ClockTimer();
  ClockTimer(const ClockTimer&) = delete;
  ClockTimer& operator=(const ClockTimer&) = delete;

 private:
  void Run();

  velmora::platform::Clock& clock_;
  const velmora::platform::Clock::Duration period_;
  const std::function<void()> tick_;
  std::atomic<bool> stopping_{false};
  boost::thread thread_;
};
