// A second start's switches carried out by the running window on a receiver: the test receiver on
// loopback, the window headless, the screen synthetic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "JXSClientSDK/JXSClient/IBClient.h"
#include "app/command_file/command_file_writer.h"
#include "platform/capture/synthetic_frame_source.h"
#include "tests/app/main_window_fixture.h"
#include "tests/facade/facade_fixture.h"
#include "tests/media/http_test_client.h"
#include "tests/stream/stream_fixtures.h"
#include "tests/support/temp_dir.h"

namespace main_window_test {
namespace {

namespace fs = std::filesystem;
namespace wire = velmora::test_receiver::wire;
using velmora::test_receiver::ReceiverConfig;
using velmora::test_receiver::TestReceiver;

// Takes switches the whole way to a receiver: SecondStart turns them into a command file in the
// window's data folder, posts the command that makes the window read it, and pumps its messages.
// The tests then compare the state of the window's SDK object with what the receiver got. SetUp
// starts the receiver before it prepares the harness, because the SDK's port lists come from the
// running receiver. The window itself is made by Create() in each test, and SecondStart needs it
// to exist.
class CommandFileReceiverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("VELMORA_WEBLING_BIND", "127.0.0.1", 1); }

  void SetUp() override {
    ReceiverConfig config = velmora::testing::SmallReceiver();
    config.login_code = "4321";
    config.media_port = velmora::testing::FreeLoopbackPort();
    image_ =
        std::make_unique<velmora::test_receiver::ImageStreamServer>(config.width, config.height);
    receiver_ = std::make_unique<TestReceiver>(config);
    receiver_->SetImageConnectionHandler(image_->Handler());
    // A failure here skips the rest of SetUp and the test body, but TearDown still runs, with
    // harness_ empty.
    ASSERT_EQ(receiver_->Start(), 0);
    IBClient::UseFrameSourceFactory(std::make_shared<velmora::testing::SyntheticFactory>(640, 480));

    HarnessOptions options;
    options.real_clock = true;  // the SDK's waits run on the real clock
    harness_ = std::make_unique<MainWindowHarness>(options);
    harness_->services.sdk.control_ports = {receiver_->control_port()};
    harness_->services.sdk.image_ports = {receiver_->image_port()};
    // Objects made here capture a synthetic 640 by 480 picture, so no real screen is needed.
    harness_->services.sdk.make = [] {
      auto client =
          std::make_unique<velmora::app::CQZJXSClientEx>(main_window_test::TestClientEnvironment());
      client->SetCaptureFactory(
          [] { return std::make_unique<velmora::platform::SyntheticFrameSource>(640, 480); });
      return client;
    };
  }
  void TearDown() override {
    // The reverse of the set-up: the window and its SDK objects end while the receiver is still
    // there, and the receiver ends before the image server whose handler it was given.
    harness_.reset();
    receiver_.reset();
    image_.reset();
    // The factory is set on the class, not on an object, so it would otherwise stay in force for
    // later tests.
    IBClient::UseFrameSourceFactory(nullptr);
  }
  void SecondStart(const std::string& command_line) {
    const std::string path =
        velmora::app::CommandFilePath(harness_->services.settings.local_app_data);
    // Opening a file for writing does not create its folder.
    fs::create_directories(fs::path(path).parent_path());
    // The command line must hold a known switch, as CommandFileLines gives no value without one.
    // The stream closes with this statement, so the file is complete before the message is posted.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << velmora::app::CommandFileText(*velmora::app::CommandFileLines(command_line));
    vp::PostMessage(harness_->window->hwnd(), vp::WM_COMMAND, 10221, 0);
    harness_->Pump();
  }

  std::unique_ptr<velmora::test_receiver::ImageStreamServer> image_;
  std::unique_ptr<TestReceiver> receiver_;
  std::unique_ptr<MainWindowHarness> harness_;
};

TEST_F(CommandFileReceiverTest, SwitchesMakeTheRunningWindowProjectAtPositionTwo) {
  CQZinMainDlg& w = harness_->Create();
  SecondStart("-P 127.0.0.1 -o 2 -c 4321");
  ASSERT_EQ(w.CommandFileClientCount(), 1);
  EXPECT_EQ(w.CommandFileClient(0).GetState(), SDK_STATE_IMAGE)
      << w.CommandFileClient(0).GetErrorText();
  const auto start = receiver_->WaitForFrame(wire::kStartPlayAckImage, 5000);
  ASSERT_TRUE(start.has_value());
  // The first payload byte carries the position, so "-o 2" must arrive as the top right one.
  EXPECT_EQ(start->payload.at(0), PLAY_POSITION_TOP_RIGHT);
  const auto logins = receiver_->Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].accepted);
  EXPECT_EQ(ClientOf(w).GetState(), SDK_STATE_DISCONNECTED) << "the window's own receiver";

  // Pause and stop carry no code: they act on the object that the first command logged in.
  SecondStart("-F 127.0.0.1");
  EXPECT_EQ(w.CommandFileClient(0).GetState(), SDK_STATE_IMAGE_PAUSED);
  SecondStart("-X 127.0.0.1");
  EXPECT_EQ(w.CommandFileClient(0).GetState(), SDK_STATE_IDLE);
}

TEST_F(CommandFileReceiverTest, VideoSwitchPlaysTheFileOnTheReceiver) {
  velmora::testing::TempDir dir;
  const std::string file = (dir.path() / "talk clip.mp4").string();
  std::ofstream(file, std::ios::binary) << std::string(4000, 'v');
  CQZinMainDlg& w = harness_->Create();
  // The blank in the file name makes the quotes necessary; without them the path would end after
  // "talk".
  SecondStart("-V 127.0.0.1 \"" + file + "\" -c 4321");
  ASSERT_TRUE(receiver_->WaitForFrame(wire::kPlayVideo, 5000).has_value());
  ASSERT_EQ(w.CommandFileClientCount(), 1);
  // The receiver's pre-buffer is full: the play settles.
  ASSERT_TRUE(receiver_->SendEvent(wire::kDeviceNotice, {0xB6}));
  // The play settles some time after the event, so the state is read only when the object is no
  // longer busy.
  EXPECT_TRUE(velmora::testing::WaitUntil([&] { return !w.CommandFileClient(0).IsBusy(); }));
  EXPECT_EQ(w.CommandFileClient(0).GetState(), SDK_STATE_MEDIA);
}

TEST_F(CommandFileReceiverTest, WrongCodeLeavesTheObjectDisconnected) {
  CQZinMainDlg& w = harness_->Create();
  // 1111 has the right form and passes the value check, so it is the receiver that refuses it. The
  // object is still made and stays in the window's list.
  SecondStart("-P 127.0.0.1 -o 2 -c 1111");
  ASSERT_EQ(w.CommandFileClientCount(), 1);
  EXPECT_EQ(w.CommandFileClient(0).GetState(), SDK_STATE_DISCONNECTED);
  EXPECT_EQ(receiver_->CountFrames(wire::kStartPlayAckImage), 0u);
}

}  // namespace
}  // namespace main_window_test
