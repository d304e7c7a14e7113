// Media files played through the facade: the local HTTP server serves the file to the test
// receiver, which fetches it (whole and a byte range) when asked to play; the play payload, the
// receiver's refusals, repeat at the media's end, and the volume rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/facade/facade_fixture.h"
#include "tests/media/http_test_client.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using test_receiver::FetchMedia;

constexpr uint8_t kPreBufDoneNotice = 0xB6;

// Adds a served file and a receiver that fetches media to the base fixture. A test calls Connect
// first, then plays `file_`, and ends the pre-buffer wait before it relies on a settled state.
class FacadeMediaTest : public FacadeTest {
 protected:
  // Runs once, before the first test of the suite; the last argument replaces a value already set.
  static void SetUpTestSuite() { setenv("VELMORA_WEBLING_BIND", "127.0.0.1", 1); }

  void SetUp() override {
    content_.resize(5000);
    for (size_t i = 0; i < content_.size(); ++i)
      content_[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    file_ = (dir_.path() / "clip.mp4").string();
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // test plays it.
    std::ofstream(file_, std::ios::binary) << content_;
  }
  // Members of this class are destroyed before those of the base, so `dir_` would go while the
  // facade might still serve a file from it. Ending the facade here keeps the order right.
  void TearDown() override { facade.reset(); }

  // To connect again, a test must reset the facade first: Login makes a new one only when there is
  // none, and an old one would still hold the previous receiver's control port.
  void Connect(ReceiverConfig config = SmallReceiver()) {
    config.media_port = FreeLoopbackPort();
    StartReceiver(config);
    // Besides the whole file, the receiver asks for bytes 10 to 99, both included.
    receiver->SetMediaFetching(true, {10, 99});
    ASSERT_EQ(Login(), 0) << facade->GetErrorText();
  }
  // The receiver reports its pre-buffer full, which ends the sender's wait after a play.
  void FinishPreBuffer() {
    ASSERT_TRUE(receiver->SendEvent(wire::kDeviceNotice, {kPreBufDoneNotice}));
    // The notice is handled on another thread, so the facade is polled until it is no longer busy.
    ASSERT_TRUE(WaitUntil([&] { return !facade->IsBusy(); }));
  }
  // A failed play starts no pre-buffering, so its error is returned at once, without sending the
  // notice.
  int PlayAndSettle() {
    const int result = facade->PlayVideoFile(file_, false, false);
    if (result == 0)
      FinishPreBuffer();
    return result;
  }
  std::string ExpectedUrlPrefix() {
    return "http://127.000.000.001:" + std::to_string(receiver->config().media_port) + "/";
  }

  TempDir dir_;
  std::string content_;
  std::string file_;
};

TEST_F(FacadeMediaTest, ReceiverFetchesTheServedFileWholeAndByRange) {
  Connect();
  ASSERT_EQ(facade->PlayVideoFile(file_, false, false), 0) << facade->GetErrorText();
  const std::string url = facade->MediaUrl();
  EXPECT_EQ(url.rfind(ExpectedUrlPrefix(), 0), 0u) << url;

  // The play payload: position, mode 3, the URL's length little-endian, the URL, zeros.
  Bytes expected(260, 0);
  expected[1] = 3;
  // Low byte first: a URL of 45 characters gives 45 and 0. The 260 bytes leave 256 for the URL
  // after the four header bytes.
  expected[2] = static_cast<uint8_t>(url.size() & 0xFF);
  expected[3] = static_cast<uint8_t>(url.size() >> 8);
  std::copy(url.begin(), url.end(), expected.begin() + 4);
  EXPECT_EQ(LastPayload(wire::kPlayVideo), expected);

  const auto fetches = receiver->MediaFetches();
  // The fetch is already recorded when the play call returns, so no wait is needed here.
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0].error, "");
  EXPECT_EQ(fetches[0].status, 200);
  EXPECT_TRUE(fetches[0].body == content_);
  EXPECT_EQ(fetches[0].range_status, 206);
  // Bytes 10 to 99 are 99 - 10 + 1 = 90 bytes.
  EXPECT_TRUE(fetches[0].range_body == content_.substr(10, 90));
  FinishPreBuffer();
  EXPECT_EQ(facade->GetState(), SDK_STATE_MEDIA);

  // Stopping tells the receiver and stops serving the file.
  ASSERT_EQ(facade->StopVideoFile(), 1) << facade->GetErrorText();
  EXPECT_EQ(receiver->CountFrames(wire::kStopVideo), 1u);
  EXPECT_NE(FetchMedia(url, {}).status, 200);
}

