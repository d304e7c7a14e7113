// The presenter's journey with the main program: Velmora3 started as a process on a display of
// its own, driven through XTest at the places its layout tables give, and watched from outside.
// Each step saves what the screen shows to the test artefacts; a failing step names itself and
// its screenshot, and the steps after it are not taken.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/png.h"
#include "platform/system/process.h"
#include "tests/support/required_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"
#include "tools/desktop-driver/skin_places.h"
#include "tools/desktop-driver/x_desktop_driver.h"

namespace {

namespace vp = velmora::platform;
using velmora::desktop_driver::TopLevel;
using velmora::desktop_driver::XDesktopDriver;
using namespace std::chrono_literals;

constexpr const char* kMainTitle = "Velmora3";

class PresenterJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = velmora::testing::XvfbDisplay::Start(1280, 720);
    if (!display_)
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    desk_ = XDesktopDriver::Open(display_->name());
    ASSERT_TRUE(desk_) << "no XTest on " << display_->name();
    // The program's settings, data and instance lock stay in this test's folders.
    const auto root = home_.path();
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("DISPLAY", display_->name().c_str(), 1);
    std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  }

  void TearDown() override {
    for (pid_t pid : started_)
      vp::TerminateProcess(pid, vp::Clock::Duration(5'000), vp::RealClock::Instance());
  }

  // Runs one step of the journey: its checks, then a screenshot. A failure inside names the
  // step; the caller stops at the first failed step.
  bool Step(const std::string& name, const std::function<void()>& checks) {
    ++step_;
    const std::string shot =
        std::string(VELMORA_ARTEFACT_DIR) + "/" + std::to_string(step_) + "-" + Slug(name) + ".png";
    {
      SCOPED_TRACE("journey step " + std::to_string(step_) + " \"" + name + "\"");
      checks();
    }
    const vp::Size screen = desk_->ScreenSize();
    const bool saved = vp::WritePngFile(desk_->Grab({0, 0, screen.width, screen.height}), shot);
    if (HasFailure()) {
      ADD_FAILURE() << "journey step " << step_ << " \"" << name << "\" failed; the screen "
                    << (saved ? "is saved in " + shot : "could not be saved");
      return false;
    }
    return true;
  }

  pid_t StartProgram(const std::vector<std::string>& args) {
    pid_t pid = 0;
    EXPECT_EQ(vp::SpawnProcess(VELMORA3_PATH, args, &pid), 0);
    if (pid > 0)
      started_.push_back(pid);
    return pid;
  }

  // The exit code of a program this test started (-1: still running after the time-out).
  int WaitForExit(pid_t pid, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(started_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  // The main window once it is shown.
  std::optional<TopLevel> MainWindow(std::chrono::milliseconds timeout = 30s) {
    return desk_->WaitForTopLevel(kMainTitle, timeout);
  }

  static std::string Slug(const std::string& name) {
    std::string slug;
    for (char c : name)
      slug += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return slug;
  }

  std::unique_ptr<velmora::testing::XvfbDisplay> display_;
  std::unique_ptr<XDesktopDriver> desk_;
  velmora::testing::TempDir home_;
  std::vector<pid_t> started_;
  int step_ = 0;
};

TEST_F(PresenterJourney, FromTheFirstStartToTheExitAndASecondStart) {
  pid_t program = 0;
  std::optional<TopLevel> main_window;
  if (!Step("start", [&] { ASSERT_GT(program = StartProgram({}), 0); }))
    return;
  if (!Step("main window shown", [&] {
        main_window = MainWindow();
        ASSERT_TRUE(main_window) << "no window titled " << kMainTitle;
        // Built from the compact table, on the screen as a whole.
        const SkinLayoutTable table =
            velmora::desktop_driver::MainWindowTableFor(main_window->rect);
        EXPECT_EQ(main_window->rect.Width(), table.front().m_nWidth);
        EXPECT_EQ(main_window->rect.Height(), table.front().m_nHeight);
        const vp::Size screen = desk_->ScreenSize();
        EXPECT_TRUE(main_window->rect.Intersect({0, 0, screen.width, screen.height}) ==
                    main_window->rect);
        const vp::Surface shown = desk_->Grab(main_window->rect);
        EXPECT_TRUE(
            vp::WritePngFile(shown, std::string(VELMORA_ARTEFACT_DIR) + "/main-window.png"));
      }))
    return;
  if (!Step("exit through the window's close", [&] {
        ASSERT_TRUE(desk_->RequestClose(*main_window));
        EXPECT_EQ(WaitForExit(program, 30s), 0);
        EXPECT_TRUE(desk_->WaitUntilGone(kMainTitle, 5s));
      }))
    return;
  if (!Step("a second start with switches drives the running copy", [&] {
        program = StartProgram({});
        ASSERT_TRUE(MainWindow());
        // "-K": the running copy ends; the second start hands the switch over and ends too.
        const pid_t second = StartProgram({"-K"});
        EXPECT_EQ(WaitForExit(second, 30s), 0);
        EXPECT_EQ(WaitForExit(program, 30s), 0);
        EXPECT_TRUE(desk_->WaitUntilGone(kMainTitle, 5s));
      }))
    return;
}

}  // namespace
