/*
 * Runs OwnedThread on real threads through start, stop request, join and restart, then through a
 * wait on a hand-driven clock and a join that reports lateness. Thread bodies hand results back
 * through promises and atomics captured by reference, so the tests join before they read the final
 * values.
 */
#include "platform/core/owned_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

using namespace std::chrono_literals;

std::string CurrentThreadName() {
  // A Linux thread name holds at most 15 characters and a terminating null.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(OwnedThreadTest, NamedThreadEndsItsLongWaitOnStopAndStartsAgainOnceEnded) {
  OwnedThread thread;
  std::promise<std::string> seen_name;
  // Starts as true, so the later check for false proves that the body stored its wait result.
  std::atomic<bool> wait_ran_out{true};
  ASSERT_TRUE(thread.Start("vm-a-rather-long-name", [&](ThreadStop& stop) {
    seen_name.set_value(CurrentThreadName());
    wait_ran_out = stop.WaitFor(std::chrono::hours(1));
  }));
  // Blocks until the body runs, so the second Start below meets a live thread.
  EXPECT_EQ(seen_name.get_future().get(), "vm-a-rather-lon");
  EXPECT_EQ(thread.name(), "vm-a-rather-lon");
  EXPECT_FALSE(thread.Start("vm-second", [](ThreadStop&) {})) << "one thread at a time";
  EXPECT_TRUE(thread.running());
  thread.RequestStop();
  thread.Join();
  EXPECT_FALSE(wait_ran_out);
  EXPECT_FALSE(thread.joinable());
  // Ended threads are collected by the next start.
  std::atomic<int> runs{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(thread.Start("vm-again", [&](ThreadStop&) { ++runs; }));
    // Waits without joining, so the next Start finds an ended thread that is still uncollected.
    while (thread.running())
      std::this_thread::yield();
  }
  thread.Join();
  EXPECT_EQ(runs, 3);
}

TEST(OwnedThreadTest, WaitsRunOnTheGivenClock) {
  ManualClock clock;
  OwnedThread thread;
  std::atomic<bool> ran_out{false};
  ASSERT_TRUE(thread.Start(
      "vm-clocked", [&](ThreadStop& stop) { ran_out = stop.WaitFor(1000ms); }, clock));
  // Advancing before the thread sleeps on the clock could leave its wait short of time for good.
  while (clock.Sleepers() == 0)
    std::this_thread::yield();
  clock.Advance(999ms);
  // Real time in which a wait that ended too early would show.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(thread.running()) << "a wait ended before its time";
  clock.Advance(1ms);
  thread.Join();
  EXPECT_TRUE(ran_out);
}

TEST(OwnedThreadTest, LateJoinIsReportedAndStillWaitsForTheThread) {
  struct Case {
    const char* what;
    bool late;
  };
  for (const Case c : {Case{"prompt", false}, Case{"late", true}}) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> body_returned{false};
    OwnedThread thread;
    // A body that does not look at its stop flag: only `release` ends it.
    ASSERT_TRUE(thread.Start("vm-stubborn", [&, released](ThreadStop&) {
      released.wait();
      body_returned = true;
    }));
    if (!c.late)
      release.set_value();
    // The short circuit keeps the prompt case from joining here.
    EXPECT_FALSE(c.late && thread.TryJoinFor(20ms)) << c.what;
    std::vector<std::string> reported;
    // In the late case only this callback releases the body, so a Join that never reported would
    // hang.
    thread.Join(30ms, [&](const std::string& name) {
      reported.push_back(name);
      release.set_value();
    });
    EXPECT_TRUE(body_returned) << c.what << ": the join returned before the thread ended";
    EXPECT_EQ(reported,
              c.late ? std::vector<std::string>{"vm-stubborn"} : std::vector<std::string>{})
        << c.what;
  }
}

}  // namespace
}  // namespace velmora::platform
