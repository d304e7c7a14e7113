/*
 * Checks that a pump hook receives the kind of each pump call made on its own thread, while
 * another thread's calls and those after its scope ends do not reach it.
 */
#include "platform/core/message_pump.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace velmora::platform;

TEST(MessagePumpTest, HookRunsOnlyOnItsThreadAndIsRestored) {
  std::vector<PumpKind> calls;
  {
    ScopedPumpHook hook([&](PumpKind kind) { calls.push_back(kind); });
    PumpAllMessages();
    PumpTimerPaintMessages();
    std::thread other([] {
      EXPECT_FALSE(ThreadHasPumpHook());
      PumpAllMessages();  // no hook: nothing happens
    });
    other.join();
  }
  EXPECT_FALSE(ThreadHasPumpHook());
  PumpAllMessages();
  EXPECT_EQ(calls, (std::vector<PumpKind>{PumpKind::kAll, PumpKind::kTimerPaint}));
}
