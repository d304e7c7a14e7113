/*
 * Checks a named lock between real processes: a helper program takes it and writes a report file,
 * the test tries the same name and folder, then kills the helper and tries again. Other tests give
 * no folder and steer the choice of place through environment variables, which are put back at the
 * end of the scope. Each test has its own temporary folder, so the locks of different tests do not
 * meet.
 */
#include "platform/system/instance_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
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
    // A number per start keeps an earlier holder's report from being taken for this one's.
    const std::string report = (dir_.path() / ("report" + std::to_string(++starts_))).string();
    std::vector<std::string> args = {dir_.path().string(), "Vel_mora3", report};
    if (with_child)
      args.push_back("/bin/sleep");
    pid_t pid = 0;
    if (SpawnProcess(LOCK_HOLDER_PATH, args, &pid) != 0)
      return 0;
    const auto deadline = std::chrono::steady_clock::now() + kProcessWait;
    std::string text;
    // The report appearing is the sign to go on; a holder that has already ended stops the wait
    // before the deadline.
    while (ReadWholeFile(report, &text) != 0) {
      if (std::chrono::steady_clock::now() > deadline || !IsProcessAlive(pid))
        return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *child = static_cast<pid_t>(std::stol(text));
    return pid;
  }
  // SIGKILL gives the process no chance to release anything itself, so a lock that is free
  // afterwards was freed by the system.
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
  // `here` is still alive at this point, so this also shows that a failed attempt holds nothing.
  InstanceLock after("Vel_mora3", dir_.path().string());
  EXPECT_EQ(after.result(), InstanceLock::Result::kCreated);
  // Tried while `after` still holds the first name: different names do not block each other.
  InstanceLock other_name("Other", dir_.path().string());
  EXPECT_TRUE(other_name.held());
}

TEST_F(InstanceLockTest, ProgramsStartedByTheHolderDoNotKeepTheLock) {
  pid_t child = 0;
  const pid_t holder = StartHolder(true, &child);
  ASSERT_NE(holder, 0);
  ASSERT_GT(child, 0);
  KillAndWait(holder);
  // The child must still be running, or the next check would say nothing about a lock handed on to
  // started programs.
  EXPECT_TRUE(IsProcessAlive(child));
  InstanceLock after("Vel_mora3", dir_.path().string());
  EXPECT_EQ(after.result(), InstanceLock::Result::kCreated);
  ::kill(child, SIGKILL);
}

TEST_F(InstanceLockTest, UnusableFolderOrNameIsAnError) {
  EXPECT_EQ(InstanceLock("x", (dir_.path() / "missing").string()).result(),
            InstanceLock::Result::kError);
  // A name with a path in it would put the lock outside the given folder.
  EXPECT_EQ(InstanceLock("../x", dir_.path().string()).result(), InstanceLock::Result::kError);
}

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied before the change, because the pointer from getenv may not survive setenv. A variable
    // that was not set leaves `old_` without a value, and the destructor then unsets it instead of
    // making it empty.
    if (const char* old = ::getenv(name))
      old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(InstanceLockTest, RuntimeFolderThatCannotHoldTheLockLeavesItToThePrivateCacheFolder) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& run)> arrange;  // gives XDG_RUNTIME_DIR
  };
  const Case cases[] = {
      {"a link in the lock file's place",
       [](const fs::path& run) {
         // The link's target does not exist, so creating the lock file through the link would make
         // elsewhere.lock, which is looked for below.
         fs::create_symlink(run / "elsewhere.lock", run / "Vel_mora3.lock");
         return run.string();
       }},
      {"a folder in the lock file's place",
       [](const fs::path& run) {
         fs::create_directory(run / "Vel_mora3.lock");
         return run.string();
       }},
      {"a read-only runtime folder",
       [](const fs::path& run) {
         fs::permissions(run, fs::perms::owner_read | fs::perms::owner_exec);
         return run.string();
       }},
      {"a runtime folder that does not exist",
       [](const fs::path& run) { return (run / "missing").string(); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "a read-only runtime folder" && ::geteuid() == 0) {
      std::cout << "skipped for root, who writes to read-only folders: " << c.name << "\n";
      continue;
    }
    const fs::path run = dir_.path() / ("run" + std::to_string(++n));
    fs::create_directory(run);
    // Sets the rights whatever the umask is, so that the obstacle from `arrange` is the only one.
    fs::permissions(run, fs::perms::owner_all);
    const fs::path cache = dir_.path() / ("cache" + std::to_string(n));
    // `arrange` runs here, so the obstacle is in place before the first lock is tried.
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.arrange(run));
    ScopedEnv cache_home("XDG_CACHE_HOME", cache.string());
    InstanceLock first("Vel_mora3");
    EXPECT_EQ(first.result(), InstanceLock::Result::kCreated);
    // `first` is still held; the second attempt can meet it only if both fall back to the same
    // place.
    EXPECT_EQ(InstanceLock("Vel_mora3").result(), InstanceLock::Result::kAlreadyExists);
    // The test makes neither the cache folder nor the one inside it, so these are the rights the
    // lock gave it.
    EXPECT_EQ(fs::status(cache / "velmora3").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(run / "elsewhere.lock")) << "nothing is made through the link";
    fs::permissions(run, fs::perms::owner_all);
  }
}

TEST_F(InstanceLockTest, NoPlaceForTheLockAtAllIsAnError) {
  const auto cache = dir_.path() / "cache";
  std::filesystem::create_directory(cache);
  // The private folder is a link to a folder anyone may use: it is refused.
  std::filesystem::create_symlink("/tmp", cache / "velmora3");
  // Rules out the runtime folder, so the result depends on the private folder alone.
  ScopedEnv runtime("XDG_RUNTIME_DIR", (dir_.path() / "missing").string());
  ScopedEnv cache_home("XDG_CACHE_HOME", cache.string());
  EXPECT_EQ(InstanceLock("Vel_mora3").result(), InstanceLock::Result::kError);
}

}  // namespace
}  // namespace velmora::platform
