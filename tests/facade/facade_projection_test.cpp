// Screen projection control against the test receiver, on a synthetic screen: the order of the
// receiver commands, the roll-backs, the coding and size choices, and the idle-monitor
// registration.
#include <thread>

#include "JXSClientSDK/JXSClient/ActivityMonitor.h"
#include "platform/capture/synthetic_frame_source.h"
#include "tests/facade/facade_fixture.h"
#include "tests/stream/stream_fixtures.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// The commands a start, stop or pause may send.
const std::set<int> kPlayCommands = {
    wire::kCheckNcc,      wire::kStartPlayAckImage, wire::kStartPlayImage,
    wire::kStopPlayImage, wire::kSetPreBufTime,     wire::kSetFrameBuffer,
    wire::kGetDeviceCap,  wire::kClearScreen,       wire::kPausePlayImage};

// Each test picks the moment to connect, because many must change the receiver's answers, the
// clock or the capture size beforehand. The frame source factory is set through a static call, so
// it outlives a facade and has to be withdrawn in TearDown.
class ProjectionTest : public FacadeTest {
 protected:
  void SetUp() override {
    IBClient::UseFrameSourceFactory(std::make_shared<SyntheticFactory>(capture_w, capture_h));
  }
  // The facade goes first, so no image connection is left running when the factory is withdrawn.
  void TearDown() override {
    facade.reset();
    IBClient::UseFrameSourceFactory(nullptr);
  }
  void MakeProjectingFacade() {
    // The lambda below reads capture_w and capture_h at the moment it is called, so table tests
    // can change them between rounds. It holds this, which is another reason the facade must end
    // before the fixture does.
    MakeFacade();
    facade->SetCaptureFactory(
        [this] { return std::make_unique<platform::SyntheticFrameSource>(capture_w, capture_h); });
  }
  // Starts a receiver and logs a projecting facade in; the frames sent so far are skipped.
  void Connect(ReceiverConfig config = SmallReceiver()) {
    StartReceiver(config);
    receiver->SetAnswer(wire::kGetKey, {9, 8, 7, 6});
    MakeProjectingFacade();
    // A failed login leaves only this helper and the test body goes on, with from not moved past
    // the login frames.
    ASSERT_EQ(Login(), 0) << facade->GetErrorText();
    from = FrameCount();
  }
  // Gives the play commands sent since the last mark and moves the mark, so two calls in a row
  // look at separate stretches of traffic. Codes outside kPlayCommands are filtered out. Calling
  // it and ignoring the result simply drops what was sent so far.
  std::vector<int> PlayCommands() {
    std::vector<int> codes = Commands(from, kPlayCommands);
    from = FrameCount();
    return codes;
  }

  int capture_w = 640;
  int capture_h = 480;
  // Index of the first receiver frame that the next check looks at.
  size_t from = 0;
};

TEST_F(ProjectionTest, FreshFullScreenStartSendsItsCommandsInOrderThenStops) {
  Connect();
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0) << facade->GetErrorText();
  // The conference check comes first and the clear-screen last. Between them the receiver must
  // grant the start before the buffer settings and the capability query are sent.
  EXPECT_EQ(PlayCommands(),
            (std::vector<int>{wire::kCheckNcc, wire::kStartPlayAckImage, wire::kSetPreBufTime,
                              wire::kSetFrameBuffer, wire::kGetDeviceCap, wire::kClearScreen}));
  EXPECT_EQ(facade->GetState(), SDK_STATE_IMAGE);
  EXPECT_EQ(facade->GetPlayPosition(), PLAY_POSITION_FULL);
  EXPECT_EQ(facade->GetImageCodingInUse(), IMAGE_CODING_LZO);
  EXPECT_EQ(facade->Scale(), 1.0f);
  // The image connection names its sender with the receiver's key.
  ASSERT_TRUE(image->WaitFor([&] { return image->SenderKey().has_value(); }, 10s));
  EXPECT_EQ(*image->SenderKey(), (std::array<uint8_t, 4>{9, 8, 7, 6}));
  EXPECT_TRUE(ActivityMonitor::Process().IsRegistered(facade.get()));

  // Two return values mean success here: 1 passes on the receiver's answer, and 0 says there was
  // nothing to stop. Negative values are the errors.
  EXPECT_EQ(facade->StopPlayImage(), 1) << "the receiver's positive answer";
  EXPECT_EQ(PlayCommands(), std::vector<int>{wire::kStopPlayImage});
  EXPECT_EQ(facade->GetState(), SDK_STATE_IDLE);
  EXPECT_FALSE(ActivityMonitor::Process().IsRegistered(facade.get()));
  EXPECT_EQ(facade->StopPlayImage(), 0) << "nothing granted: nothing sent";
  EXPECT_TRUE(PlayCommands().empty());
}

