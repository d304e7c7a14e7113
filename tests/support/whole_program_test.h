// What the tests of the whole program share: the program run as a process of its own on an Xvfb
// display of the test's own, with the desktop driver on that display to work it and watch it, in
// a private home (program_home.h) whose start folder is the test's current folder. Every program
// the test starts is ended at its end, and the test goes back to the folder it ran in.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"
#include "tools/desktop-driver/x_desktop_driver.h"

namespace velmora::testing {

// True once `done` holds, looked at every 20 ms until the time-out: what a test sees of a program
// that runs on its own.
bool Eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

class WholeProgramTest : public ::testing::Test {
 protected:
  explicit WholeProgramTest(platform::Size screen = {1280, 720}) : screen_(screen) {}

  // Ends the test (VELMORA_SKIP_WITHOUT_TOOL) without Xvfb; a derived SetUp returns when
  // IsSkipped() or HasFatalFailure().
  void SetUp() override;
  // Ends the programs still running, then goes back to the folder the test ran in.
  void TearDown() override;

  const std::string& display() const { return display_->name(); }
  bool has_display() const { return display_ != nullptr; }
  desktop_driver::XDesktopDriver& desk() { return *desk_; }
  // The private home, and the folder the programs start in (its "work"), which holds their
  // settings file.
  const std::filesystem::path& home() const { return home_.path(); }
  std::filesystem::path start_folder() const { return home_.path() / "work"; }

  // Starts `program` with `args`; the test's end ends it unless WaitForExit saw it end. 0 when
  // it could not be started (a failure of the test).
  pid_t Start(const std::string& program, const std::vector<std::string>& args = {});
  // The exit code of a program Start started, once it has ended (128 + the signal for one a
  // signal ended); -1 when it still runs after `timeout`. Between its looks it runs `meanwhile`
  // (a test with windows of its own pumps their messages), else waits 20 ms.
  int WaitForExit(pid_t pid, std::chrono::milliseconds timeout,
                  const std::function<void()>& meanwhile = {});
  // Ends a program Start started, now rather than at the test's end.
  void End(pid_t pid);

  // Ends the display under whatever runs on it, as an X server that goes away does.
  void EndDisplay();
  // A new display of the same size with the driver on it, named in DISPLAY; false when it could
  // not be started.
  bool StartDisplay();

 private:
  const platform::Size screen_;
  TempDir home_;
  std::unique_ptr<XvfbDisplay> display_;
  std::unique_ptr<desktop_driver::XDesktopDriver> desk_;
  std::filesystem::path left_folder_;
  std::vector<pid_t> started_;
};

}  // namespace velmora::testing
