#include "app/main_window/owned_workers.h"

#include <algorithm>
#include <chrono>

#include "platform/core/thread_name.h"

namespace velmora::app {

namespace {
constexpr platform::Clock::Duration kWaitSlice(30);
}

void WorkerStop::Request() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  changed_.notify_all();
}

bool WorkerStop::WaitFor(platform::Clock::Duration d) {
  const auto end = clock_.Now() + d;
  std::unique_lock lock(mutex_);
  while (!stop_.load()) {
    if (clock_.Now() >= end)
      return true;
    changed_.wait_for(lock, kWaitSlice);
  }
  return false;
}

bool OwnedWorkers::Start(const std::string& name, Body body) {
  std::thread finished;
  std::lock_guard lock(mutex_);
  auto it = std::find_if(workers_.begin(), workers_.end(),
                         [&](const Worker& w) { return w.name == name; });
  if (it != workers_.end()) {
    if (!it->done->load())
      return false;
    // The body has returned; the join only collects the thread.
    it->thread.join();
    workers_.erase(it);
  }
  Worker w;
  w.name = name;
  w.stop = std::make_unique<WorkerStop>(clock_);
  w.done = std::make_shared<std::atomic<bool>>(false);
  w.thread = std::thread([body = std::move(body), stop = w.stop.get(), done = w.done, name] {
    platform::NameCurrentThread(name);
    body(*stop);
    done->store(true);
  });
  workers_.push_back(std::move(w));
  return true;
}

bool OwnedWorkers::IsRunning(const std::string& name) {
  std::lock_guard lock(mutex_);
  return std::any_of(workers_.begin(), workers_.end(),
                     [&](const Worker& w) { return w.name == name && !w.done->load(); });
}

bool OwnedWorkers::RequestStop(const std::string& name) {
  std::lock_guard lock(mutex_);
  for (Worker& w : workers_) {
    if (w.name == name && !w.done->load()) {
      w.stop->Request();
      return true;
    }
  }
  return false;
}

void OwnedWorkers::StopAll(platform::Clock::Duration warn_after,
                           const std::function<void(const std::string&)>& on_late) {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  // The bound starts with the stop request: a worker that moves the clock as it stops must not
  // push it further on.
  const auto warn_at = clock_.Now() + warn_after;
  for (Worker& w : workers)
    w.stop->Request();
  // Joined outside the lock: a worker's last steps may start or look up workers.
  // The bound is measured on the workers' clock but waited out in real slices, so a clock that
  // nobody moves delays the warning, never the join.
  for (Worker& w : workers) {
    while (!w.done->load() && clock_.Now() < warn_at)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!w.done->load() && on_late)
      on_late(w.name);
    w.thread.join();
  }
}

}  // namespace velmora::app