TEST_F(ProjectionTest, ResumeSkipsTheGateTheStartAndTheClearScreen) {
  Connect();
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0);
  // A pause keeps the receiver's grant but ends the idle-monitor registration. That is why the
  // next start needs neither the conference check nor a new start command.
  ASSERT_EQ(facade->PausePlayImage(), 0);
  EXPECT_EQ(facade->GetState(), SDK_STATE_IMAGE_PAUSED);
  EXPECT_FALSE(ActivityMonitor::Process().IsRegistered(facade.get()));
  // Drops the pause's own command, so that the list below holds the resume alone.
  PlayCommands();
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0);
  EXPECT_EQ(PlayCommands(),
            (std::vector<int>{wire::kSetPreBufTime, wire::kSetFrameBuffer, wire::kGetDeviceCap}));
  EXPECT_EQ(facade->GetState(), SDK_STATE_IMAGE);
}

TEST_F(ProjectionTest, AnotherPositionStopsFirstAndSplitPositionsClearNothing) {
  Connect();
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0);
  PlayCommands();
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_TOP_RIGHT), 0) << facade->GetErrorText();
  // The conference check precedes the stop of the old position, and the new start follows the
  // stop. The list ends without a clear-screen because the new position is a split one.
  EXPECT_EQ(PlayCommands(),
            (std::vector<int>{wire::kCheckNcc, wire::kStopPlayImage, wire::kStartPlayAckImage,
                              wire::kSetPreBufTime, wire::kSetFrameBuffer, wire::kGetDeviceCap}));
  EXPECT_EQ(LastPayload(wire::kStartPlayAckImage).at(0), PLAY_POSITION_TOP_RIGHT);
  EXPECT_EQ(facade->GetPlayPosition(), PLAY_POSITION_TOP_RIGHT);
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_TOP_RIGHT), 0);
  // PlayCommands has already moved from, so this counts only what the third start sent.
  EXPECT_EQ(Commands(from, {wire::kStopPlayImage}).size(), 0u) << "same position: no stop";
}

TEST_F(ProjectionTest, ConferenceRefusalStopsBeforeAnythingElse) {
  Connect();
  receiver->SetAnswer(wire::kCheckNcc, {255});
  EXPECT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), SDK_E_CONFERENCE_MODE);
  EXPECT_EQ(PlayCommands(), std::vector<int>{wire::kCheckNcc});
  EXPECT_EQ(facade->GetState(), SDK_STATE_IDLE);
  EXPECT_FALSE(image->SenderKey()) << "no image connection";
}

TEST_F(ProjectionTest, StartTimeOutTellsTheReceiverToStopAndKeepsTheCause) {
  StartReceiver();
  MakeProjectingFacade();
  // Only the command client gets the test clock, since the wait for the silent start command
  // happens there. The time-out then depends on the test clock and not on real seconds.
  facade->GetCmdClient().SetClock(&clock);
  ASSERT_EQ(Login(), 0);
  from = FrameCount();
  receiver->SetSilent(wire::kStartPlayAckImage);
  {
    // The pusher lives only around the one call that has to time out, so the login before it is
    // not affected.
    ClockPusher pusher(clock, std::chrono::seconds(1));
    EXPECT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), SDK_E_COMMAND_TIMEOUT);
  }
  EXPECT_EQ(facade->GetErrorCode(), SDK_E_COMMAND_TIMEOUT);
  // Without an answer the sender cannot know whether the receiver began to play, so a stop is sent
  // anyway. Its own outcome must not replace the time-out as the reported error.
  EXPECT_EQ(PlayCommands(),
            (std::vector<int>{wire::kCheckNcc, wire::kStartPlayAckImage, wire::kStopPlayImage}));
  EXPECT_EQ(LastPayload(wire::kStopPlayImage).at(0), PLAY_POSITION_FULL);
}

