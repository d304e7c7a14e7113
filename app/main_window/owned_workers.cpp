#include "app/main_window/owned_workers.h"

#include <algorithm>
#include <string>

namespace velmora::app {

OwnedWorkers::Worker* OwnedWorkers::Find(const std::string& name) {
  auto it = std::find_if(workers_.begin(), workers_.end(),
                         [&](const Worker& w) { return w.name == name; });
  return it == workers_.end() ? nullptr : &*it;
}

bool OwnedWorkers::Start(const std::string& name, Body body) {
  std::lock_guard lock(mutex_);
  Worker* worker = Find(name);
  if (worker == nullptr) {
    workers_.push_back({name, std::make_unique<platform::OwnedThread>()});
    worker = &workers_.back();
  }
  // A finished worker of that name is collected by the start.
  return worker->thread->Start("vm-" + name, std::move(body), clock_);
}

bool OwnedWorkers::IsRunning(const std::string& name) {
  std::lock_guard lock(mutex_);
  const Worker* worker = Find(name);
  return worker != nullptr && worker->thread->running();
}

bool OwnedWorkers::RequestStop(const std::string& name) {
  std::lock_guard lock(mutex_);
  Worker* worker = Find(name);
  if (worker == nullptr || !worker->thread->running())
    return false;
  worker->thread->RequestStop();
  return true;
}

void OwnedWorkers::StopAll(platform::Clock::Duration warn_after,
                           const platform::LateThreadReport& on_late) {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  // The warning bound starts with the stop, is measured on the workers' clock across all of
  // them, and is waited out in real slices: a clock that nobody moves delays the warning, never
  // the join.
  const auto warn_at = clock_.Now() + warn_after;
  for (Worker& w : workers)
    w.thread->RequestStop();
  // Joined outside the lock: a worker's last steps may start or look up workers.
  for (Worker& w : workers) {
    // Reported by the worker's own name; without a report the thread's default line is written.
    platform::LateThreadReport report;
    if (on_late)
      report = [&](const std::string&) { on_late(w.name); };
    w.thread->JoinWarningAt(warn_at, report);
  }
}

}  // namespace velmora::app
