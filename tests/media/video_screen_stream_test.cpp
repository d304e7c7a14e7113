// VideoScreenStream with a fake encoder program (started as a real process) and fake encoder
// plug-ins.
#include "JXSClientSDK/JXSClientMedia/VideoScreenStream.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/media/http_test_client.h"
#include "tests/support/temp_dir.h"

// Must match the struct in the fake plug-in field for field: the pointer comes through a C symbol,
// so neither compiler nor linker would notice a difference.
struct FakeScreenVidEncRecord {
  int start_calls;
  int stop_calls;
  int arguments[7];
  int start_result;
};

namespace {

using velmora::platform::PluginPath;
using velmora::platform::ProgramFolder;
using velmora::testing::FreeLoopbackPort;

// Signal 0 sends nothing and just tests whether the process exists. A zombie still exists, so true
// means that the process was reaped as well as ended.
bool ProcessGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// No child of this process is running or waiting to be reaped.
bool NoChildrenLeft() {
  int status = 0;
  // With WNOHANG, waitpid returns 0 while children run and the id of one it reaps, so only the
  // ECHILD error means that there are none.
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// Runs the stream against a real child process. The child inherits the two environment variables,
// and its record file is the way back by which tests see its id, its arguments and the SIGTERM it
// caught.
class EncoderProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = dir_.path() / "record.txt";
    setenv("FAKE_R5MX_RECORD", record_.c_str(), 1);
    UseMode("listen");
  }
  // The environment belongs to the whole test process, so leftovers would reach later tests.
  void TearDown() override {
    unsetenv("FAKE_R5MX_RECORD");
    unsetenv("FAKE_R5MX_MODE");
  }
  // The encoder reads its mode once at startup, so this must come before Start.
  void UseMode(const char* mode) { setenv("FAKE_R5MX_MODE", mode, 1); }

  ScreenEncoderSetup EncoderSetup() {
    ScreenEncoderSetup setup;
    setup.library_path = dir_.path() / "libScreenVidEnc.so";  // absent
    setup.program_path = ProgramFolder() / "fake_r5mx_encoder";
    return setup;
  }

