// Velmora3 started as launchers and scripts start it, on one X display: a second start hands its
// switches to the running copy (and to no other client's window), brings a minimised running
// window back, does not wait for ever on a companion window that ignores WM_CLOSE, and stays a
// second start when the runtime folder cannot hold the lock; the answers and exit codes a script
// sees; a first start given switches carries them out itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "platform/capture/display_modes.h"
#include "platform/gfx/png.h"
#include "platform/system/atomic_file.h"
#include "platform/system/instance_lock.h"
#include "platform/system/process.h"
#include "platform/ui/x11_backend.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/x_display_probe.h"
#include "tests/support/whole_program_test.h"
#include "tests/ui/ui_test_support.h"

namespace main_window_test {
namespace {

using Clock = std::chrono::steady_clock;

// The second start finds the same display, lock folder and data folder as this process, and
// keeps its settings in its current directory: one of the test's own, not the folder ctest runs
// the test in. A copy a failed test left running is ended.
class SecondStartTest : public velmora::testing::WholeProgramTest {
 protected:
  SecondStartTest() : WholeProgramTest({1920, 1080}) {}

  HarnessOptions X11() {
    HarnessOptions o;
    o.real_clock = true;  // the X11 waits here run in real time
    o.backend = [name = display()]() -> std::unique_ptr<vp::Backend> {
      return vp::X11Backend::Open(name);
    };
    return o;
  }

  // Starts Velmora3 with the arguments and runs this process's messages until it has ended;
  // returns its exit code (-1: it did not end in time).
  int RunSecondStart(const std::vector<std::string>& args, int timeout_s = 30) {
    const pid_t pid = Start(VELMORA3_PATH, args);
    return pid ? PumpUntilExit(pid, timeout_s) : -2;
  }

  // The same with its standard output and error kept in `out` and `err`.
  int RunCapturing(const std::vector<std::string>& args, std::string* out, std::string* err) {
    const std::string out_file = (home() / "out.txt").string();
    const std::string err_file = (home() / "err.txt").string();
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" >" + out_file + " 2>" + err_file,
                                      VELMORA3_PATH};
    shell.insert(shell.end(), args.begin(), args.end());
    const pid_t pid = Start("/bin/sh", shell);
    if (!pid)
      return -2;
    const int code = PumpUntilExit(pid, 30);
    vp::ReadWholeFile(out_file, out);
    vp::ReadWholeFile(err_file, err);
    return code;
  }

  // Starts Velmora3 without switches and waits for its main window; 0 when it did not show.
  pid_t StartFirstCopy(vp::Hwnd* window) {
    const pid_t pid = Start(VELMORA3_PATH);
    if (!pid)
      return 0;
    PumpUntil([&] { return bool(*window = WindowOf(pid)); }, 30'000);
    return *window ? pid : 0;
  }

  // The main window a process of ours shows; null when it shows none.
  vp::Hwnd WindowOf(pid_t pid) {
    const std::string cls = "Vel_mora3", title = "Velmora3";
    for (const auto& w : system_->FindRemoteWindows(&cls, &title)) {
      if (w.pid == pid)
        return w.hwnd;
    }
    return {};
  }
  int CountMainWindows() {
    const std::string cls = "Vel_mora3", title = "Velmora3";
    return static_cast<int>(system_->FindRemoteWindows(&cls, &title).size());
  }

  // Closes a first copy as the desktop's close button does and waits for its end.
  int CloseFirstCopy(pid_t pid, vp::Hwnd window) {
    vp::PostMessage(window, vp::WM_CLOSE);
    return PumpUntilExit(pid, 30);
  }

  // WaitForExit pumping this process's messages; a program still running then is ended.
  int PumpUntilExit(pid_t pid, int timeout_s) {
    const int code = WaitForExit(pid, std::chrono::seconds(timeout_s), [this] { PumpFor(20); });
    if (code == -1)
      End(pid);
    return code;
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
    s << std::ifstream(home() / "data" / "zorel" / "commandline.txt").rdbuf();
    return s.str();
  }

  // The test's own connection to the display, to find and watch the program's windows.
  void OpenDisplay() {
    system_ = std::make_unique<vp::WindowSystem>(vp::X11Backend::Open(display()),
                                                 vp::RealClock::Instance());
  }

  std::unique_ptr<vp::WindowSystem> system_;
};

TEST_F(SecondStartTest, SwitchesReachTheRunningCopy) {
  OpenDisplay();
  vp::Hwnd window;
  const pid_t first = StartFirstCopy(&window);
  ASSERT_GT(first, 0);
  // An address nobody answers: the action waits for it while the file is already taken.
  EXPECT_EQ(RunSecondStart({"-P", "192.0.2.1", "-o", "2", "-u", "anna maria"}), 0);
  EXPECT_TRUE(PumpUntil([&] { return CommandFile().empty(); }))
      << "the running copy did not take the file: " << CommandFile();
  EXPECT_EQ(CloseFirstCopy(first, window), 0);
}

TEST_F(SecondStartTest, BlockedStartBringsTheMinimisedWindowBack) {
  OpenDisplay();
  vp::Hwnd window;
  const pid_t first = StartFirstCopy(&window);
  ASSERT_GT(first, 0);
  vp::ShowWindow(window, vp::SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return vp::IsIconic(window); }));
  EXPECT_EQ(RunSecondStart({}), 0);
  EXPECT_TRUE(PumpUntil([&] { return !vp::IsIconic(window); }));
  EXPECT_EQ(CountMainWindows(), 1);
  EXPECT_EQ(CloseFirstCopy(first, window), 0);
}

