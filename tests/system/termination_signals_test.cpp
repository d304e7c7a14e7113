// The termination signals heard instead of ending the process: each reaches the watch's
// callback on the watch's own thread; one that came while nobody watched ends the process once
// the signals are no longer held, as it would have before.
#include "platform/system/termination_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace vp = velmora::platform;
using namespace std::chrono_literals;

TEST(TerminationSignals, EachSignalReachesTheWatchAndEndsNothing) {
  // Made before any other thread of this process, as the program does.
  const vp::TerminationSignals signals;
  ASSERT_GE(signals.fd(), 0);
  std::mutex mutex;
  std::condition_variable heard_one;
  std::vector<int> heard;
  std::thread::id caller = std::this_thread::get_id(), on_thread = caller;
  {
    const vp::TerminationSignalWatch watch(signals, [&](int signal_number) {
      std::lock_guard lock(mutex);
      heard.push_back(signal_number);
      on_thread = std::this_thread::get_id();
      heard_one.notify_all();
    });
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      std::unique_lock lock(mutex);
      const size_t before = heard.size();
      ASSERT_EQ(::kill(::getpid(), signal_number), 0);
      ASSERT_TRUE(heard_one.wait_for(lock, 10s, [&] { return heard.size() > before; }));
    }
  }
  EXPECT_EQ(heard, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
  EXPECT_NE(on_thread, caller);
}

TEST(TerminationSignalsDeathTest, ASignalNobodyTookEndsTheProcessWhenReleased) {
  EXPECT_EXIT(
      {
        {
          const vp::TerminationSignals signals;
          ::kill(::getpid(), SIGTERM);
        }
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
