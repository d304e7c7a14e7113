/*
 * Gives each test its own X display and home folder, and keeps track of the programs it starts.
 * Start adds a pid to `started_`; WaitForExit and End take it out, and TearDown ends what is left.
 * A pid must leave the list once it is reaped, since the system may give the number to another
 * process.
 */
#include "tests/support/whole_program_test.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "platform/core/clock.h"
#include "platform/system/process.h"
#include "tests/support/program_home.h"
#include "tests/support/required_tool.h"

namespace velmora::testing {

namespace vp = velmora::platform;

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void WholeProgramTest::SetUp() {
  if (!StartDisplay()) {
    // Without a display Xvfb is what is missing; with one, it was the desktop driver that could
    // not open it.
    if (!display_)
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    FAIL() << "no XTest on " << display();
  }
  left_folder_ = EnterProgramHome(home_.path(), display());
}

void WholeProgramTest::TearDown() {
  for (const pid_t pid : started_)
    vp::TerminateProcess(pid, vp::Clock::Duration(5'000), vp::RealClock::Instance());
  started_.clear();
  // Still empty when SetUp stopped before entering the home.
  if (!left_folder_.empty())
    std::filesystem::current_path(left_folder_);
}

pid_t WholeProgramTest::Start(const std::string& program, const std::vector<std::string>& args) {
  pid_t pid = 0;
  EXPECT_EQ(vp::SpawnProcess(program, args, &pid), 0) << program;
  if (pid > 0)
    started_.push_back(pid);
  return pid > 0 ? pid : 0;
}

int WholeProgramTest::WaitForExit(pid_t pid, std::chrono::milliseconds timeout,
                                  const std::function<void()>& meanwhile) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // The time is checked before the process, so a zero time-out gives -1 without a look.
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      std::erase(started_, pid);
      // A program ended by SIGTERM, signal 15, gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // There is no sleep beside `meanwhile`, so it sets the pace of this loop.
    if (meanwhile)
      meanwhile();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

void WholeProgramTest::End(pid_t pid) {
  if (std::find(started_.begin(), started_.end(), pid) == started_.end())
    return;
  vp::TerminateProcess(pid, vp::Clock::Duration(5'000), vp::RealClock::Instance());
  std::erase(started_, pid);
}

void WholeProgramTest::EndDisplay() {
  // The driver is connected to the display, so it goes first; StartDisplay keeps the same order.
  desk_.reset();
  display_.reset();
}

bool WholeProgramTest::StartDisplay() {
  desk_.reset();
  display_ = XvfbDisplay::Start(screen_.width, screen_.height);
  if (!display_)
    return false;
  desk_ = desktop_driver::XDesktopDriver::Open(display_->name());
  if (!desk_)
    return false;
  setenv("DISPLAY", display_->name().c_str(), 1);
  return true;
}

}  // namespace velmora::testing
