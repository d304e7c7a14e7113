// An event a user-interface thread can wait on together with its messages (and a file descriptor).
#pragma once

#include "platform/core/clock.h"

namespace velmora::platform {

class WaitableEvent {
 public:
  // An auto-reset event is reset again by the wait that sees it set.
  explicit WaitableEvent(bool auto_reset = false, bool initially_set = false);
  ~WaitableEvent();
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // Returns true and, for an auto-reset event, resets it when the event is set.
  bool TryConsume();
  // Sleeps on `clock` until the event is set (true; an auto-reset event is reset) or `timeout`
  // passes (false). Pumps nothing: a worker's interruptible sleep. In virtual time with a
  // ManualClock, where the sleeper counts among ManualClock::Sleepers().
  bool WaitFor(Clock& clock, Clock::Duration timeout);
  // Readable while the event is set.
  int fd() const { return fd_; }

 private:
  int fd_;
  bool auto_reset_;
};

}  // namespace velmora::platform
