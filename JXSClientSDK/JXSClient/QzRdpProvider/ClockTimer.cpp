/*
 * Runs a callback on its own thread after each clock period; destruction raises a flag and waits
 * for that thread.
 */
#include "JXSClientSDK/JXSClient/QzRdpProvider/ClockTimer.h"

#include "platform/core/thread_name.h"

ClockTimer::ClockTimer(velmora::platform::Clock& clock, velmora::platform::Clock::Duration period,
                       std::function<void()> tick)
    : clock_(clock), period_(period), tick_(std::move(tick)), thread_([this] { Run(); }) {}

ClockTimer::~ClockTimer() {
  stopping_ = true;
  thread_.join();
}

void ClockTimer::Run() {
  velmora::platform::NameCurrentThread("vm-rdp-timer");
  while (!stopping_) {
    clock_.SleepFor(period_);
    // The flag may have changed during the sleep.
    if (stopping_)
      break;
    tick_();
  }
}
