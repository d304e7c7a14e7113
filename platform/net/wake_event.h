// A descriptor a thread sleeps on beside its socket, so that another thread can wake it at once
// (to end a connection, say) instead of the sleeper looking at a flag every few milliseconds.
#pragma once

namespace velmora::platform {

class WakeEvent {
 public:
  // What WaitReadable returns when the event woke it.
  static constexpr int kWoken = 2;

  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // False when the system had no descriptor to spare: waits then only end on their socket or
  // their time-out, so a waiter must keep its time-out short.
  bool valid() const { return fd_ >= 0; }
  // Wakes the waiter, now or at its next wait, until Clear.
  void Signal();
  void Clear();
  // Waits until `fd` is readable or has failed (1), the event is signalled (kWoken, ahead of the
  // socket), or timeout_ms passed (0; -1 waits without limit). A negated errno on failure.
  int WaitReadable(int fd, int timeout_ms) const;

 private:
  int fd_ = -1;
};

}  // namespace velmora::platform
