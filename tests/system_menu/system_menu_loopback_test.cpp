// Menu commands that talk to a receiver, against the in-process test receiver on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "JXSClientSDK/JXSClient/IBClient.h"
#include "app/system_menu/system_menu_commands.h"
#include "platform/capture/synthetic_frame_source.h"
#include "tests/app/main_window_fixture.h"
#include "tests/stream/stream_fixtures.h"
#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"

namespace {

using namespace main_window_test;
namespace wire = velmora::test_receiver::wire;
using velmora::test_receiver::ImageStreamServer;
using velmora::test_receiver::ReceiverConfig;
using velmora::test_receiver::TestReceiver;

// The receiver, the image server and both synthetic frame sources share this one size, so frames
// arrive in the dimensions the receiver was set up with.
constexpr int kWidth = 640, kHeight = 480;

// Each test starts with the main window logged in to a running receiver and a full-screen stream
// already playing. Menu commands are then sent as window messages, and the result is read from the
// receiver's frame counts and the client's state.
class SystemMenuLoopbackTest : public ::testing::Test {
 protected:
  SystemMenuLoopbackTest() : h(Options()) {}
  static HarnessOptions Options() {
    HarnessOptions options;
    options.real_clock = true;
    return options;
  }
  void SetUp() override {
    // The factory is static on IBClient and would outlast this fixture, so TearDown puts nullptr
    // back.
    IBClient::UseFrameSourceFactory(
        std::make_shared<velmora::testing::SyntheticFactory>(kWidth, kHeight));
    ReceiverConfig config;
    config.width = kWidth;
    config.height = kHeight;
    config.codings = {2, 4};
    config.login_code = "Zq7x";
    image = std::make_unique<ImageStreamServer>(kWidth, kHeight);
    receiver = std::make_unique<TestReceiver>(config);
    receiver->SetImageConnectionHandler(image->Handler());
    ASSERT_EQ(receiver->Start(), 0);
    // The receiver has to be started and this lambda set before h.Create(), which builds the
    // client: the control port is read from the receiver when the lambda runs.
    h.services.sdk.make = [this] {
      auto c = std::make_unique<velmora::app::CQZJXSClientEx>(TestClientEnvironment());
      c->SetControlPorts({receiver->control_port()});
      c->SetCaptureFactory([] {
        return std::make_unique<velmora::platform::SyntheticFrameSource>(kWidth, kHeight);
      });
      return c;
    };
    h.system_menu.forward_to = &commands;
    h.Create();
    client = &ClientOf(*h.window);
    // The code must equal config.login_code above. A failed login ends SetUp here, with the
    // client's error text in the report.
    ASSERT_EQ(client->Login(receiver->address(), "presenter", "Zq7x"), 0) << client->GetErrorText();
    // Best quality, as that command leaves it: the stream starts with LZO.
    client->SetImageCoding(IMAGE_CODING_LZO);
    ASSERT_EQ(client->StartPlayImage(PLAY_POSITION_FULL), 0) << client->GetErrorText();
  }
  void TearDown() override {
    h.window.reset();
    IBClient::UseFrameSourceFactory(nullptr);
  }
  // Takes the same route as a click: WM_COMMAND is posted to the window, and Pump() lets it be
  // handled before the test goes on to its checks.
  void Command(int id) {
    vp::PostMessage(h.window->hwnd(), vp::WM_COMMAND, static_cast<vp::WParam>(id), 0);
    h.Pump();
  }

  // Members are destroyed in reverse order, so the image server outlives the receiver that holds
  // its handler.
  std::unique_ptr<ImageStreamServer> image;
  std::unique_ptr<TestReceiver> receiver;
  MainWindowHarness h;
  velmora::app::SystemMenuCommands commands{{}};
  velmora::app::CQZJXSClientEx* client = nullptr;
};

TEST_F(SystemMenuLoopbackTest, QualityNormalRestartsTheRunningStreamWithJpeg) {
  EXPECT_EQ(client->GetImageCodingInUse(), IMAGE_CODING_LZO);
  // SetUp has already started the stream once, so the restart is measured as one more than this
  // count. No stop was sent before the command, which is why that count is compared with 1
  // directly.
  const size_t starts = receiver->CountFrames(wire::kStartPlayAckImage);
  Command(2018);
  EXPECT_EQ(receiver->CountFrames(wire::kStopPlayImage), 1u);
  EXPECT_EQ(receiver->CountFrames(wire::kStartPlayAckImage), starts + 1);
  EXPECT_EQ(client->GetState(), SDK_STATE_IMAGE);
  EXPECT_EQ(client->GetImageCodingInUse(), IMAGE_CODING_JPEG);
  EXPECT_EQ(h.window->settings().ReadJxsIniText("ProjectQualityOption"), "1");
  EXPECT_FALSE(static_cast<velmora::app::SystemMenuHost&>(*h.window).IsStartingProjection());
}

TEST_F(SystemMenuLoopbackTest, SearchServerAsksThenLogsOutAndSearchesAgain) {
  // The answer is what the dialog harness returns for the question: 0 refuses and leaves the
  // stream alone, 1 accepts and lets the logout proceed.
  h.dialogs.answer = 0;
  Command(2003);
  EXPECT_EQ(client->GetState(), SDK_STATE_IMAGE) << "a refusal keeps the projection";
  h.dialogs.answer = 1;
  Command(2003);
  // The receiver sees the connection close in its own time, so the test waits for that, with a
  // limit, before it looks at the client.
  EXPECT_TRUE(receiver->WaitForNoConnection(10'000));
  EXPECT_EQ(client->GetState(), SDK_STATE_DISCONNECTED);
  EXPECT_TRUE(client->m_strLoginCode.empty());
  EXPECT_EQ(h.window->UIState(), 0u);
  EXPECT_EQ(vp::GetWindowRect(h.window->hwnd()).Width(), CQZinMainDlg::kCompactWidth);
}

}  // namespace
