// A stop request that socket-waiting threads sleep on beside their socket, so an idle receiver
// does not wake every few milliseconds to look at a flag.
#pragma once

namespace velmora::test_receiver {

class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Wakes every waiter, now and until Clear.
  void Raise();
  void Clear();
  // Sleeps until `fd` is readable (1) or the signal is raised (0); a negative errno on failure.
  int WaitReadable(int fd) const;

 private:
  int event_fd_ = -1;
};

}  // namespace velmora::test_receiver
