// How the main program ends when it is not closed from its window: a termination signal runs the
// same exit as the close button (the screen saver's time-out back, the receiver logged out), and
// an X server that goes away ends it at once with status 1, with no sanitizer report and with
// the single-instance lock free for the next start. Velmora3 runs as a process on an Xvfb of this
// test's own, against the test receiver, and is watched from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/data_folder/settings_file.h"
#include "platform/system/atomic_file.h"
#include "platform/system/instance_lock.h"
#include "platform/system/process.h"
#include "tests/app/x_display_probe.h"
#include "tests/support/whole_program_test.h"
#include "tools/desktop-driver/presenter_steps.h"
#include "tools/desktop-driver/receiver_ports.h"
#include "tools/desktop-driver/x_desktop_driver.h"
#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"

namespace {

namespace vp = velmora::platform;
using velmora::testing::Eventually;
namespace wire = velmora::test_receiver::wire;
using namespace std::chrono_literals;

constexpr int kScreenSaverSeconds = 600;
constexpr const char* kInstanceLockName = "Vel_mora3";

// A report of any of the sanitizers the test build uses, in the program's error output.
bool HasSanitizerReport(const std::string& errors) {
  for (const char* mark : {"Sanitizer", "runtime error:"}) {
    if (errors.find(mark) != std::string::npos)
      return true;
  }
  return false;
}

class ProgramEndTest : public velmora::testing::WholeProgramTest {
 protected:
  ProgramEndTest() : WholeProgramTest({1024, 768}) {}

  void SetUp() override {
    WholeProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    std::ofstream(start_folder() / velmora::base::kSettingsFileName)
        << "[JXS]\nLogFile2=" << (start_folder() / "client.log").string() << "\n";
    ASSERT_TRUE(main_window_test::SetScreenSaverTimeout(display(), kScreenSaverSeconds));
  }

  // The test receiver at the ports the program looks at; the program's login starts the picture
  // full screen on it.
  void StartReceiver() {
    ports_lock_ = std::make_unique<velmora::desktop_driver::ReceiverPortsLock>();
    ASSERT_TRUE(ports_lock_->held());
    velmora::test_receiver::ReceiverConfig config;
    config.control_port = velmora::desktop_driver::kReceiverControlPort;
    config.discovery_port = velmora::desktop_driver::kReceiverDiscoveryPort;
    config.login_code = std::to_string(std::random_device()() % 9000 + 1000);
    const vp::Size screen = desk().ScreenSize();
    config.width = static_cast<uint16_t>(screen.width);
    config.height = static_cast<uint16_t>(screen.height);
    receiver_ = std::make_unique<velmora::test_receiver::TestReceiver>(config);
    image_ =
        std::make_unique<velmora::test_receiver::ImageStreamServer>(screen.width, screen.height);
    receiver_->SetImageConnectionHandler(image_->Handler());
    ASSERT_EQ(receiver_->Start(), 0) << "the receiver's ports are taken on this machine";
  }

  // Starts Velmora3 with its error output kept, and waits for its window.
  void StartProgram() {
    errors_file_ = (home() / "errors.txt").string();
    program_ = Start("/bin/sh", {"-c", "exec \"$0\" 2>" + errors_file_, VELMORA3_PATH});
    ASSERT_NE(program_, 0);
    ASSERT_TRUE(desk().WaitForTopLevel(velmora::desktop_driver::kMainWindowTitle, 30s))
        << "no main window";
    // The program keeps the screen saver off while it runs.
    ASSERT_TRUE(
        Eventually([&] { return main_window_test::ScreenSaverTimeout(display()) == 0; }, 10s));
  }

  // Logs in through the start-up search's dialogs; the login starts the picture.
  void Project() {
    ASSERT_NO_FATAL_FAILURE(StartReceiver());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_EQ(velmora::desktop_driver::LogInThroughDialogs(desk(), receiver_->config().login_code),
              "");
    ASSERT_TRUE(Eventually([&] { return image_->BlockCount() > 0; })) << "no picture came";
  }

  std::string Errors() {
    std::string text;
    vp::ReadWholeFile(errors_file_, &text);
    return text;
  }

  std::unique_ptr<velmora::desktop_driver::ReceiverPortsLock> ports_lock_;
  std::unique_ptr<velmora::test_receiver::TestReceiver> receiver_;
  std::unique_ptr<velmora::test_receiver::ImageStreamServer> image_;
  pid_t program_ = 0;
  std::string errors_file_;
};

TEST_F(ProgramEndTest, SigtermWhileProjectingRunsTheExit) {
  ASSERT_NO_FATAL_FAILURE(Project());
  const size_t stops = receiver_->CountFrames(wire::kStopPlayImage);
  ASSERT_EQ(::kill(program_, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(program_, 30s), 0);
  EXPECT_EQ(main_window_test::ScreenSaverTimeout(display()), kScreenSaverSeconds);
  // The logout stops the picture before it closes the connection.
  EXPECT_GT(receiver_->CountFrames(wire::kStopPlayImage), stops) << "no logout";
  EXPECT_TRUE(receiver_->WaitForNoConnection(10'000));
  EXPECT_FALSE(HasSanitizerReport(Errors())) << Errors();
}

TEST_F(ProgramEndTest, SigintAndSighupRunTheExitToo) {
  for (const int signal_number : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_EQ(::kill(program_, signal_number), 0);
    EXPECT_EQ(WaitForExit(program_, 30s), 0);
    EXPECT_EQ(main_window_test::ScreenSaverTimeout(display()), kScreenSaverSeconds);
    EXPECT_FALSE(HasSanitizerReport(Errors())) << Errors();
  }
}

// While projecting, the window, the screen capture and the activity monitor each have a
// connection to the display; idle, the window's is the one drawing text.
TEST_F(ProgramEndTest, ADisplayThatGoesAwayEndsTheProgramOnceAndFreesTheLock) {
  for (const bool projecting : {true, false}) {
    SCOPED_TRACE(projecting ? "projecting" : "idle");
    if (!has_display()) {
      ASSERT_TRUE(StartDisplay());
    }
    if (projecting) {
      ASSERT_NO_FATAL_FAILURE(Project());
    } else {
      ASSERT_NO_FATAL_FAILURE(StartProgram());
    }
    EndDisplay();
    EXPECT_EQ(WaitForExit(program_, 30s), 1);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("the connection to the X display was lost"), std::string::npos) << errors;
    EXPECT_FALSE(HasSanitizerReport(errors)) << errors;
    // A new start would get the single-instance lock.
    const vp::InstanceLock lock(kInstanceLockName);
    EXPECT_EQ(lock.result(), vp::InstanceLock::Result::kCreated);
  }
}

}  // namespace
