/*
 * Runs a body on a named thread and ends it by request and join. Start creates a State holding the
 * stop request and the done flag, which the thread uses through a plain pointer. RequestStop
 * raises the flag and an eventfd that cuts the body's waits short. The joins first wait in
 * WaitDone for the done flag, so they can give up or warn before the final blocking join.
 */
#include "platform/core/owned_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/core/thread_name.h"

namespace velmora::platform {

namespace {

// How late a stop is noticed by a wait that has no descriptor to be woken through, and how often
// a join's bound looks at the clock.
constexpr Clock::Duration kStopSlice{20};

void ReportOnStandardError(const std::string& name) {
  std::fprintf(stderr, "Waiting for the thread %s to end\n", name.c_str());
}

}  // namespace

ThreadStop::ThreadStop(Clock& clock)
    : clock_(clock), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadStop::~ThreadStop() {
  if (wake_fd_ >= 0)
    close(wake_fd_);
}

void ThreadStop::Request() {
  // The exchange lets only the first request write. The flag is set before the descriptor becomes
  // readable, so a woken waiter finds it raised.
  if (stop_.exchange(true, std::memory_order_acq_rel) || wake_fd_ < 0)
    return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
}

bool ThreadStop::WaitFor(Clock::Duration d) {
  if (requested())
    return false;
  if (wake_fd_ >= 0) {
    // The descriptor is never read: once raised, every later wait ends at once too.
    clock_.SleepUnlessWoken(d, wake_fd_);
    // The answer comes from the flag, not from how the sleep ended, so a stop arriving right at
    // the deadline still gives false.
    return !requested();
  }
  const Clock::TimePoint end = clock_.Now() + d;
  while (!requested()) {
    const Clock::Duration left = end - clock_.Now();
    if (left <= Clock::Duration::zero())
      return true;
    // A 50 ms wait is slept as about 20, 20 and 10 ms, with the flag checked between them.
    clock_.SleepFor(std::min(left, kStopSlice));
  }
  return false;
}

OwnedThread::~OwnedThread() {
  RequestStop();
  Join();
}

bool OwnedThread::Start(std::string_view name, Body body, Clock& clock) {
  if (thread_.joinable()) {
    if (running())
      return false;
    // The body has returned; the join only collects the thread.
    thread_.join();
  }
  name_ = std::string(name.substr(0, kMaxNameLength));
  // Each start needs a fresh State because a raised stop is never lowered. Replacing the old one
  // is possible only because its thread has been joined by now.
  state_ = std::make_unique<State>(clock);
  try {
    thread_ = boost::thread([state = state_.get(), body = std::move(body), thread_name = name_] {
      NameCurrentThread(thread_name);
      body(state->stop);
      // Setting the flag and notifying under the mutex keeps WaitDone from missing the change
      // between its check and its wait. This is the thread's last use of State.
      std::lock_guard lock(state->mutex);
      state->done = true;
      state->ended.notify_all();
    });
  } catch (const boost::thread_resource_error&) {
    state_.reset();
    return false;
  }
  return true;
}

bool OwnedThread::running() const {
  // Before the first Start state_ is null, so this test has to precede the lock.
  if (!thread_.joinable())
    return false;
  std::lock_guard lock(state_->mutex);
  return !state_->done;
}

void OwnedThread::RequestStop() {
  if (thread_.joinable())
    state_->stop.Request();
}

bool OwnedThread::WaitDone(Clock::TimePoint end) {
  std::unique_lock lock(state_->mutex);
  while (!state_->done) {
    const Clock::Duration left = end - state_->clock.Now();
    if (left <= Clock::Duration::zero())
      return false;
    state_->ended.wait_for(lock, std::min(left, kStopSlice));
  }
  return true;
}

bool OwnedThread::TryJoinFor(Clock::Duration bound) {
  if (!thread_.joinable())
    return true;
  if (!WaitDone(state_->clock.Now() + bound))
    return false;
  thread_.join();
  return true;
}

void OwnedThread::Join(Clock::Duration warn_after, const LateThreadReport& on_late) {
  if (thread_.joinable())
    JoinWarningAt(state_->clock.Now() + warn_after, on_late);
}

void OwnedThread::JoinWarningAt(Clock::TimePoint warn_at, const LateThreadReport& on_late) {
  if (!thread_.joinable())
    return;
  // The report is made once; the join after it has no time limit.
  if (!WaitDone(warn_at)) {
    if (on_late)
      on_late(name_);
    else
      ReportOnStandardError(name_);
  }
  thread_.join();
}

}  // namespace velmora::platform
