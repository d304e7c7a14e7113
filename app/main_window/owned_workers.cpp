#include "app/main_window/owned_workers.h"

#include <algorithm>
#include <string>

#include "platform/ui/modal_loop.h"

namespace velmora::app {

OwnedWorkers::Worker* OwnedWorkers::Find(const std::string& name) {
  auto it = std::find_if(workers_.begin(), workers_.end(),
                         [&](const Worker& w) { return w.name == name; });
  return it == workers_.end() ? nullptr : &*it;
}

bool OwnedWorkers::Start(const std::string& name, Body body) {
  std::lock_guard lock(mutex_);
  if (closed_)
    return false;
  Worker* worker = Find(name);
  if (worker == nullptr) {
    workers_.push_back({name, std::make_unique<platform::OwnedThread>(), nullptr});
    worker = &workers_.back();
  }
  auto ended = std::make_shared<platform::WaitableEvent>();
  Body wrapped = [body = std::move(body), ended](platform::ThreadStop& stop) {
    body(stop);
    ended->Set();
  };
  // A finished worker of that name is collected by the start.
  if (!worker->thread->Start("vm-" + name, std::move(wrapped), clock_))
    return false;
  worker->ended = std::move(ended);
  return true;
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

std::vector<std::string> OwnedWorkers::StopAllWithin(platform::Clock::Duration bound) {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    workers.swap(workers_);
  }
  const auto end = clock_.Now() + bound;
  for (Worker& w : workers)
    w.thread->RequestStop();
  std::vector<Worker> late;
  for (Worker& w : workers) {
    const auto now = clock_.Now();
    const auto left = now < end ? end - now : platform::Clock::Duration::zero();
    // The body's end is waited for while the windows run; the thread ends right after it.
    if (!w.ended || platform::WaitPumping(*w.ended, left, clock_))
      w.thread->Join();
    else
      late.push_back(std::move(w));
  }
  std::vector<std::string> names;
  std::lock_guard lock(mutex_);
  for (Worker& w : late) {
    names.push_back(w.name);
    workers_.push_back(std::move(w));
  }
  return names;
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