TEST_F(ProjectionTest, RefusedImagePortTellsTheReceiverToStop) {
  ReceiverConfig config = SmallReceiver();
  StartReceiver(config);
  // The record announces an image port where nothing listens.
  Bytes record = receiver->DeviceRecordBytes();
  const uint16_t unused = UnusedTcpPort();
  // The port is stored high byte first: 40001 is 0x9C41, so byte 10 becomes 0x9C and byte 11
  // becomes 0x41.
  record[10] = static_cast<uint8_t>(unused >> 8);
  record[11] = static_cast<uint8_t>(unused);
  receiver->SetAnswer(wire::kConnectToDevice, record);
  MakeProjectingFacade();
  // The facade's own port list names the same dead port as the record, so neither source leads to
  // the working image port.
  facade->SetImagePorts({unused});
  // This time the image client gets the test clock, because the failing step is its connection and
  // not a command.
  facade->GetIBClient().SetClock(&clock);
  ASSERT_EQ(Login(), 0);
  from = FrameCount();
  int result = 0;
  {
    ClockPusher pusher(clock, std::chrono::seconds(1));
    result = facade->StartPlayImage(PLAY_POSITION_FULL);
  }
  EXPECT_LT(result, 0);
  EXPECT_EQ(result, facade->GetIBClient().GetErrorCode()) << "the image connection's cause";
  // The connection is tried after the capability query and before the clear-screen, so the
  // clear-screen is missing here and the stop takes its place.
  EXPECT_EQ(PlayCommands(),
            (std::vector<int>{wire::kCheckNcc, wire::kStartPlayAckImage, wire::kSetPreBufTime,
                              wire::kSetFrameBuffer, wire::kGetDeviceCap, wire::kStopPlayImage}));
  EXPECT_EQ(facade->GetState(), SDK_STATE_IDLE);
  EXPECT_FALSE(ActivityMonitor::Process().IsRegistered(facade.get()));
}

TEST_F(ProjectionTest, RefusedFrameBufferTellsTheReceiverToStop) {
  Connect();
  // An answer of 21 bytes, all zero except byte 6. The 1 in that byte is what the start reports as
  // SDK_E_DEVICE_OCCUPIED.
  Bytes refusal(21, 0);
  refusal[6] = 1;
  receiver->SetAnswer(wire::kSetFrameBuffer, refusal);
  EXPECT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), SDK_E_DEVICE_OCCUPIED);
  EXPECT_EQ(facade->GetErrorCode(), SDK_E_DEVICE_OCCUPIED) << "the stop's result stays hidden";
  // The refusal ends the start at once: the capability query is not sent, and the stop undoes the
  // grant already given.
  EXPECT_EQ(PlayCommands(),
            (std::vector<int>{wire::kCheckNcc, wire::kStartPlayAckImage, wire::kSetPreBufTime,
                              wire::kSetFrameBuffer, wire::kStopPlayImage}));
  EXPECT_FALSE(image->SenderKey()) << "no image connection";
}

// One receiver coding list with or without a loadable encoder. expected is the result of the
// start, and coding_in_use is what the facade reports afterwards, 0 after a refusal.
struct CodingCase {
  const char* name;
  std::vector<uint8_t> codings;
  bool jpeg_encoder;
  int expected;
  ImageCoding coding_in_use;
};

// GoogleTest finds this function through the namespace of CodingCase and prints the name in
// failure messages. Without it the raw bytes of the struct would be shown.
void PrintTo(const CodingCase& c, std::ostream* os) {
  *os << c.name;
}

class CodingChoice : public ProjectionTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(CodingChoice, ListAndEncoderDecide) {
  const CodingCase& c = GetParam();
  ReceiverConfig config = SmallReceiver();
  config.codings = c.codings;
  config.fbf2 = 0;  // the receiver does not ask for H.264
  StartReceiver(config);
  MakeProjectingFacade();
  // Paths that cannot be loaded stand for a machine without encoders. They have to be set before
  // the start, which makes the choice.
  if (!c.jpeg_encoder)
    facade->SetEncoderPlugins("/nonexistent/libPicPack.so", "/nonexistent/libAvcPack.so");
  ASSERT_EQ(Login(), 0);
  from = FrameCount();
  EXPECT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), c.expected) << facade->GetErrorText();
  EXPECT_EQ(facade->GetImageCodingInUse(), c.coding_in_use);
  // The coding is settled before the conference check, so a refusal leaves no trace at the
  // receiver and needs no stop.
  if (c.expected < 0) {
    EXPECT_TRUE(PlayCommands().empty()) << "refused before anything is sent";
  }
}