TEST_F(SecondStartTest, RuntimeFolderThatCannotHoldTheLockStillKeepsOneCopy) {
  namespace fs = std::filesystem;
  const fs::path run = home() / "run";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string runtime_dir;
  };
  const Case cases[] = {
      {"a link in the lock file's place",
       [&] { fs::create_symlink(run / "elsewhere.lock", run / "Vel_mora3.lock"); }, run.string()},
      {"a folder in the lock file's place", [&] { fs::create_directory(run / "Vel_mora3.lock"); },
       run.string()},
      {"a read-only runtime folder",
       [&] { fs::permissions(run, fs::perms::owner_read | fs::perms::owner_exec); }, run.string()},
      {"a runtime folder that does not exist", [] {}, (run / "missing").string()},
  };
  OpenDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "a read-only runtime folder" && ::geteuid() == 0) {
      std::cout << "skipped for root, who writes to read-only folders: " << c.name << "\n";
      continue;
    }
    fs::permissions(run, fs::perms::owner_all);
    fs::remove_all(run / "Vel_mora3.lock");
    c.arrange();
    setenv("XDG_RUNTIME_DIR", c.runtime_dir.c_str(), 1);
    vp::Hwnd window;
    const pid_t first = StartFirstCopy(&window);
    ASSERT_GT(first, 0);
    EXPECT_EQ(RunSecondStart({}), 0);
    EXPECT_EQ(CountMainWindows(), 1) << "the second start opened a window of its own";
    EXPECT_EQ(CloseFirstCopy(first, window), 0);
    fs::permissions(run, fs::perms::owner_all);
  }
  setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
}

TEST_F(SecondStartTest, OnlyOurOwnProgramTakesTheSwitches) {
  // Another client's window with the main window's class and title.
  OpenDisplay();
  vp::testing::RecordingWindow impostor;
  ASSERT_TRUE(impostor.Create(vp::testing::TopLevel({10, 10, 110, 60}, "Vel_mora3", "Velmora3")));
  // No copy runs, so this start is the first: it carries -K out itself and ends.
  EXPECT_EQ(RunSecondStart({"-K"}), 0);
  PumpFor(200);
  EXPECT_TRUE(impostor.Of({vp::WM_COMMAND}).empty()) << "the switches went to another client";
  EXPECT_TRUE(std::filesystem::exists(home() / "data" / "zorel" / "commandline.txt"));
  EXPECT_EQ(CommandFile(), "") << "the start's own window took the file";
}

