// SIGTERM, SIGINT and SIGHUP heard by the program instead of ending it on the spot, so that it
// runs its own exit (settings put back, the receiver logged out).
//
// Threads: TerminationSignals blocks the three signals in the thread that makes it, and every
// thread started later inherits that; make it on the main thread before any other thread starts.
// The signals then wait in a signalfd, which a TerminationSignalWatch reads on a thread of its
// own. Children started through SpawnProcess begin with no signal blocked.
#pragma once

#include <signal.h>

#include <functional>
#include <thread>

namespace velmora::platform {

class TerminationSignals {
 public:
  TerminationSignals();
  // Unblocks the signals in this thread: one that came and was not taken ends the process then,
  // as it would have without this object.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // The signalfd; -1 when none could be made (the signals are then left as they were).
  int fd() const { return fd_; }

 private:
  sigset_t previous_mask_;
  int fd_ = -1;
};

// Calls `on_signal` with the number of each signal that comes, on the watch's own thread; the
// callback hands the signal on (posts it) and returns. The thread is stopped and joined when the
// watch goes. One watch at a time per TerminationSignals.
class TerminationSignalWatch {
 public:
  TerminationSignalWatch(const TerminationSignals& signals, std::function<void(int)> on_signal);
  ~TerminationSignalWatch();
  TerminationSignalWatch(const TerminationSignalWatch&) = delete;
  TerminationSignalWatch& operator=(const TerminationSignalWatch&) = delete;

 private:
  void Run();

  const int signal_fd_;
  int stop_fd_ = -1;
  std::function<void(int)> on_signal_;
  std::thread thread_;
};

}  // namespace velmora::platform
