/*
 * Swaps the threads out under the lock and joins them without it, so a thread being joined can
 * still call Start or JoinAll.
 */
#include "JXSClientSDK/JXPClient/ThreadGroup.h"

#include "JXSClientSDK/JXPClient/TimedWait.h"

void ThreadGroup::Start(std::function<void()> body) {
  auto thread = std::make_unique<boost::thread>(std::move(body));
  boost::lock_guard lock(lock_);
  threads_.push_back(std::move(thread));
}

void ThreadGroup::JoinAll() {
  std::vector<std::unique_ptr<boost::thread>> threads;
  {
    boost::lock_guard lock(lock_);
    threads.swap(threads_);
  }
  for (auto& thread : threads)
    JoinAndDelete(thread);
}