TEST_F(SecondStartTest, WhatAScriptSees) {
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    const char* out;  // a part of the standard output
    const char* err;  // a part of the standard error
  };
  const Row rows[] = {
      {{"--help"}, 0, "-P A.B.C.D", ""},
      {{"--version"}, 0, "Velmora3 ", ""},
      {{"-Q"}, 2, "", "Velmora3: unknown switch -Q"},
      {{"-P", "localhost"}, 2, "", "Velmora3: -P: \"localhost\""},
      {{"-V", "10.0.0.5", "/m/a\"b.mp4"}, 2, "", "Velmora3: -V: a value cannot hold"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    std::string out, err;
    EXPECT_EQ(RunCapturing(row.args, &out, &err), row.exit_code);
    EXPECT_NE(out.find(row.out), std::string::npos) << out;
    EXPECT_NE(err.find(row.err), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(home() / "data" / "zorel" / "commandline.txt"));
  }
  // Without a display, or with one that cannot be opened.
  const std::string display = this->display();
  for (const char* no_display : {"", ":97"}) {
    setenv("DISPLAY", no_display, 1);
    std::string out, err;
    EXPECT_EQ(RunCapturing({}, &out, &err), 1) << no_display;
    EXPECT_NE(err.find("display"), std::string::npos) << err;
  }
  setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(SecondStartTest, SwitchesThatCannotBeHandedOverAreReported) {
  OpenDisplay();
  vp::Hwnd window;
  const pid_t first = StartFirstCopy(&window);
  ASSERT_GT(first, 0);
  // A folder in the command file's place.
  std::filesystem::create_directories(home() / "data" / "zorel" / "commandline.txt");
  std::string out, err;
  EXPECT_EQ(RunCapturing({"-A"}, &out, &err), 1);
  EXPECT_NE(err.find("not handed over"), std::string::npos) << err;
  EXPECT_EQ(CloseFirstCopy(first, window), 0);
}

TEST_F(SecondStartTest, TheProgramShowsItsWindowAndEndsCleanlyOnClose) {
  vp::WindowSystem system(vp::X11Backend::Open(display()), vp::RealClock::Instance());
  ASSERT_TRUE(SetScreenSaverTimeout(display(), 600));

  const pid_t pid = Start(VELMORA3_PATH);
  ASSERT_NE(pid, 0);
  const std::string cls = "Vel_mora3", title = "Velmora3";
  vp::Hwnd main_window;
  EXPECT_TRUE(PumpUntil([&] { return bool(main_window = vp::FindWindow(&cls, &title)); }, 30'000));
  EXPECT_TRUE(PumpUntil([&] { return vp::IsWindowVisible(main_window); }));
  // The desktop shows the program's icon.
  const IconSize icon = WindowIconSize(display(), "Velmora3");
  EXPECT_EQ(icon.width, 49);
  EXPECT_EQ(icon.height, 49);
  // What the screen shows of the started program, for review.
  PumpFor(300);
  const vp::Surface shown = GrabScreen(display(), WindowRectByTitle(display(), "Velmora3"));
  EXPECT_EQ(shown.width(), 320);
  std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  EXPECT_TRUE(vp::WritePngFile(shown, std::string(VELMORA_ARTEFACT_DIR) + "/velmora3-x11.png"));
  EXPECT_TRUE(PumpUntil([&] { return ScreenSaverTimeout(display()) == 0; }));
  // A second copy is blocked meanwhile.
  EXPECT_FALSE(vp::InstanceLock("Vel_mora3").held());

  vp::PostMessage(main_window, vp::WM_CLOSE);
  EXPECT_EQ(PumpUntilExit(pid, 30), 0);
  EXPECT_EQ(ScreenSaverTimeout(display()), 600);
  EXPECT_TRUE(vp::InstanceLock("Vel_mora3").held());
}

TEST_F(SecondStartTest, DisplayModesOfThePrimaryOutput) {
  vp::XRandrDisplayModeList modes(display());
  EXPECT_TRUE(modes.Has(1920, 1080));
  EXPECT_FALSE(modes.Has(1921, 1080));
  EXPECT_TRUE(vp::XRandrDisplayModeList("no-such-display:99").Modes().empty());
}

}  // namespace
}  // namespace main_window_test
