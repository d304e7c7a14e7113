// A plug-in the program cannot load, seen in the window: the window's SDK object logged in to the
// test receiver on loopback with the media server or the encoders pointed at files that do not
// exist. The window names the failure with its own message and never shows a projection or a
// media play that is not running.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/app/main_window_fixture.h"
#include "tests/facade/facade_fixture.h"
#include "tests/stream/stream_fixtures.h"

namespace main_window_test {
namespace {

using namespace velmora::app;
namespace wire = velmora::testing::wire;

constexpr const char* kMissingPlugin = "/nonexistent/velmora-plugin.so";
constexpr int kPlayFullButton = 10034;
constexpr int kVideoModeButton = 10030;
constexpr int kPresentationModeButton = 10029;
constexpr int kVideoOpenButton = 10044;

class MainWindowPluginsTest : public velmora::testing::FacadeTest {
 protected:
  void TearDown() override {
    harness_.reset();
    receiver.reset();
    image.reset();
    IBClient::UseFrameSourceFactory(nullptr);
  }

  // The window logged in to a receiver of `config`; `configure` sets up its SDK object first.
  CQZinMainDlg& LoggedIn(velmora::testing::ReceiverConfig config,
                         const std::function<void(CQZJXSClientEx&)>& configure) {
    IBClient::UseFrameSourceFactory(std::make_shared<velmora::testing::SyntheticFactory>(640, 480));
    StartReceiver(config);
    HarnessOptions options;
    options.make_client = [this, configure] {
      auto client = std::make_unique<CQZJXSClientEx>(TestClientEnvironment());
      client->SetControlPorts({receiver->control_port()});
      configure(*client);
      return client;
    };
    harness_ = std::make_unique<MainWindowHarness>(options);
    CQZinMainDlg& w = harness_->Create();
    vp::KillTimer(w.hwnd(), IDT_APSEARCH);
    ClientOf(w).m_dwReceiverIp = receiver->address();
    EXPECT_EQ(ClientOf(w).Login(receiver->address(), "presenter", "Zq7x"), 0)
        << ClientOf(w).GetErrorText();
    w.ApplyPanelMode(kPanelPresentation);
    return w;
  }

  void Click(int id) { harness_->window->DoEvent(DOEVENT_CLICK, harness_->window->FindById(id)); }
  size_t Starts() {
    return receiver->CountFrames(wire::kStartPlayAckImage) +
           receiver->CountFrames(wire::kStartPlayImage);
  }

  std::unique_ptr<MainWindowHarness> harness_;
};

TEST_F(MainWindowPluginsTest, AMissingMediaServerIsNamedAndTheStoppedPictureShowsAsStopped) {
  CQZinMainDlg& w = LoggedIn(velmora::testing::SmallReceiver(), [](CQZJXSClientEx& client) {
    client.SetMediaServerPlugin(kMissingPlugin);
  });
  Click(kPlayFullButton);
  ASSERT_EQ(w.UIState() & 0xFFFF0000u,
            ui_state::kConnected | ui_state::kImageFullScreen | ui_state::kMediaStopped)
      << harness_->dialogs.last_text;

  const std::string song = harness_->cwd() + "/talk.mp3";
  std::ofstream(song) << "not empty";
  Click(kVideoModeButton);
  harness_->message_boxes.AddFileChoice(song);
  Click(kVideoOpenButton);
  EXPECT_EQ(harness_->dialogs.last_text.rfind("Failed to stream the selected file.", 0), 0u)
      << "shown: \"" << harness_->dialogs.last_text << "\"";
  // The start stopped the picture before the server failed: nothing runs, and the window says so.
  EXPECT_GE(receiver->CountFrames(wire::kStopPlayImage), 1u);
  EXPECT_EQ(ClientOf(w).GetState(), SDK_STATE_IDLE);
  EXPECT_FALSE(w.IsSending());
  EXPECT_EQ(w.UIState() & 0xFFFF0000u,
            ui_state::kConnected | ui_state::kImageStopped | ui_state::kMediaStopped);
  Click(kPresentationModeButton);
  EXPECT_EQ(w.UIState() & ui_state::kImageButtonBits, ui_state::kImageStopped);
}

TEST_F(MainWindowPluginsTest, AMissingJpegEncoderIsNamedAndNoProjectionShows) {
  velmora::testing::ReceiverConfig jpeg_only = velmora::testing::SmallReceiver();
  jpeg_only.codings = {IMAGE_CODING_JPEG};
  CQZinMainDlg& w = LoggedIn(jpeg_only, [](CQZJXSClientEx& client) {
    client.SetEncoderPlugins(kMissingPlugin, kMissingPlugin);
  });
  Click(kPlayFullButton);
  EXPECT_EQ(harness_->dialogs.last_text, "Internal error - no start function.");
  EXPECT_EQ(Starts(), 0u);
  EXPECT_FALSE(w.IsSending());
  EXPECT_EQ(w.UIState() & 0xFFFF0000u, ui_state::kConnected | ui_state::kImageStopped);
}

}  // namespace
}  // namespace main_window_test
