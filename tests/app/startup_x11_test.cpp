// Two processes on one X display: a running main window and a second start of the Velmora3
// program. The second start hands its switches over (the running window is told to read the
// command file), brings a minimised running window back, and does not wait for ever on a
// companion window that ignores WM_CLOSE.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/capture/display_modes.h"
#include "platform/gfx/png.h"
#include "platform/system/instance_lock.h"
#include "platform/system/process.h"
#include "platform/ui/x11_backend.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/x_display_probe.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"
#include "tests/ui/ui_test_support.h"

namespace main_window_test {
namespace {

using Clock = std::chrono::steady_clock;

class SecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = velmora::testing::SharedXvfbDisplay();
    if (display_.empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    // The second start finds the same lock folder and data folder as this process.
    const auto root = dir_.path();
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // The started program keeps its settings in its current directory: one of the test's own,
    // not the folder ctest runs the test in.
    std::filesystem::create_directories(root / "cwd");
    previous_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(root / "cwd");
  }
  void TearDown() override {
    if (!previous_directory_.empty())
      std::filesystem::current_path(previous_directory_);
  }

  HarnessOptions X11() {
    HarnessOptions o;
    o.real_clock = true;  // the X11 waits here run in real time
    o.backend = [name = display_]() -> std::unique_ptr<vp::Backend> {
      return vp::X11Backend::Open(name);
    };
    return o;
  }

  // Starts Velmora3 with the arguments and runs this process's messages until it has ended;
  // returns its exit code (-1: it did not end in time).
  int RunSecondStart(const std::vector<std::string>& args, int timeout_s = 30) {
    pid_t pid = 0;
    if (vp::SpawnProcess(VELMORA3_PATH, args, &pid) != 0)
      return -2;
    return WaitForExit(pid, timeout_s);
  }

