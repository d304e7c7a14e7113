// A fixed set of threads that work through the parts of one job beside the thread that hands it
// out: for splitting one picture's coding into strips. Header-only, so plug-ins can use it
// without linking the platform library.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/thread_name.h"

namespace velmora::platform {

class WorkerGroup {
 public:
  // A part's number and the number of the thread running it: 0 for the calling thread, 1 to
  // helpers() for the group's own threads, so each thread can keep its own tools. A task must
  // not throw.
  using Task = std::function<void(int part, int worker)>;

  // Starts `helpers` threads named `name` (at most 15 characters shown, for CPU per thread from
  // /proc); throws std::system_error when one cannot be started (those already started are
  // stopped first).
  WorkerGroup(int helpers, const std::string& name) {
    try {
      for (int worker = 1; worker <= helpers; ++worker) {
        threads_.emplace_back([this, worker, name] {
          NameCurrentThread(name);
          Serve(worker);
        });
      }
    } catch (...) {
      Stop();
      throw;
    }
  }

  ~WorkerGroup() { Stop(); }

  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  int helpers() const { return static_cast<int>(threads_.size()); }

  // Runs task(part, worker) once for every part from 0 to parts - 1, on the calling thread and
  // the helpers, and returns when all have finished. One job at a time: Run is not reentrant and
  // is called from one thread at a time.
  void Run(int parts, const Task& task) {
    {
      std::lock_guard lock(mutex_);
      task_ = &task;
      parts_ = parts;
      next_part_ = 0;
      unfinished_ = parts;
    }
    work_ready_.notify_all();
    WorkThrough(0);
    std::unique_lock lock(mutex_);
    all_done_.wait(lock, [this] { return unfinished_ == 0; });
    task_ = nullptr;
  }

 private:
  bool PartWaiting() const { return task_ && next_part_ < parts_; }

  // Claims and runs parts until none is left to claim.
  void WorkThrough(int worker) {
    for (;;) {
      int part = 0;
      const Task* task = nullptr;
      {
        std::lock_guard lock(mutex_);
        if (!PartWaiting()) {
          return;
        }
        part = next_part_++;
        task = task_;
      }
      (*task)(part, worker);
      std::lock_guard lock(mutex_);
      if (--unfinished_ == 0) {
        all_done_.notify_one();
      }
    }
  }

  void Serve(int worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [this] { return stopping_ || PartWaiting(); });
      if (stopping_) {
        return;
      }
      lock.unlock();
      WorkThrough(worker);
      lock.lock();
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (auto& thread : threads_) {
      thread.join();
    }
    threads_.clear();
  }

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_done_;
  const Task* task_ = nullptr;
  int parts_ = 0;
  int next_part_ = 0;
  int unfinished_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace velmora::platform
