// The one way the program's own code starts a thread: a named thread that belongs to one owner,
// is told to stop through a flag its body looks at (its waits end early once it is raised), and
// is joined, never detached or killed. A join that takes longer than it should is reported and
// then waits on: the thread uses what its owner holds.
//
// Threads: the owner calls every method, from one thread at a time; the body runs on the new
// thread and may raise its own stop (ThreadStop::Request is safe from any thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/thread/thread.hpp>

#include "platform/core/clock.h"

namespace velmora::platform {

// What a thread's body is given: its stop request, and waits that end early once it is raised.
class ThreadStop {
 public:
  explicit ThreadStop(Clock& clock);
  ~ThreadStop();
  ThreadStop(const ThreadStop&) = delete;
  ThreadStop& operator=(const ThreadStop&) = delete;

  bool requested() const { return stop_.load(std::memory_order_acquire); }
  // The flag itself, for operations that watch a stop flag of their own (a discovery).
  const std::atomic<bool>* flag() const { return &stop_; }
  // Any thread; a stop stays requested.
  void Request();
  // Waits until `d` has passed on the clock; false when a stop came before or ended the wait.
  // A manual clock moved by a test ends it as the real one does.
  bool WaitFor(Clock::Duration d);

 private:
  Clock& clock_;
  std::atomic<bool> stop_{false};
  int wake_fd_ = -1;  // readable once a stop is requested; -1 when none could be made
};

// Told the name of a thread still running when its join's warning time has passed.
using LateThreadReport = std::function<void(const std::string& name)>;

class OwnedThread {
 public:
  using Body = std::function<void(ThreadStop&)>;
  static constexpr Clock::Duration kWarnAfter{5000};
  static constexpr size_t kMaxNameLength = 15;  // what Linux keeps of a thread's name

  OwnedThread() = default;
  // Requests a stop and joins, with the default warning.
  ~OwnedThread();
  OwnedThread(const OwnedThread&) = delete;
  OwnedThread& operator=(const OwnedThread&) = delete;

  // Starts `body` on a new thread named `name` (cut to kMaxNameLength), its waits measured on
  // `clock`. A thread whose body has returned is joined first. False, with nothing started, when
  // the thread still runs or no thread could be made.
  bool Start(std::string_view name, Body body, Clock& clock = RealClock::Instance());

  const std::string& name() const { return name_; }
  // Started and not joined yet.
  bool joinable() const { return thread_.joinable(); }
  // Started and its body has not returned yet.
  bool running() const;
  // Raises the stop flag of the running thread without waiting for it.
  void RequestStop();
  // Both bounds below are measured on the thread's clock and waited out in short real slices:
  // a manual clock that nobody moves never ends them.
  //
  // Waits at most `bound` for the body to return and joins the thread when it has. True when no
  // thread is left to join.
  bool TryJoinFor(Clock::Duration bound);
  // Joins. A body still running after `warn_after` is reported through `on_late` (unset: a line
  // on standard error) and waited for.
  void Join(Clock::Duration warn_after = kWarnAfter, const LateThreadReport& on_late = {});
  // The same with the warning due at a time of the thread's clock (one bound for several joins).
  void JoinWarningAt(Clock::TimePoint warn_at, const LateThreadReport& on_late = {});

 private:
  // Shared by the owner and the thread, kept until the join.
  struct State {
    explicit State(Clock& c) : clock(c), stop(c) {}
    Clock& clock;
    ThreadStop stop;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
  };
  // Waits until the body has returned (true) or the thread's clock reaches `end` (false).
  bool WaitDone(Clock::TimePoint end);

  std::string name_;
  std::unique_ptr<State> state_;
  boost::thread thread_;
};

}  // namespace velmora::platform
