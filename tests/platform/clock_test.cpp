/*
 * Checks sleeping and waiting against a clock that the test moves by hand, so deadlines can be hit
 * to the millisecond without long real waits. Threads block on the manual clock while the test
 * advances it to just before and then exactly to the deadline. Short real sleeps in between give a
 * wrong early wake-up the chance to show.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/core/clock_wait.h"

using velmora::platform::ManualClock;
using namespace std::chrono_literals;

TEST(ManualClockTest, SleeperWakesOnlyWhenAdvancedPastDeadline) {
  ManualClock clock;
  const auto start = clock.Now();
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clock.SleepFor(100ms);
    woke = true;
  });
  // The sleeper must have taken its deadline before time moves. Otherwise it would count its 100
  // ms from the advanced time and the join would never return.
  while (clock.Sleepers() == 0)
    std::this_thread::yield();
  clock.Advance(99ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(woke);
  clock.Advance(1ms);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.Now() - start, 100ms);
}

TEST(ManualClockTest, AutoAdvanceMovesTimeBySleeping) {
  ManualClock clock(true);
  const uint64_t before = clock.NowMs();
  clock.SleepFor(30ms);
  clock.SleepFor(30ms);
  EXPECT_EQ(clock.NowMs() - before, 60u);
}

TEST(ClockTest, SleepEndsEarlyOnlyWhenItsDescriptorIsReadable) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  velmora::platform::RealClock& real = velmora::platform::RealClock::Instance();
  ManualClock automatic(true);
  const uint64_t before = automatic.NowMs();
  EXPECT_FALSE(real.SleepUnlessWoken(1ms, fds[0]));
  EXPECT_FALSE(automatic.SleepUnlessWoken(40ms, fds[0]));
  EXPECT_EQ(automatic.NowMs() - before, 40u);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  // The byte in the pipe is not read, so the descriptor stays readable and ends the hour-long
  // sleep on both clocks at once.
  EXPECT_TRUE(real.SleepUnlessWoken(1h, fds[0]));
  EXPECT_TRUE(automatic.SleepUnlessWoken(1h, fds[0]));
  EXPECT_EQ(automatic.NowMs() - before, 40u);  // woken: no time passed
  close(fds[0]);
  close(fds[1]);
}

TEST(WaitOnClockTest, TimesOutOnlyWhenTheClockReachesTheDeadline) {
  ManualClock clock;
  std::mutex mutex;
  std::condition_variable_any condition;
  std::atomic<bool> started{false};
  std::atomic<bool> waiting{true};
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    started = true;
    EXPECT_FALSE(
        velmora::platform::WaitOnClock(clock, condition, lock, 100ms, 1ms, [] { return false; }));
    waiting = false;
  });
  while (!started)
    std::this_thread::yield();
  {
    // Free only once the waiter waits, with its deadline taken.
    std::lock_guard lock(mutex);
  }
  clock.Advance(99ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(waiting) << "real time passing does not end a wait on a virtual clock";
  clock.Advance(1ms);
  waiter.join();
}

TEST(WaitOnClockTest, ANotifiedConditionEndsTheWaitAtOnce) {
  ManualClock clock;
  std::mutex mutex;
  std::condition_variable_any condition;
  bool done = false;
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    // A slice longer than the test: only the notify can end it in time.
    EXPECT_TRUE(
        velmora::platform::WaitOnClock(clock, condition, lock, 1000ms, 1h, [&] { return done; }));
  });
  {
    // done changes under the mutex, so the waiter either sees it before it waits or is already
    // waiting when the notify comes.
    std::lock_guard lock(mutex);
    done = true;
  }
  condition.notify_all();
  waiter.join();
}
