// The main window's worker threads (reconnection, search): each owned by the window, told to
// stop through its flag, waiting only in waits that end on it, and joined outside any lock
// before the objects it uses go. Nothing is killed or detached.
//
// Threads: every method runs on the window's thread; a worker's last steps may start or look up
// workers.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/owned_thread.h"
#include "platform/ui/waitable_event.h"

namespace velmora::app {

// The name of the reconnect worker among the window's workers.
inline constexpr const char* kReconnectWorker = "reconnect";

class OwnedWorkers {
 public:
  using Body = platform::OwnedThread::Body;
  explicit OwnedWorkers(platform::Clock& clock) : clock_(clock) {}
  ~OwnedWorkers() { StopAll(); }
  OwnedWorkers(const OwnedWorkers&) = delete;
  OwnedWorkers& operator=(const OwnedWorkers&) = delete;

  // Starts a worker on a thread named "vm-" and its name; a finished worker of the same name is
  // joined first. False when one of that name still runs, or once StopAllWithin has run.
  bool Start(const std::string& name, Body body);
  bool IsRunning(const std::string& name);
  // Raises the stop flag of the running worker of that name, without waiting for it; false when
  // none runs.
  bool RequestStop(const std::string& name);
  // Raises every stop flag, then joins every worker. A worker still running after `warn_after`
  // is reported through `on_late` and still joined: it must not outlive what it uses.
  void StopAll(platform::Clock::Duration warn_after = platform::OwnedThread::kWarnAfter,
               const platform::LateThreadReport& on_late = {});
  // The exit's stop: raises every stop flag and waits at most `bound` on the workers' clock for
  // them to end while the calling thread's windows keep running; those that ended are joined.
  // Returns the names of those still running: they stay owned (what they use must stay until
  // StopAll or the destructor joins them). No worker starts any more.
  std::vector<std::string> StopAllWithin(platform::Clock::Duration bound);

 private:
  struct Worker {
    std::string name;
    std::unique_ptr<platform::OwnedThread> thread;
    // Set by the body's wrapper when the body has returned (the thread ends right after).
    std::shared_ptr<platform::WaitableEvent> ended;
  };
  Worker* Find(const std::string& name);  // lock held

  platform::Clock& clock_;
  std::mutex mutex_;
  std::vector<Worker> workers_;
  bool closed_ = false;
};

}  // namespace velmora::app