// The path is checked before the receiver is asked, so the frame count must not move.
TEST_F(FacadeMediaTest, MissingFileIsRefusedBeforeAnyFrame) {
  Connect();
  const size_t frames = FrameCount();
  EXPECT_EQ(facade->PlayVideoFile(dir_.path() / "absent.mp4", false, false), SDK_E_FILE_NOT_FOUND);
  EXPECT_EQ(FrameCount(), frames);
}

// Answer 0 means refused and 2 means busy. Either way the receiver could fetch the file while it
// was being asked, and the same URL must stop working once the call has failed.
TEST_F(FacadeMediaTest, RefusedOrBusyAnswersStopServingTheFile) {
  for (auto [answer, code] : {std::pair{0, SDK_E_PLAY_VIDEO}, {2, SDK_E_VIDEO_BUSY}}) {
    SCOPED_TRACE(answer);
    facade.reset();
    Connect();
    receiver->SetAnswer(wire::kPlayVideo, {static_cast<uint8_t>(answer)});
    EXPECT_EQ(facade->PlayVideoFile(file_, false, false), code);
    const auto fetches = receiver->MediaFetches();
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].status, 200);  // served while the receiver was asked
    EXPECT_NE(FetchMedia(fetches[0].url, {}).status, 200);
    EXPECT_NE(facade->GetState(), SDK_STATE_MEDIA);
  }
}

TEST_F(FacadeMediaTest, MediaEndWithRepeatIsAcknowledgedOnceAndPlaysAgain) {
  Connect();
  facade->SetVideoFileRepeat(true);
  ASSERT_EQ(PlayAndSettle(), 0) << facade->GetErrorText();
  const std::string url = facade->MediaUrl();
  const Bytes play = LastPayload(wire::kPlayVideo);

  // Built like the play payload but with one leading byte fewer: the length is in bytes 1 and 2
  // and the URL starts at 3. It must carry the URL being played.
  Bytes stop(263, 0);
  stop[1] = static_cast<uint8_t>(url.size() & 0xFF);
  stop[2] = static_cast<uint8_t>(url.size() >> 8);
  std::copy(url.begin(), url.end(), stop.begin() + 3);  // status bytes stay 0: the media ended
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStopVideo, stop));
  const auto ack = receiver->WaitForAck(wire::kEvtStopVideo, 5000);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->payload, Bytes{2});
  // The same media plays again, still served.
  const auto replay = receiver->WaitForFrame(wire::kPlayVideo, 5000, 1);
  ASSERT_TRUE(replay);
  // An equal payload also means an equal URL, so the replay did not move the file to a new
  // address.
  EXPECT_EQ(replay->payload, play);
  FinishPreBuffer();
  // Counts the acknowledgements, whose code is the event's plus one. Checked after the replay has
  // settled, so a second one sent meanwhile would show.
  EXPECT_EQ(receiver->CountFrames(wire::kEvtStopVideo + 1), 1u);
  EXPECT_EQ(receiver->CountFrames(wire::kPlayVideo), 2u);
  const test_receiver::MediaFetch again = FetchMedia(url, {});
  EXPECT_EQ(again.status, 200);
  EXPECT_TRUE(again.body == content_);
  // Logging out ends the serving, also while the receiver pre-buffers the replay.
  ASSERT_EQ(facade->Logout(), 0);
  EXPECT_EQ(VideoFileStream::RefCount(), 0);
  EXPECT_NE(FetchMedia(url, {}).status, 200);
}

