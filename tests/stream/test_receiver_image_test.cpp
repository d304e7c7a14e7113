// The test receiver's image side with the sender's image stream: handshake, the optional sender
// identification, blocks onto the canvas, acknowledgements at once, late or never, and the PNG.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "JXSClientSDK/JXSClient/IBClient.h"
#include "tests/stream/stream_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using test_receiver::ImageStreamServer;
using test_receiver::TestReceiver;

// Each test joins a real client to a receiver over loopback, with synthetic frames as the picture,
// then compares what `client_` reports as sent with what `image_` received.
class TestReceiverImage : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = std::make_shared<SyntheticFactory>(320, 180);
    IBClient::UseFrameSourceFactory(factory_);
    receiver_.SetImageConnectionHandler(image_.Handler());
    ASSERT_EQ(receiver_.Start(), 0);
    client_ = std::make_unique<IBClient>();
    client_->SetWaitHandshake(true);
    ASSERT_EQ(client_->OpenConnect("127.0.0.1", {receiver_.image_port()}), 0)
        << client_->GetErrorText();
  }
  // The factory is set on the class rather than on one client, so it is cleared here for the next
  // test; the client goes first because it may still be using a source from it.
  void TearDown() override {
    client_.reset();
    IBClient::UseFrameSourceFactory(nullptr);
    image_.Stop();
    receiver_.Stop();
  }
  void SendSenderId() {
    uint8_t record[32] = {'S', 'e', 'n', 'd', 'e', 'r', 'I', 'd', 0xCA, 0xFE, 0x01, 0x02};
    ASSERT_EQ(platform::SendBytes(client_->GetSocket(), record, sizeof record, 0), 32);
  }
  int Start(int coding) { return client_->Start(640, 360, 32, 4, coding, false, 1.0f, 1, 0, 0); }
  bool Settled() {
    // Equal sequence numbers alone could hold before anything was sent, so at least one block must
    // have arrived too. Acknowledgements are not waited for.
    return image_.WaitFor(
        [&] { return image_.BlockCount() > 0 && image_.LastSequence() == client_->LastSequence(); },
        20s);
  }

  // The image side outlives the receiver, whose connection threads run it.
  ImageStreamServer image_{640, 360};
  TestReceiver receiver_{[] {
    test_receiver::ReceiverConfig config;
    config.discovery = false;
    config.width = 640;
    config.height = 360;
    return config;
  }()};
  std::shared_ptr<SyntheticFactory> factory_;
  std::unique_ptr<IBClient> client_;
};

TEST_F(TestReceiverImage, SenderIdentificationThenBlocksOntoTheCanvasAndPng) {
  // The record goes out on the client's own socket, so it is sent before Start puts blocks there.
  // Its bytes 8 to 11 come back as the key, 0xCA first and 0x02 last.
  SendSenderId();
  ASSERT_EQ(Start(IB_CODING_LZO), 0) << client_->GetErrorText();
  ASSERT_TRUE(Settled());
  const auto key = image_.SenderKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ((*key)[0], 0xCA);
  EXPECT_EQ((*key)[3], 0x02);
  EXPECT_TRUE(image_.Errors().empty());
  const auto source = SourceImage(*factory_->Last(), 320, 180);
  const auto canvas = image_.CanvasCopy();
  // LZO loses nothing, so the quality can be compared exactly. The picture fills a quarter of the
  // 640 by 360 canvas, and the rest must stay undrawn.
  EXPECT_EQ(PsnrOnCanvas(canvas, 320, 180, 320, 180, source), 99.0);
  EXPECT_EQ(PixelsDrawnOutside(canvas, 320, 180, 320, 180), 0);
  EXPECT_TRUE(image_.WaitFor([&] { return client_->LastAcknowledged() == 1; }, 5s));

  TempDir dir;
  std::string error;
  ASSERT_TRUE(image_.SavePng(dir.path() / "screen.png", error)) << error;
  std::ifstream png(dir.path() / "screen.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, sizeof signature);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST_F(TestReceiverImage, WithoutIdentificationAndWithLateOrNoAcknowledgements) {
  image_.SetAckMode(ImageStreamServer::AckMode::kNever);
  ASSERT_EQ(Start(IB_CODING_JPEG), 0) << client_->GetErrorText();
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(image_.SenderKey().has_value());
  // Nothing signals an acknowledgement that does not come, so a stray one gets 100 ms to show up.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(client_->LastAcknowledged(), 0u);

  image_.SetAckMode(ImageStreamServer::AckMode::kLate, 200ms);
  factory_->Last()->Paint({{0, 0, 9, 9}}, 0x00FFFFFF);
  ASSERT_TRUE(image_.WaitFor([&] { return image_.BlockCount() >= 2; }, 20s));
  // Taken after the wait has noticed block 2, so part of the 200 ms delay may already be gone; the
  // 150 ms bound allows for that.
  const auto arrived = std::chrono::steady_clock::now();
  ASSERT_TRUE(image_.WaitFor([&] { return client_->LastAcknowledged() == 2; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - arrived, 150ms);

  // On command: an acknowledgement sent by hand.
  image_.SetAckMode(ImageStreamServer::AckMode::kNever);
  // Block 2 is already acknowledged, so the value goes back from 2 to 1: the client reports the
  // number it got last, not the highest.
  EXPECT_TRUE(image_.Acknowledge(1));
  EXPECT_TRUE(image_.WaitFor([&] { return client_->LastAcknowledged() == 1; }, 5s));
}

}  // namespace
}  // namespace velmora::testing
