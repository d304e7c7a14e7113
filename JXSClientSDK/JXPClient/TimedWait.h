// Sliced waits of the SDK: every wait is cut into short slices so threads notice stop and
// connection flags quickly and the user-interface thread can keep pumping its messages.
#pragma once

#include <condition_variable>
#include <memory>

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

// Locks the mutex, waits on the condition for at most `milliseconds`, unlocks. True when it was
// signalled (or woke spuriously) before the time ran out.
bool TimedWait(int milliseconds, std::condition_variable_any& condition, boost::mutex& mutex);

// Real-time sleep of one slice of a sliced wait.
void SleepMs(int milliseconds);

// Joins and deletes a thread; a thread never joins itself (it is detached instead).
void JoinAndDelete(std::unique_ptr<boost::thread>& thread);