// Each row starts a new receiver with its own maximum and current volume. With a maximum of 48, a
// request for 100 is sent as 48 and -3 as 0. A request for 20 when 20 is current sends nothing.
TEST_F(FacadeMediaTest, VolumeIsClampedAndSentOnlyWhenMediaPlaysAndItChanges) {
  struct Case {
    const char* name;
    bool play;
    bool pause;
    int value;
    uint8_t maximum;
    uint8_t current;
    std::optional<uint8_t> sent;
  };
  const Case cases[] = {
      {"above the maximum", true, false, 100, 48, 20, 48},
      {"negative", true, false, -3, 48, 20, 0},
      {"unchanged", true, false, 20, 48, 20, std::nullopt},
      {"paused", true, true, 30, 100, 50, 30},
      {"idle", false, false, 30, 100, 50, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    facade.reset();
    ReceiverConfig config = SmallReceiver();
    config.max_volume = c.maximum;
    config.volume = c.current;
    Connect(config);
    if (c.play) {
      ASSERT_EQ(PlayAndSettle(), 0) << facade->GetErrorText();
    }
    if (c.pause) {
      ASSERT_EQ(facade->PauseResumeVideoFile(), 0) << facade->GetErrorText();
    }
    const size_t before = receiver->CountFrames(wire::kSetVideoVol);
    // The call returns 0 even when nothing is sent, so the frame count decides.
    EXPECT_EQ(facade->SetVolLevel(c.value), 0) << facade->GetErrorText();
    if (c.sent) {
      // An ASSERT, so that the payload read next belongs to this call.
      ASSERT_EQ(receiver->CountFrames(wire::kSetVideoVol), before + 1);
      EXPECT_EQ(LastPayload(wire::kSetVideoVol), Bytes{*c.sent});
    } else {
      EXPECT_EQ(receiver->CountFrames(wire::kSetVideoVol), before);
    }
  }
}

// The seek reports success although it is skipped, so the test looks at the frames as well as the
// result.
TEST_F(FacadeMediaTest, SeekWhilePausedSendsNothing) {
  Connect();
  ASSERT_EQ(PlayAndSettle(), 0) << facade->GetErrorText();
  ASSERT_EQ(facade->PauseResumeVideoFile(), 0);
  ASSERT_EQ(facade->GetState(), SDK_STATE_MEDIA_PAUSED);
  EXPECT_EQ(facade->SeekVideoFile(12), 0);
  EXPECT_EQ(receiver->CountFrames(wire::kSeekVideo), 0u);
}

TEST_F(FacadeMediaTest, TestPortOnABoundPortAsksNothingAndAFoundPortIsKept) {
  Connect();
  const uint16_t port = FreeLoopbackPort();
  // Holds the port for the rest of the test, so TestPort finds it taken on this side and returns
  // 20 without asking the receiver.
  LoopbackListener taken(port);
  ASSERT_TRUE(taken.ok());
  const size_t frames = FrameCount();
  EXPECT_EQ(facade->TestPort(port), 20);
  EXPECT_EQ(FrameCount(), frames);

  // The found port is shared by the whole process, so an earlier test may have set it. Clearing it
  // makes the next call really ask.
  JXSClient::ResetInboundPortFound();
  EXPECT_EQ(facade->FindVideoPort(3), 0) << facade->GetErrorText();
  EXPECT_EQ(receiver->CountFrames(wire::kTestPort), 1u);
  // Found once per process: another facade does not test again.
  TestFacade other;
  // This facade has never logged in, so its 0 can come only from the shared result.
  EXPECT_EQ(other.FindVideoPort(3), 0);
  EXPECT_EQ(receiver->CountFrames(wire::kTestPort), 1u);
  // Leaves later tests of the same process without a port found here.
  JXSClient::ResetInboundPortFound();
}

TEST_F(FacadeMediaTest, ReceiverQueriesPassTheAnswerOrNameTheRefusal) {
  Connect();
  EXPECT_EQ(facade->GetSenderCount(), 1);
  // The rest of both 32-byte fields is filled with zeros, which end the text.
  uint8_t name[32] = {'m', 'o', 'd', 'e'};
  uint8_t value[32] = {'o', 'n'};
  receiver->SetAnswer(wire::kChangeValue, {0});
  EXPECT_EQ(facade->ChangeValue(name, value, 5), SDK_E_CHANGE_VALUE);
  EXPECT_NE(facade->GetErrorText().find("mode"), std::string::npos);
  receiver->SetAnswer(wire::kChangeValue, {1});
  // ChangeValue passes the receiver's 1 on, while HideScreen below turns the same answer into 0.
  EXPECT_EQ(facade->ChangeValue(name, value, 5), 1);
  receiver->SetAnswer(wire::kHideScreen, {0});
  EXPECT_EQ(facade->HideScreen(), SDK_E_HIDE_SCREEN);
  receiver->SetAnswer(wire::kHideScreen, {1});
  EXPECT_EQ(facade->HideScreen(), 0);
  // Out of media play, progress and duration ask nothing.
  const size_t frames = FrameCount();
  EXPECT_EQ(facade->GetMediaProgress(), 0);
  EXPECT_EQ(facade->GetMediaDuration(), 0);
  EXPECT_EQ(FrameCount(), frames);

  facade.reset();
  ReceiverConfig old = SmallReceiver();
  // Both calls below are refused for this protocol version, though the login itself still works.
  old.protocol_version = 280;
  Connect(old);
  EXPECT_EQ(facade->GetSenderCount(), SDK_E_RECEIVER_TOO_OLD);
  EXPECT_EQ(facade->ForwardMessageStr(7, "hello", nullptr), SDK_E_RECEIVER_TOO_OLD);
}

}  // namespace
}  // namespace velmora::testing
