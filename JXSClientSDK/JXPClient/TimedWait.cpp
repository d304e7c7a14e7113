/*
 * Provides a bounded wait, a sleep, and a join that cannot deadlock on the calling thread.
 */
#include "JXSClientSDK/JXPClient/TimedWait.h"

#include <chrono>
#include <mutex>
#include <thread>

// No flag is tested here, so a signal sent before the wait is missed; callers must check their own
// state.
bool TimedWait(int milliseconds, std::condition_variable_any& condition, boost::mutex& mutex) {
  std::unique_lock lock(mutex);
  return condition.wait_for(lock, std::chrono::milliseconds(milliseconds)) ==
         std::cv_status::no_timeout;
}

void SleepMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void JoinAndDelete(std::unique_ptr<boost::thread>& thread) {
  if (!thread)
    return;
  if (thread->get_id() == boost::this_thread::get_id())
    thread->detach();
  else if (thread->joinable())
    thread->join();
  thread.reset();
}
