#include "platform/system/program_launcher.h"

#include <errno.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/clock.h"
#include "platform/system/process.h"

namespace velmora::platform {
namespace {

using namespace std::chrono_literals;

// True once the launcher has reaped every program it started (polled for up to ten seconds).
bool AllReaped(BackgroundLauncher& launcher) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!launcher.Running().empty()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(BackgroundLauncher, AProgramThatHasEndedIsReapedAndLeavesNoZombie) {
  BackgroundLauncher launcher;
  EXPECT_EQ(launcher.Launch("true", {}), -EINVAL);
  EXPECT_EQ(launcher.Launch("", {}), -EINVAL);
  EXPECT_LT(launcher.Launch("/nonexistent/program", {}), 0);
  EXPECT_TRUE(launcher.Running().empty());

  ASSERT_EQ(launcher.Launch("/bin/true", {}), 0);
  ASSERT_EQ(launcher.Launch("/bin/sleep", {"60"}), 0);
  const pid_t sleeper = launcher.Running().back();
  // The short program ends and is reaped; the long one runs on until it is ended.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (launcher.Running().size() != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(launcher.Running(), std::vector<pid_t>{sleeper});
  // Ended and reaped by someone else: the launcher forgets it.
  EXPECT_TRUE(TerminateProcess(sleeper, 2000ms, RealClock::Instance()));
  EXPECT_FALSE(IsProcessAlive(sleeper));
  EXPECT_TRUE(AllReaped(launcher));
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child left, ended or not
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace velmora::platform