  // A file that does not exist yet gives an empty list.
  std::vector<std::string> RecordLines() {
    std::ifstream in(record_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }
  // Process ids of every encoder started so far, in order.
  std::vector<pid_t> StartedPids() {
    std::vector<pid_t> pids;
    for (const auto& line : RecordLines()) {
      if (line.rfind("pid ", 0) == 0)
        pids.push_back(static_cast<pid_t>(std::stol(line.substr(4))));
    }
    return pids;
  }

  velmora::testing::TempDir dir_;
  std::filesystem::path record_;
};

// Neither path exists. The stream can still be built, Start reports the problem, and Stop with
// nothing running counts as success.
TEST(VideoScreenStreamTest, WithoutAnyEncoderStartReportsNotInstalled) {
  velmora::testing::TempDir dir;
  ScreenEncoderSetup setup;
  setup.library_path = dir.path() / "libScreenVidEnc.so";
  setup.program_path = dir.path() / "R5MXx64.exe";
  VideoScreenStream stream(setup);
  EXPECT_FALSE(stream.IsProgramMode());
  EXPECT_EQ(stream.Start(0, 0, 640, 480, 23456, 0, 1), SDK_E_R5MX_NOT_INSTALLED);
  EXPECT_FALSE(stream.IsRunning());
  EXPECT_EQ(stream.Stop(), 0);
}

TEST(VideoScreenStreamTest, TheInstalledSetupLooksNextToTheProgram) {
  const ScreenEncoderSetup setup = ScreenEncoderSetup::Installed();
  EXPECT_EQ(setup.library_path, PluginPath("ScreenVidEnc"));
  EXPECT_EQ(setup.program_path, ProgramFolder() / "R5MXx64.exe");
  // A normal build installs neither, so the feature reports itself missing.
  VideoScreenStream stream;
  EXPECT_EQ(stream.Start(0, 0, 640, 480, FreeLoopbackPort(), 0, 0), SDK_E_R5MX_NOT_INSTALLED);
}

TEST_F(EncoderProgramTest, StartsTheProgramWithItsArgumentsAndStopsIt) {
  VideoScreenStream stream(EncoderSetup());
  ASSERT_TRUE(stream.IsProgramMode());
  const uint16_t port = FreeLoopbackPort();
  ASSERT_EQ(stream.Start(480, 270, 320, 240, port, 0, 1), 0) << stream.GetErrorText();
  EXPECT_TRUE(stream.IsRunning());
  // The encoder writes both lines before it opens its port, and Start checks that port by
  // connecting, so the lines are there once Start has returned.
  const auto lines = RecordLines();
  ASSERT_EQ(lines.size(), 2u);
  // The first word is argv[0], which is R5MXx64.exe although the file started here has another
  // name. The port is argv[5], where the fake encoder looks for it.
  EXPECT_EQ(lines[1], "args R5MXx64.exe 480 270 320 240 " + std::to_string(port) + " 0 1");

  EXPECT_EQ(stream.Stop(), 0);
  EXPECT_FALSE(stream.IsRunning());
  // The fake's SIGTERM handler writes this line, so the encoder was asked to end and not killed
  // outright.
  EXPECT_EQ(RecordLines().back(), "term");
  EXPECT_TRUE(ProcessGone(StartedPids().front()));  // ended and reaped, no zombie left
}

TEST_F(EncoderProgramTest, StartTwiceStopsTheFirstEncoder) {
  VideoScreenStream stream(EncoderSetup());
  ASSERT_EQ(stream.Start(0, 0, 100, 100, FreeLoopbackPort(), 0, 0), 0);
  ASSERT_EQ(stream.Start(0, 0, 200, 200, FreeLoopbackPort(), 0, 0), 0);
  const auto pids = StartedPids();
  ASSERT_EQ(pids.size(), 2u);
  // The first encoder must be gone and reaped by the time the second Start returns, with just the
  // newer one left.
  EXPECT_TRUE(ProcessGone(pids[0]));
  EXPECT_FALSE(ProcessGone(pids[1]));
  EXPECT_TRUE(stream.IsRunning());
  EXPECT_EQ(stream.Stop(), 0);
  EXPECT_TRUE(ProcessGone(pids[1]));
}

TEST_F(EncoderProgramTest, AnEncoderThatNeverListensFailsTheStart) {
  // In "silent" the process lives on without opening its port, in "exit" it ends with status 3 at
  // once. Start must return the same error for both.
  for (const char* mode : {"silent", "exit"}) {
    SCOPED_TRACE(mode);
    UseMode(mode);
    // Declared before the stream that gets its address, so it is destroyed after it.
    velmora::platform::ManualClock clock(/*auto_advance=*/true);
    ScreenEncoderSetup setup = EncoderSetup();
    setup.clock = &clock;
    VideoScreenStream stream(setup);
    EXPECT_EQ(stream.Start(0, 0, 100, 100, FreeLoopbackPort(), 0, 0), SDK_E_R5MX_START);
    EXPECT_FALSE(stream.IsRunning());
    // Checked while the stream still exists, so the failed Start itself has to end and reap the
    // silent process, not the destructor.
    EXPECT_TRUE(NoChildrenLeft());
  }
}

TEST_F(EncoderProgramTest, AnEncoderIgnoringSigtermIsKilled) {
  UseMode("ignore-term");
  VideoScreenStream stream(EncoderSetup());
  ASSERT_EQ(stream.Start(0, 0, 100, 100, FreeLoopbackPort(), 0, 0), 0);
  EXPECT_EQ(stream.Stop(), 0);
  EXPECT_TRUE(ProcessGone(StartedPids().front()));
  // With SIGTERM ignored the handler never runs, so the record has no "term" line.
  EXPECT_NE(RecordLines().back(), "term");
}

TEST_F(EncoderProgramTest, IsRunningTurnsFalseWhenTheEncoderEndsByItself) {
  UseMode("exit-after-accept");
  VideoScreenStream stream(EncoderSetup());
  ASSERT_EQ(stream.Start(0, 0, 100, 100, FreeLoopbackPort(), 0, 0), 0);
  // The start's own check connection makes this encoder end.
  bool running = true;
  // Polls for up to 500 times 10 ms, about five seconds, because the encoder ends in its own time
  // after accepting the connection.
  for (int i = 0; i < 500 && running; ++i) {
    running = stream.IsRunning();
    if (running)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(running);
  // Stop has not been called yet, so noticing the end must also have reaped the process.
  EXPECT_TRUE(ProcessGone(StartedPids().front()));
  EXPECT_EQ(stream.Stop(), 0);
}

TEST_F(EncoderProgramTest, AProgramThatCannotStartIsReported) {
  // Runnable by its mode bits but not a valid program.
  const auto program = dir_.path() / "R5MXx64.exe";
  // The stream closes at the end of this statement; a file still open for writing could not be
  // executed, and that would be a different failure.
  std::ofstream(program) << "not a program";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ScreenEncoderSetup setup = EncoderSetup();
  setup.program_path = program;
  VideoScreenStream stream(setup);
  ASSERT_TRUE(stream.IsProgramMode());
  // A program that cannot be executed gets its own code, distinct from SDK_E_R5MX_START for one
  // that runs but never listens.
  EXPECT_EQ(stream.Start(0, 0, 100, 100, FreeLoopbackPort(), 0, 0), SDK_E_CREATE_OBJECT);
  EXPECT_EQ(stream.GetErrorDetail(), "Process");
  EXPECT_FALSE(stream.IsRunning());
}

class EncoderLibraryTest : public ::testing::Test {
 protected:
  // The plug-in's call record; the stream loads the same library, so both see one copy.
  FakeScreenVidEncRecord& Record(const char* name) {
    // The handle is kept in libraries_ so that the returned reference stays valid until the
    // fixture is destroyed, which is after the streams local to the test body.
    libraries_.emplace_back(std::make_unique<velmora::platform::SharedLibrary>(PluginPath(name)));
    auto* state = libraries_.back()->Symbol<FakeScreenVidEncRecord*()>("FakeScreenVidEncState");
    EXPECT_NE(state, nullptr);
    FakeScreenVidEncRecord& record = *state();
    // The record is a global of the library and may keep the counts of an earlier test if the
    // library stayed loaded.
    record = {};
    return record;
  }
  ScreenEncoderSetup EncoderSetup(const char* name) {
    ScreenEncoderSetup setup;
    setup.library_path = PluginPath(name);
    setup.program_path = ProgramFolder() / "fake_r5mx_encoder";  // not used: the library wins
    return setup;
  }
  std::vector<std::unique_ptr<velmora::platform::SharedLibrary>> libraries_;
};

TEST_F(EncoderLibraryTest, PassesTheRectangleToThePluginAndStopsIt) {
  FakeScreenVidEncRecord& record = Record("FakeScreenVidEnc");
  {
    VideoScreenStream stream(EncoderSetup("FakeScreenVidEnc"));
    EXPECT_FALSE(stream.IsProgramMode());
    ASSERT_EQ(stream.Start(480, 270, 320, 240, 23456, 0, 1), 0);
    EXPECT_TRUE(stream.IsRunning());
    EXPECT_THAT(record.arguments, ::testing::ElementsAre(480, 270, 320, 240, 23456, 0, 1));
    // The counter is read after Start so that the stop made there does not blur the check: Stop
    // must add exactly one.
    const int stops_before = record.stop_calls;  // Start stops a previous encoder first
    EXPECT_EQ(stream.Stop(), 0);
    EXPECT_EQ(record.stop_calls, stops_before + 1);
    EXPECT_FALSE(stream.IsRunning());

    // The zeroed record made the first Start succeed with result 0; a result of -7 must become the
    // stream's own error code.
    record.start_result = -7;
    EXPECT_EQ(stream.Start(0, 0, 1, 1, 23456, 0, 0), SDK_E_R5MX_START);
    EXPECT_FALSE(stream.IsRunning());
  }
  // Both starts reached the plug-in, the failed one included.
  EXPECT_EQ(record.start_calls, 2);
}

TEST_F(EncoderLibraryTest, AnIncompletePluginIsReported) {
  // The returned reference is not needed here, but the call also checks that the plug-in loads.
  Record("FakeScreenVidEncNoStart");
  VideoScreenStream old_library(EncoderSetup("FakeScreenVidEncNoStart"));
  EXPECT_EQ(old_library.Start(0, 0, 1, 1, 23456, 0, 0), SDK_E_R5MX_TOO_OLD);
  EXPECT_EQ(old_library.Stop(), 0);

  FakeScreenVidEncRecord& record = Record("FakeScreenVidEncNoStop");
  VideoScreenStream no_stop(EncoderSetup("FakeScreenVidEncNoStop"));
  // A missing stop entry is reported even though nothing was started, and the zero count below
  // shows that the start entry was not called.
  EXPECT_EQ(no_stop.Stop(), SDK_E_R5MX_NO_STOP);
  EXPECT_EQ(record.start_calls, 0);
}

}  // namespace
