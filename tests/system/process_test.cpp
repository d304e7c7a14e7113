/*
 * Runs real programs to check how child processes are started, captured, listed and awaited.
 * Starting takes an absolute path and an argument vector and reports failure as a negative value;
 * waiting takes a clock, so a timeout can be tested without spending the time.
 */
#include "platform/system/process.h"

#include <errno.h>
#include <signal.h>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/system/special_folders.h"

namespace velmora::platform {
namespace {

TEST(ProcessTest, StartsOnlyByAbsolutePathWithAnArgumentVector) {
  pid_t pid = 0;
  EXPECT_EQ(SpawnProcess("sleep", {"1"}, &pid), -EINVAL);
  EXPECT_EQ(SpawnProcess("", {}, &pid), -EINVAL);
  EXPECT_LT(SpawnProcess("/nonexistent/program", {}, &pid), 0);

  // Without a shell in between, the semicolon, the substitutions and the star reach echo as they
  // are, and echo joins its three arguments with single spaces.
  std::string out;
  int code = -1;
  ASSERT_EQ(RunAndCapture("/bin/echo", {"a;b", "$(x) `y`", "*"}, &out, &code), 0);
  EXPECT_EQ(out, "a;b $(x) `y` *\n");
  EXPECT_EQ(code, 0);
  ASSERT_EQ(RunAndCapture("/bin/sh", {"-c", "exit 7"}, &out, &code), 0);
  EXPECT_EQ(code, 7);
}

TEST(ProcessTest, ProcessListNamesTheRunningExecutable) {
  const std::string self = ProcessExeName(::getpid());
  EXPECT_EQ(self, "system_process_test");
  EXPECT_TRUE(IsProcessRunning(self));
  // The match is exact: neither another letter case nor a mere prefix counts.
  EXPECT_FALSE(IsProcessRunning("SYSTEM_PROCESS_TEST"));
  EXPECT_FALSE(IsProcessRunning("system_process_tes"));
  bool listed = false;
  for (const ProcessEntry& p : ListProcesses())
    listed |= p.pid == ::getpid() && p.exe_name == self;
  EXPECT_TRUE(listed);
}

TEST(ProcessTest, WaitForExitTimesOutInVirtualTimeAndSeesTheEnd) {
  pid_t pid = 0;
  ASSERT_EQ(SpawnProcess("/bin/sleep", {"30"}, &pid), 0);
  // The five seconds pass on this clock alone, so the child, asleep for 30 real seconds, is still
  // alive when the wait gives up.
  ManualClock clock(/*auto_advance=*/true);
  const auto start = clock.Now();
  EXPECT_FALSE(WaitForProcessExit(pid, std::chrono::seconds(5), clock));
  EXPECT_GE(clock.Now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(IsProcessAlive(pid));
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(WaitForProcessExit(pid, std::chrono::seconds(10), RealClock::Instance()));
  EXPECT_FALSE(IsProcessAlive(pid));
}

}  // namespace
}  // namespace velmora::platform
