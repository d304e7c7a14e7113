#include "platform/system/instance_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/system/atomic_file.h"
#include "platform/system/process.h"
#include "platform/system/special_folders.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

constexpr auto kProcessWait = std::chrono::seconds(10);

class InstanceLockTest : public ::testing::Test {
 protected:
  // Starts the holder and waits for its report; returns its pid (0 on failure) and the pid of
  // the child it started.
  pid_t StartHolder(bool with_child, pid_t* child) {
    const std::string report = (dir_.path() / ("report" + std::to_string(++starts_))).string();
    std::vector<std::string> args = {dir_.path().string(), "Vel_mora3", report};
    if (with_child)
      args.push_back("/bin/sleep");
    pid_t pid = 0;
    if (SpawnProcess(LOCK_HOLDER_PATH, args, &pid) != 0)
      return 0;
    const auto deadline = std::chrono::steady_clock::now() + kProcessWait;
    std::string text;
    while (ReadWholeFile(report, &text) != 0) {
      if (std::chrono::steady_clock::now() > deadline || !IsProcessAlive(pid))
        return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *child = static_cast<pid_t>(std::stol(text));
    return pid;
  }
  void KillAndWait(pid_t pid) {
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(WaitForProcessExit(pid, kProcessWait, RealClock::Instance()));
  }

  testing::TempDir dir_;
  int starts_ = 0;
};

TEST_F(InstanceLockTest, SecondHolderSeesExistsUntilTheFirstDies) {
  pid_t child = 0;
  const pid_t first = StartHolder(false, &child);
  ASSERT_NE(first, 0);

  InstanceLock here("Vel_mora3", dir_.path().string());
  EXPECT_EQ(here.result(), InstanceLock::Result::kAlreadyExists);
  pid_t second = 0;
  ASSERT_EQ(
      SpawnProcess(LOCK_HOLDER_PATH,
                   {dir_.path().string(), "Vel_mora3", (dir_.path() / "x").string()}, &second),
      0);
  int status = 0;
  ASSERT_EQ(::waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);

  KillAndWait(first);
  InstanceLock after("Vel_mora3", dir_.path().string());
  EXPECT_EQ(after.result(), InstanceLock::Result::kCreated);
  InstanceLock other_name("Other", dir_.path().string());
  EXPECT_TRUE(other_name.held());
}

TEST_F(InstanceLockTest, ProgramsStartedByTheHolderDoNotKeepTheLock) {
  pid_t child = 0;
  const pid_t holder = StartHolder(true, &child);
  ASSERT_NE(holder, 0);
  ASSERT_GT(child, 0);
  KillAndWait(holder);
  EXPECT_TRUE(IsProcessAlive(child));
  InstanceLock after("Vel_mora3", dir_.path().string());
  EXPECT_EQ(after.result(), InstanceLock::Result::kCreated);
  ::kill(child, SIGKILL);
}

TEST_F(InstanceLockTest, UnusableFolderOrNameIsAnError) {
  EXPECT_EQ(InstanceLock("x", (dir_.path() / "missing").string()).result(),
            InstanceLock::Result::kError);
  EXPECT_EQ(InstanceLock("../x", dir_.path().string()).result(), InstanceLock::Result::kError);
}

}  // namespace
}  // namespace velmora::platform