// With {2, 4} the result is JPEG if there is an encoder and LZO if not. With {4} alone there is
// nothing to fall back on, so the missing encoder is the error. {1, 3} fails even with an encoder,
// and with a different code.
INSTANTIATE_TEST_SUITE_P(
    Facade, CodingChoice,
    ::testing::Values(CodingCase{"LzoOnly", {2}, true, 0, IMAGE_CODING_LZO},
                      CodingCase{"JpegWithEncoder", {2, 4}, true, 0, IMAGE_CODING_JPEG},
                      CodingCase{"JpegListedNoEncoder", {2, 4}, false, 0, IMAGE_CODING_LZO},
                      CodingCase{"JpegOnlyNoEncoder", {4}, false, SDK_E_NO_JPEG_ENCODER, 0},
                      CodingCase{"NothingUsableListed", {1, 3}, true, SDK_E_INIT_OBJECT, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectionTest, PositionRuleFollowsTheProtocolVersion) {
  // The two versions lie on either side of the limit: 298 turns position 5 into full screen, while
  // 299 sends 5 unchanged.
  for (const uint16_t version : {298, 299}) {
    ReceiverConfig config = SmallReceiver();
    config.protocol_version = version;
    facade.reset();
    Connect(config);
    // The result is not checked because only the position byte in the start command matters here.
    facade->StartPlayImage(5);
    const Bytes start = LastPayload(wire::kStartPlayAckImage);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start[0], version == 298 ? PLAY_POSITION_FULL : 5) << version;
  }
}

TEST_F(ProjectionTest, NotConnectedAndZeroReceiverSizeAreClearErrors) {
  StartReceiver();
  MakeProjectingFacade();
  EXPECT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), SDK_E_DISCONNECTED);
  facade.reset();
  ReceiverConfig config = SmallReceiver();
  config.width = 0;
  config.height = 0;
  Connect(config);
  int w = -1, h = -1;
  // With a receiver size of 0 x 0 there is no ratio to fit, so the capture size comes back
  // unchanged, 640 x 480 here. The -1 values before the call show that both outputs are written.
  facade->ComputeImageSize(0, 0, &w, &h);
  EXPECT_EQ(w, capture_w);
  EXPECT_EQ(h, capture_h);
  // The zero size is refused only after the receiver has granted the start, which is why exactly
  // one stop must follow.
  EXPECT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), SDK_E_INIT_OBJECT);
  EXPECT_EQ(Commands(from, {wire::kStopPlayImage}).size(), 1u) << "the granted start is undone";
}

struct SizeCase {
  int capture_w, capture_h, receiver_w, receiver_h, enlarge, aspect, dx, dy;
  int expected_w, expected_h;
};

TEST_F(ProjectionTest, ComputeImageSizeTable) {
  // The picture grows to the receiver's ratio and never shrinks below the capture: 1280 x 800 on
  // 1024 x 768 keeps its width and becomes 1280 * 768 / 1024 = 960 high. The upright 800 x 1280
  // keeps its height and becomes 1280 * 1024 / 768 = 1706 wide, rounded down. The row with dx 8
  // gives 1280 + 2 * 8 = 1296 and leaves the height at 800.
  const SizeCase cases[] = {
      {1280, 800, 1024, 768, 1, SDK_TRISTATE_TRUE, 0, 0, 1280, 960},
      {1280, 800, 1024, 768, 1, SDK_TRISTATE_FALSE, 0, 0, 1280, 800},
      {1280, 800, 1024, 768, 1, SDK_TRISTATE_INDETERMINATE, 0, 0, 1280, 960},
      {800, 1280, 1024, 768, 1, SDK_TRISTATE_TRUE, 0, 0, 1706, 1280},
      {640, 480, 1024, 768, 1, SDK_TRISTATE_TRUE, 0, 0, 1024, 768},
      {1280, 800, 1024, 768, 1, SDK_TRISTATE_TRUE, 8, 0, 1296, 800},
      {640, 400, 1024, 768, 2, SDK_TRISTATE_TRUE, 0, 0, 640, 480},
      // Factors below 1 count as 1.
      {1280, 800, 1024, 768, 0, SDK_TRISTATE_TRUE, 0, 0, 1280, 960},
      {1280, 800, 1024, 768, -3, SDK_TRISTATE_TRUE, 0, 0, 1280, 960},
  };
  for (const SizeCase& c : cases) {
    ReceiverConfig config = SmallReceiver();
    config.width = static_cast<uint16_t>(c.receiver_w);
    config.height = static_cast<uint16_t>(c.receiver_h);
    facade.reset();
    // The sizes must be set before Connect, whose facade creates its frame source from them.
    capture_w = c.capture_w;
    capture_h = c.capture_h;
    Connect(config);
    facade->SetEnlargeFactor(c.enlarge);
    facade->SetAspectRatio(c.aspect);
    int w = 0, h = 0;
    facade->ComputeImageSize(c.dx, c.dy, &w, &h);
    EXPECT_EQ(w, c.expected_w) << c.capture_w << "x" << c.capture_h << " enlarge " << c.enlarge;
    EXPECT_EQ(h, c.expected_h) << c.capture_w << "x" << c.capture_h << " enlarge " << c.enlarge;
  }
}