  int WaitForExit(pid_t pid, int timeout_s) {
    const auto end = Clock::now() + std::chrono::seconds(timeout_s);
    int status = 0;
    while (Clock::now() < end) {
      if (::waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      PumpFor(20);
    }
    vp::WaitForProcessExit(pid, vp::Clock::Duration(60'000), vp::RealClock::Instance());
    return -1;
  }

  template <typename Done>
  bool PumpUntil(Done done, int timeout_ms = 10'000) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done() && Clock::now() < end)
      PumpFor(20);
    return done();
  }

  void PumpFor(int ms) {
    vp::WaitForEventOrMessage(nullptr, -1, vp::Clock::Duration(ms));
    vp::PumpWaitingMessages(vp::PumpFilter::kAll);
  }

  std::string CommandFile() const {
    std::stringstream s;
    s << std::ifstream(dir_.path() / "data" / "zorel" / "commandline.txt").rdbuf();
    return s.str();
  }

  std::string display_;
  velmora::testing::TempDir dir_;
  std::filesystem::path previous_directory_;
};

TEST_F(SecondStartTest, SwitchesReachTheRunningMainWindow) {
  MainWindowHarness h(X11());
  CQZinMainDlg& w = h.Create();
  ASSERT_TRUE(w.hwnd());
  EXPECT_EQ(RunSecondStart({"-P", "10.0.0.5", "-o", "2", "-u", "anna"}), 0);
  EXPECT_TRUE(PumpUntil([&] { return w.IsCommandFileSeen(); }));
  EXPECT_EQ(CommandFile(), "Action=Presentation\r\nIP=10.0.0.5\r\nID=2\r\nName=anna\r\nLoginCode=");
}

TEST_F(SecondStartTest, BlockedStartBringsTheMinimisedWindowBack) {
  vp::InstanceLock lock("Vel_mora3");
  ASSERT_TRUE(lock.held());
  MainWindowHarness h(X11());
  CQZinMainDlg& w = h.Create();
  vp::ShowWindow(w.hwnd(), vp::SW_MINIMIZE);
  ASSERT_TRUE(vp::IsIconic(w.hwnd()));
  EXPECT_EQ(RunSecondStart({}), 0);
  EXPECT_TRUE(PumpUntil([&] { return !vp::IsIconic(w.hwnd()); }));
  EXPECT_FALSE(w.IsCommandFileSeen());
}

TEST_F(SecondStartTest, CompanionCommonWindowIgnoringCloseDoesNotHoldTheStart) {
  vp::WindowSystem system(vp::X11Backend::Open(display_), vp::RealClock::Instance());
  vp::testing::RecordingWindow companion, common;
  ASSERT_TRUE(companion.Create(vp::testing::TopLevel({10, 10, 110, 60}, "Kestrane", "Kestrane")));
  ASSERT_TRUE(
      common.Create(vp::testing::TopLevel({10, 80, 110, 130}, "Kestrane", "Kestrane_common")));
  common.handler = [](uint32_t m, vp::WParam, vp::LParam) -> std::optional<vp::LResult> {
    if (m == vp::WM_CLOSE)
      return 0;  // stays open
    return std::nullopt;
  };
  const auto started = Clock::now();
  EXPECT_EQ(RunSecondStart({"-A"}), 0);
  const auto took = Clock::now() - started;
  EXPECT_GE(took, std::chrono::seconds(9));
  PumpUntil([&] { return !companion.Of({vp::WM_COMMAND}).empty(); });
  const auto commands = companion.Of({vp::WM_COMMAND});
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].w, 10221u);
  EXPECT_GE(common.Of({vp::WM_CLOSE}).size(), 1u);
  EXPECT_FALSE(vp::IsWindowVisible(companion.hwnd()));
  EXPECT_EQ(CommandFile(), "Action=StopAll");
}

TEST_F(SecondStartTest, TheProgramShowsItsWindowAndEndsCleanlyOnClose) {
  vp::WindowSystem system(vp::X11Backend::Open(display_), vp::RealClock::Instance());
  ASSERT_TRUE(SetScreenSaverTimeout(display_, 600));

  pid_t pid = 0;
  ASSERT_EQ(vp::SpawnProcess(VELMORA3_PATH, {}, &pid), 0);
  const std::string cls = "Vel_mora3", title = "Velmora3";
  vp::Hwnd main_window;
  EXPECT_TRUE(PumpUntil([&] { return bool(main_window = vp::FindWindow(&cls, &title)); }, 30'000));
  EXPECT_TRUE(PumpUntil([&] { return vp::IsWindowVisible(main_window); }));
  // The desktop shows the program's icon.
  const IconSize icon = WindowIconSize(display_, "Velmora3");
  EXPECT_EQ(icon.width, 49);
  EXPECT_EQ(icon.height, 49);
  // What the screen shows of the started program, for review.
  PumpFor(300);
  const vp::Surface shown = GrabScreen(display_, WindowRectByTitle(display_, "Velmora3"));
  EXPECT_EQ(shown.width(), 320);
  std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  EXPECT_TRUE(vp::WritePngFile(shown, std::string(VELMORA_ARTEFACT_DIR) + "/velmora3-x11.png"));
  EXPECT_TRUE(PumpUntil([&] { return ScreenSaverTimeout(display_) == 0; }));
  // A second copy is blocked meanwhile.
  EXPECT_FALSE(vp::InstanceLock("Vel_mora3").held());

  vp::PostMessage(main_window, vp::WM_CLOSE);
  EXPECT_EQ(WaitForExit(pid, 30), 0);
  EXPECT_EQ(ScreenSaverTimeout(display_), 600);
  EXPECT_TRUE(vp::InstanceLock("Vel_mora3").held());
}

TEST_F(SecondStartTest, DisplayModesOfThePrimaryOutput) {
  vp::XRandrDisplayModeList modes(display_);
  EXPECT_TRUE(modes.Has(1920, 1080));
  EXPECT_FALSE(modes.Has(1921, 1080));
  EXPECT_TRUE(vp::XRandrDisplayModeList("no-such-display:99").Modes().empty());
}

}  // namespace
}  // namespace main_window_test
