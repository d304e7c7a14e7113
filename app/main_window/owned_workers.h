// The main window's worker threads (reconnection, search, Wi-Fi, audio): each owned by the
// window, told to stop through a flag, waiting only in slices that look at the flag, and joined
// outside any lock before the objects it uses go. Nothing is killed or detached.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"

namespace velmora::app {

// What a worker's body is given: its stop flag and a wait that ends early when it is raised.
class WorkerStop {
 public:
  explicit WorkerStop(platform::Clock& clock) : clock_(clock) {}
  bool requested() const { return stop_.load(); }
  // The flag itself, for operations that watch a stop flag of their own (a discovery).
  const std::atomic<bool>* flag() const { return &stop_; }
  void Request();
  // Waits until `d` has passed on the clock; false when a stop ended the wait early. The clock
  // is looked at in short real-time slices, so a manual clock moved by a test ends it too.
  bool WaitFor(platform::Clock::Duration d);

 private:
  platform::Clock& clock_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

class OwnedWorkers {
 public:
  using Body = std::function<void(WorkerStop&)>;
  explicit OwnedWorkers(platform::Clock& clock) : clock_(clock) {}
  ~OwnedWorkers() { StopAll(); }
  OwnedWorkers(const OwnedWorkers&) = delete;
  OwnedWorkers& operator=(const OwnedWorkers&) = delete;

  // Starts a named worker; a finished worker of the same name is joined first. False when one
  // of that name still runs.
  bool Start(const std::string& name, Body body);
  bool IsRunning(const std::string& name);
  // Raises the stop flag of the running worker of that name, without waiting for it; false when
  // none runs.
  bool RequestStop(const std::string& name);
  // Raises every stop flag, then joins every worker. A worker still running after `warn_after`
  // is reported through `on_late` and still joined: it must not outlive what it uses.
  void StopAll(platform::Clock::Duration warn_after = platform::Clock::Duration(5000),
               const std::function<void(const std::string&)>& on_late = {});

 private:
  struct Worker {
    std::string name;
    std::unique_ptr<WorkerStop> stop;
    std::shared_ptr<std::atomic<bool>> done;
    std::thread thread;
  };
  platform::Clock& clock_;
  std::mutex mutex_;
  std::vector<Worker> workers_;
};

}  // namespace velmora::app