struct H264Case {
  const char* what;
  int setting;
  uint8_t fbf2;
  uint16_t prebuf;
  int quality;
  int capture_w, capture_h;
  uint16_t protocol;
  bool expected;
};

TEST_F(ProjectionTest, ShouldUseH264Table) {
  // An explicit setting decides first, then the receiver's wish in fbf2. After that a pre-buffer
  // is needed and the pixels count: at quality 85, 800 x 600 = 480000 is enough and 800 x 599 =
  // 479200 is not. At quality 80, 1024 x 720 = 737280 is still too few and one more row is enough.
  // Protocol 291 gets no H.264 even at 1920 x 1080.
  const H264Case cases[] = {
      {"forced", IMAGE_CODING_H264, 0, 0, 85, 640, 480, 298, true},
      {"other setting", IMAGE_CODING_JPEG, 0x10, 100, 85, 1920, 1080, 298, false},
      {"receiver asks", 0, 0x10, 0, 85, 640, 480, 298, true},
      {"no pre-buffer", 0, 0, 0, 85, 1920, 1080, 298, false},
      {"high quality, enough pixels", 0, 0, 100, 85, 800, 600, 298, true},
      {"high quality, too few", 0, 0, 100, 85, 800, 599, 298, false},
      {"lower quality, at the limit", 0, 0, 100, 80, 1024, 720, 298, false},
      {"lower quality, above", 0, 0, 100, 80, 1024, 721, 298, true},
      {"old maker receiver", 0, 0, 100, 85, 1920, 1080, 291, false},
  };
  for (const H264Case& c : cases) {
    ReceiverConfig config = SmallReceiver();
    // The receiver size is the same in each round, so the rows at the pixel limits differ only in
    // what is captured.
    config.width = 1920;
    config.height = 1080;
    config.fbf2 = c.fbf2;
    config.protocol_version = c.protocol;
    facade.reset();
    capture_w = c.capture_w;
    capture_h = c.capture_h;
    Connect(config);
    facade->SetImageCoding(c.setting);
    facade->SetPreBufTime(c.prebuf);
    facade->SetJpegQuality(c.quality);
    EXPECT_EQ(facade->ShouldUseH264(), c.expected) << c.what;
  }
}

TEST_F(ProjectionTest, ResyncKeepsTheRegistrationAndDestructionEndsIt) {
  Connect();
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0);
  // Kept as a key for the lookups after the facade is gone. It must not be dereferenced then.
  JXSClient* const registered = facade.get();
  ASSERT_TRUE(ActivityMonitor::Process().IsRegistered(registered));
  facade->SetAutoResync(true);
  // With automatic resync on, a pause followed by a start has to end in a registered facade again.
  ASSERT_EQ(facade->PausePlayImage(), 0);
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0);
  EXPECT_TRUE(ActivityMonitor::Process().IsRegistered(registered));
  facade->SetAutoResync(false);
  facade.reset();
  EXPECT_FALSE(ActivityMonitor::Process().IsRegistered(registered));
  // This was the only registered facade, so the monitor's thread has to end with it.
  EXPECT_FALSE(ActivityMonitor::Process().ThreadRunning());
}

// A stop requested on another thread while a start waits for the receiver is not refused: it
// waits and then acts on what the start left.
TEST_F(ProjectionTest, StopFromAnotherThreadWaitsForTheRunningStart) {
  StartReceiver();
  MakeProjectingFacade();
  facade->GetCmdClient().SetClock(&clock);
  ASSERT_EQ(Login(), 0);
  receiver->SetSilent(wire::kCheckNcc);
  // The value 1 marks a call that has not returned: this start is expected to end in a time-out
  // code and the stop in 0.
  std::atomic<int> started{1};
  std::thread start([&] { started = facade->StartPlayImage(PLAY_POSITION_FULL); });
  // Makes sure the start is already waiting for its answer before the stop thread begins.
  // Otherwise the stop could run first and prove nothing.
  ASSERT_TRUE(receiver->WaitForFrame(wire::kCheckNcc, 5000));
  std::atomic<int> stopped{1};
  std::thread stop([&] { stopped = facade->StopPlayImage(); });
  // The test clock stands still meanwhile, so the start cannot time out and the stop has real time
  // to reach the lock.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(stopped, 1) << "the stop waits for the lock";
  // Lets the start time out and release the lock. It failed at the conference check with nothing
  // granted, so the stop then finds nothing to do and returns 0.
  clock.Advance(15s);
  start.join();
  stop.join();
  EXPECT_EQ(started, SDK_E_COMMAND_TIMEOUT);
  EXPECT_EQ(stopped, 0);
}

}  // namespace
}  // namespace velmora::testing
