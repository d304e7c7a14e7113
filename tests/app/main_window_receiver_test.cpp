// The main window's buttons end to end: the window's SDK object logged in to the test receiver on
// loopback, a synthetic screen, clicks by control id; what the receiver got and the state mask.
// The receiver's own events and a dropped connection come back through the window's UI thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/serial_frames/serial_command_frame.h"
#include "tests/app/main_window_fixture.h"
#include "tests/facade/facade_fixture.h"
#include "tests/stream/stream_fixtures.h"

namespace main_window_test {
namespace {

using namespace velmora::app;
using velmora::testing::Bytes;
namespace wire = velmora::testing::wire;

class MainWindowReceiverTest : public velmora::testing::FacadeTest {
 protected:
  void SetUp() override {
    IBClient::UseFrameSourceFactory(std::make_shared<velmora::testing::SyntheticFactory>(640, 480));
    StartReceiver();
    HarnessOptions options;
    options.make_client = [this] {
      auto client = std::make_unique<CQZJXSClientEx>(TestClientEnvironment());
      client->SetControlPorts({receiver->control_port()});
      return client;
    };
    harness_ = std::make_unique<MainWindowHarness>(options);
    window_ = &harness_->Create();
    vp::KillTimer(window_->hwnd(), IDT_APSEARCH);
    CQZJXSClientEx& client = ClientOf(*window_);
    client.m_dwReceiverIp = receiver->address();
    ASSERT_EQ(client.Login(receiver->address(), "presenter", "Zq7x"), 0) << client.GetErrorText();
    client.m_bSplitAllowed = 1;
    window_->ApplyPanelMode(kPanelPresentation);
  }

  void TearDown() override {
    harness_.reset();
    receiver.reset();
    image.reset();
    IBClient::UseFrameSourceFactory(nullptr);
  }

  void Click(int id) { main_window_test::Click(*window_, id); }

  // Runs the window's messages (real time) until `done` holds.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      harness_->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  // The position byte of the last image start the receiver got.
  int LastStartPosition() {
    Bytes start = LastPayload(wire::kStartPlayAckImage);
    if (start.empty())
      start = LastPayload(wire::kStartPlayImage);
    return start.empty() ? -1 : start[0];
  }

  size_t Count(uint8_t code) { return receiver->CountFrames(code); }
  size_t Starts() { return Count(wire::kStartPlayAckImage) + Count(wire::kStartPlayImage); }

  std::unique_ptr<MainWindowHarness> harness_;
  CQZinMainDlg* window_ = nullptr;
};

TEST_F(MainWindowReceiverTest, FullScreenSplitPauseResumeStop) {
  CQZinMainDlg& w = *window_;
  Click(10034);
  ASSERT_EQ(Starts(), 1u);
  EXPECT_EQ(LastStartPosition(), PLAY_POSITION_FULL);
  EXPECT_EQ(w.UIState() & 0xFFFF0000u,
            ui_state::kConnected | ui_state::kImageFullScreen | ui_state::kMediaStopped)
      << ClientOf(w).GetErrorText() << " / " << harness_->dialogs.last_text;
  EXPECT_TRUE(image->WaitFor([&] { return image->BlockCount() > 0; }, std::chrono::seconds(10)));

  // The pause holds the stream on this side; the resume takes it up at the same position.
  Click(10039);
  EXPECT_EQ(ClientOf(w).GetState(), SDK_STATE_IMAGE_PAUSED);
  EXPECT_TRUE(w.UIState() & ui_state::kImagePaused);
  Click(10039);
  EXPECT_EQ(ClientOf(w).GetState(), SDK_STATE_IMAGE);
  EXPECT_EQ(ClientOf(w).GetPlayPosition(), PLAY_POSITION_FULL);
  EXPECT_FALSE(w.UIState() & ui_state::kImagePaused);

  Click(10036);
  EXPECT_EQ(LastStartPosition(), 2);
  EXPECT_EQ(w.UIState() & 0xFFFF0000u,
            ui_state::kConnected | ui_state::kImageSplit2 | ui_state::kMediaStopped);
  EXPECT_EQ(SearchHost(w).SelectedPlayPosition(), 2);

  Click(10040);
  EXPECT_GE(Count(wire::kStopPlayImage), 1u);
  EXPECT_EQ(w.UIState() & 0xFFFF0000u, ui_state::kConnected | ui_state::kImageStopped);
  EXPECT_FALSE(w.IsSending());
}

TEST_F(MainWindowReceiverTest, PowerButtonSendsTheSerialFrame) {
  ClientOf(*window_).m_bPowerOn = 0;
  Click(10284);
  ASSERT_TRUE(receiver->WaitForFrame(wire::kGetValue, 5000).has_value());
  const Bytes name = LastPayload(wire::kGetValue);
  const std::vector<uint8_t> frame = BuildSerialCommandFrame(1, nullptr, 0);
  ASSERT_GE(name.size(), frame.size());
  EXPECT_EQ(Bytes(name.begin(), name.begin() + static_cast<long>(frame.size())), frame);
  EXPECT_TRUE(window_->IsPowerOnPending());
}

TEST_F(MainWindowReceiverTest, ReceiverEventsAndADroppedConnectionReachTheWindow) {
  CQZinMainDlg& w = *window_;
  Click(10037);
  ASSERT_EQ(LastStartPosition(), 3);
  // The receiver stops the picture itself.
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStopPlayImage, Bytes{3}));
  EXPECT_TRUE(
      PumpUntil([&] { return w.UIState() == (ui_state::kConnected | ui_state::kImageStopped); }));
  EXPECT_FALSE(w.IsSending());
  // The receiver goes away: the window takes the lost-connection steps on its own thread.
  ASSERT_TRUE(receiver->DropControlConnection());
  EXPECT_TRUE(PumpUntil([&] { return harness_->log.Count("ShowReconnectDialog") == 1; }));
  EXPECT_EQ(w.PanelMode(), kPanelDisconnected);
  EXPECT_EQ(ClientOf(w).m_dwReceiverIp.load(), vp::kIpv4None);
}

}  // namespace
}  // namespace main_window_test
