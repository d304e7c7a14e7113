// The facade's event adaptors against the test receiver: which events reach the facade and how
// they are acknowledged, the absolute pointer, remote input's low-latency switch, the loss of
// either connection and the periodic re-sync of long image streams.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "JXSClientSDK/JXSClient/IBClientAdaptor.h"
#include "platform/capture/synthetic_frame_source.h"
#include "tests/facade/facade_fixture.h"
#include "tests/stream/stream_fixtures.h"
#include "tests/support/clock_pusher.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Records the callbacks the adaptors make.
class RecordingFacade : public TestFacade {
 public:
  struct Calls {
    int start = 0, stop = 0, change = 0, notice = 0, relay = 0, keyboard = 0, mouse = 0;
    int touch = 0, sidebar = 0, text = 0, forward = 0, connect_close = 0, ib_error = 0;
    std::vector<std::pair<int, int>> absolute;
    int close_code = 0;
    int ib_error_code = 0;
    SdkState state_at_close = -1;
  };

  // The connections' threads end before this object's overrides go away.
  ~RecordingFacade() override { Logout(); }

  Calls Get() {
    std::lock_guard lock(lock_);
    return calls_;
  }

  void OnStartPlayImage(const uint8_t*) override { Count(&Calls::start); }
  void OnStopPlayImage(const uint8_t*) override { Count(&Calls::stop); }
  int OnChangeValue(const uint8_t*, const uint8_t*) override {
    Count(&Calls::change);
    return 0;
  }
  void OnDeviceNotice(const uint8_t*) override { Count(&Calls::notice); }
  int OnRelayCommand(std::span<const uint8_t> p) override {
    Count(&Calls::relay);
    return JXSClient::OnRelayCommand(p);
  }
  int OnKeyboardCommand(std::span<const uint8_t> p) override {
    Count(&Calls::keyboard);
    return JXSClient::OnKeyboardCommand(p);
  }
  int OnMouseCommand(std::span<const uint8_t> p) override {
    Count(&Calls::mouse);
    return JXSClient::OnMouseCommand(p);
  }
  int OnAbsoluteMouse(int x, int y) override {
    std::lock_guard lock(lock_);
    calls_.absolute.emplace_back(x, y);
    return 0;
  }
  int OnTouchEvent(int id, int x, int y, int state) override {
    Count(&Calls::touch);
    return JXSClient::OnTouchEvent(id, x, y, state);
  }
  void OnSidebar(uint8_t) override { Count(&Calls::sidebar); }
  int OnStringInput(std::span<const uint8_t> p) override {
    Count(&Calls::text);
    return JXSClient::OnStringInput(p);
  }
  void OnForwardMessage(uint32_t, uint32_t, const uint8_t*, bool) override {
    Count(&Calls::forward);
  }
  void OnConnectClose() override {
    std::lock_guard lock(lock_);
    ++calls_.connect_close;
    calls_.close_code = GetErrorCode();
    calls_.state_at_close = GetState();
  }
  void OnSendIBError() override {
    std::lock_guard lock(lock_);
    ++calls_.ib_error;
    calls_.ib_error_code = GetErrorCode();
  }

 private:
  void Count(int Calls::*field) {
    std::lock_guard lock(lock_);
    ++(calls_.*field);
  }

  std::mutex lock_;
  Calls calls_;
};

// An input-event record: seconds, microseconds, type, code, value (little-endian), padded to the
// event's 19 bytes.
Bytes InputEvent(uint16_t type, uint16_t code, int32_t value) {
  Bytes record(19, 0);
  record[8] = type & 0xFF;
  record[9] = type >> 8;
  record[10] = code & 0xFF;
  record[11] = code >> 8;
  for (int i = 0; i < 4; ++i)
    record[12 + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  return record;
}

class FacadeEventsTest : public FacadeTest {
 protected:
  void SetUp() override {
    IBClient::UseFrameSourceFactory(std::make_shared<SyntheticFactory>(640, 480));
  }
  void TearDown() override {
    facade.reset();
    IBClient::UseFrameSourceFactory(nullptr);
  }
  // With `manual_clock` the connections measure time on the fixture's clock (set before their
  // threads start).
  void Connect(bool manual_clock = false) {
    StartReceiver(SmallReceiver());
    receiver->SetAnswer(wire::kGetKey, {9, 8, 7, 6});
    facade = std::make_unique<RecordingFacade>();
    facade->SetControlPorts({receiver->control_port()});
    if (manual_clock) {
      facade->GetCmdClient().SetClock(&clock);
      facade->GetIBClient().SetClock(&clock);
    }
    facade->SetCaptureFactory(
        [] { return std::make_unique<platform::SyntheticFrameSource>(640, 480); });
    ASSERT_EQ(Login(), 0) << facade->GetErrorText();
  }
  RecordingFacade& Recorder() { return static_cast<RecordingFacade&>(*facade); }
  // Waits for the acknowledgement of a refresh request sent after everything else, so every
  // event before it has been handled.
  void Settle() {
    ASSERT_TRUE(receiver->SendEvent(wire::kRefreshScreen, Bytes(15, 0)));
    ASSERT_TRUE(receiver->WaitForAck(wire::kRefreshScreen, 5000, settled_++));
  }
  size_t settled_ = 0;
};

TEST_F(FacadeEventsTest, EachEventReachesTheFacadeWithItsAcknowledgement) {
  Connect();
  struct Case {
    uint8_t event;
    Bytes payload;
    int RecordingFacade::Calls::*counter;
    std::optional<Bytes> ack;  // nullopt: no acknowledgement
  };
  Bytes change(64, 0);
  change[0] = 'v';
  Bytes forward(32 + 3, 0);
  forward[7] = 3;  // size, big-endian
  forward[8] = 1;  // no reply wanted
  const Case cases[] = {
      {wire::kEvtChangeValue, change, &RecordingFacade::Calls::change, Bytes{1}},
      {wire::kDeviceNotice, {0x07}, &RecordingFacade::Calls::notice, Bytes{1}},
      {wire::kRelayCommand, Bytes(7, 1), &RecordingFacade::Calls::relay, std::nullopt},
      {wire::kKeyboardCommand, InputEvent(1, 30, 1), &RecordingFacade::Calls::keyboard,
       std::nullopt},
      {wire::kMouseCommand, {0x08, 1, 2, 0, 0, 0, 0}, &RecordingFacade::Calls::mouse, std::nullopt},
      {wire::kTouchEvent, {1, 0, 10, 0, 20, 1, 0}, &RecordingFacade::Calls::touch, std::nullopt},
      {wire::kStringInput, Bytes(16, 0), &RecordingFacade::Calls::text, std::nullopt},
      {wire::kSidebar, {1}, &RecordingFacade::Calls::sidebar, std::nullopt},
      {wire::kEvtForwardMessage, forward, &RecordingFacade::Calls::forward, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.event));
    const int before = Recorder().Get().*c.counter;
    const size_t acks = receiver->CountFrames(c.event + 1);
    ASSERT_TRUE(receiver->SendEvent(c.event, c.payload));
    Settle();
    EXPECT_EQ(Recorder().Get().*c.counter, before + 1);
    if (c.ack) {
      const auto ack = receiver->WaitForAck(c.event, 2000, acks);
      ASSERT_TRUE(ack);
      EXPECT_EQ(ack->payload, *c.ack);
    } else {
      EXPECT_EQ(receiver->CountFrames(c.event + 1), acks);
    }
  }
  EXPECT_TRUE(receiver->Errors().empty());
}

TEST_F(FacadeEventsTest, ReceiverOrderedStartAndStopRunTheFacadeAndAreAcknowledged) {
  Connect();
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStartPlayImage, {0x02}));
  const auto start_ack = receiver->WaitForAck(wire::kEvtStartPlayImage, 10000);
  ASSERT_TRUE(start_ack);
  EXPECT_EQ(start_ack->payload, Bytes{0x02});
  EXPECT_EQ(facade->GetPlayPosition(), 2);
  EXPECT_EQ(facade->GetState(), SDK_STATE_IMAGE);
  EXPECT_EQ(Recorder().Get().start, 1);
  // A start the receiver ordered sends no conference check.
  EXPECT_EQ(receiver->CountFrames(wire::kCheckNcc), 0u);

  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStopPlayImage, {0x02}));
  const auto stop_ack = receiver->WaitForAck(wire::kEvtStopPlayImage, 10000);
  ASSERT_TRUE(stop_ack);
  EXPECT_EQ(stop_ack->payload, Bytes{1});
  EXPECT_EQ(Recorder().Get().stop, 1);
  EXPECT_NE(facade->GetState(), SDK_STATE_IMAGE);
}

TEST_F(FacadeEventsTest, AbsolutePointerHalvesAreAssembled) {
  Connect();
  for (auto [code, value] : {std::pair{0, 100}, {1, 200}, {1, 300}})
    ASSERT_TRUE(receiver->SendEvent(wire::kKeyboardCommand, InputEvent(3, code, value)));
  // A key record is no pointer half.
  ASSERT_TRUE(receiver->SendEvent(wire::kKeyboardCommand, InputEvent(1, 0, 5)));
  Settle();
  EXPECT_EQ(Recorder().Get().absolute, (std::vector<std::pair<int, int>>{{100, 200}, {100, 300}}));
}

TEST_F(FacadeEventsTest, RemoteInputWhileProjectingDropsThePreBuffer) {
  Connect();
  ASSERT_EQ(facade->SetPreBufTime(200), 0);
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0) << facade->GetErrorText();
  const size_t prebuf = receiver->CountFrames(wire::kSetPreBufTime);
  ASSERT_TRUE(receiver->SendEvent(wire::kMouseCommand, {0x08, 1, 1, 0, 0, 0, 0}));
  ASSERT_TRUE(receiver->WaitForFrame(wire::kSetPreBufTime, 5000, prebuf));
  const Bytes payload = LastPayload(wire::kSetPreBufTime);
  ASSERT_GE(payload.size(), 2u);
  EXPECT_EQ(payload[0], 0);
  EXPECT_EQ(payload[1], 0);
}

TEST_F(FacadeEventsTest, ControlLossLogsOutOnceAndKeepsTheFirstCause) {
  Connect(true);
  receiver->SetAnswerKeepAlive(false);
  clock.Advance(30s);
  ASSERT_TRUE(WaitUntil([&] { return Recorder().Get().connect_close == 1; }));
  EXPECT_EQ(facade->GetState(), SDK_STATE_DISCONNECTED);
  // The receiver going away afterwards changes nothing.
  receiver->Stop();
  std::this_thread::sleep_for(200ms);
  const auto calls = Recorder().Get();
  EXPECT_EQ(calls.connect_close, 1);
  EXPECT_EQ(calls.close_code, SDK_E_ROLL_TIMEOUT);
  EXPECT_EQ(calls.state_at_close, SDK_STATE_DISCONNECTED);
  EXPECT_EQ(facade->GetErrorCode(), SDK_E_ROLL_TIMEOUT);
}

TEST_F(FacadeEventsTest, LogoutBeforeALossCallsNothing) {
  Connect();
  ASSERT_EQ(facade->Logout(), 0);
  receiver->Stop();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Recorder().Get().connect_close, 0);
}

TEST_F(FacadeEventsTest, FirstImageLossReconnectsAndASecondWithin30sStopsThePlay) {
  // The clock stands near its start: the first reconnection is still allowed.
  Connect(true);
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0) << facade->GetErrorText();
  ASSERT_TRUE(image->WaitFor([&] { return image->BlockCount() > 0; }, 10s));
  ASSERT_EQ(image->ConnectionCount(), 1);

  const size_t refresh_blocks = image->BlockCount();
  ASSERT_TRUE(image->DropLatestConnection());
  ASSERT_TRUE(WaitUntil([&] { return image->ConnectionCount() == 2; }));
  // The new connection names its sender and gets a whole picture.
  ASSERT_TRUE(image->WaitFor([&] { return image->BlockCount() > refresh_blocks; }, 10s));
  EXPECT_EQ(image->SenderKey(), (std::array<uint8_t, 4>{9, 8, 7, 6}));
  EXPECT_EQ(Recorder().Get().ib_error, 0);
  EXPECT_EQ(facade->GetState(), SDK_STATE_IMAGE);

  clock.Advance(10s);
  const size_t stops = receiver->CountFrames(wire::kStopPlayImage);
  ASSERT_TRUE(image->DropLatestConnection());
  ASSERT_TRUE(WaitUntil([&] { return Recorder().Get().ib_error == 1; }));
  EXPECT_EQ(image->ConnectionCount(), 2);
  EXPECT_TRUE(receiver->WaitForFrame(wire::kStopPlayImage, 5000, stops));
  EXPECT_NE(facade->GetState(), SDK_STATE_IMAGE);
  EXPECT_LT(Recorder().Get().ib_error_code, 0);
}

TEST_F(FacadeEventsTest, AStalledImageConnectionIsRebuiltOnceThenGivenUp) {
  Connect();
  facade->GetIBClient().SetClock(&clock);
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0) << facade->GetErrorText();
  IBClient& stream = facade->GetIBClient();
  auto all_taken = [&] {
    return image->BlockCount() > 0 && image->LastSequence() == stream.LastSequence();
  };
  ASSERT_TRUE(image->WaitFor(all_taken, 10s));
  ASSERT_TRUE(WaitUntil([&] { return stream.LastAcknowledged() == stream.LastSequence(); }));
  const auto nothing_for_a_while = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * IBClient::kAckWatchSliceMs));
    return image->ConnectionCount() == 1 && Recorder().Get().ib_error == 0;
  };
  // Everything taken: a quiet stream waits for nothing, however long.
  clock.Advance(std::chrono::milliseconds(3 * IBClient::kAckTimeoutMs));
  EXPECT_TRUE(nothing_for_a_while());

  // The receiver reads on but takes nothing any more.
  image->SetAckMode(test_receiver::ImageStreamServer::AckMode::kNever);
  const size_t before_stall = image->BlockCount();
  facade->RefreshScreenImage();
  ASSERT_TRUE(image->WaitFor([&] { return image->BlockCount() > before_stall; }, 10s));
  clock.Advance(std::chrono::milliseconds(IBClient::kAckTimeoutMs - 1));
  EXPECT_TRUE(nothing_for_a_while());
  clock.Advance(1ms);
  // First loss: rebuilt, with a whole picture on the new connection.
  ASSERT_TRUE(WaitUntil([&] { return image->ConnectionCount() == 2; }));
  const size_t before_rebuild = image->BlockCount();
  ASSERT_TRUE(image->WaitFor([&] { return image->BlockCount() > before_rebuild; }, 10s));
  EXPECT_EQ(Recorder().Get().ib_error, 0);
  EXPECT_EQ(facade->GetState(), SDK_STATE_IMAGE);

  // Stalled again within 30 s: the play stops and the facade hears why.
  const size_t stops = receiver->CountFrames(wire::kStopPlayImage);
  clock.Advance(std::chrono::milliseconds(IBClient::kAckTimeoutMs));
  ASSERT_TRUE(WaitUntil([&] { return Recorder().Get().ib_error == 1; }));
  EXPECT_EQ(Recorder().Get().ib_error_code, SDK_E_IMAGE_BLOCK_SEND);
  EXPECT_EQ(image->ConnectionCount(), 2);
  EXPECT_TRUE(receiver->WaitForFrame(wire::kStopPlayImage, 5000, stops));
  EXPECT_NE(facade->GetState(), SDK_STATE_IMAGE);
}

TEST_F(FacadeEventsTest, ALongImageStreamIsPausedAndRestartedOnce) {
  Connect(true);
  TempDir dir;
  const std::string log = (dir.path() / "sdk.log").string();
  ASSERT_EQ(facade->SetLog(log.c_str(), LOG_DEBUG, false), 0);
  facade->GetCmdClient().SetAliveTimeout(24 * 3600);
  ASSERT_EQ(facade->SetPreBufTime(200), 0);
  ASSERT_EQ(facade->StartPlayImage(PLAY_POSITION_FULL), 0) << facade->GetErrorText();
  ASSERT_TRUE(image->WaitFor([&] { return image->BlockCount() > 0; }, 10s));
  const size_t connections = image->ConnectionCount();
  auto resyncs = [&] {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    size_t count = 0;
    for (size_t at = text.find("Auto pause and play for re-sync"); at != std::string::npos;
         at = text.find("Auto pause and play for re-sync", at + 1))
      ++count;
    return count;
  };

  clock.Advance(3h + 1s);
  ASSERT_TRUE(WaitUntil([&] { return resyncs() == 1; }));
  // Paused and resumed on a new image connection, which gets a whole picture.
  {
    // A large block sent since the clock moved gets up to a second of the connection's time
    // before the old stream stops: the time runs on until the new connection is there.
    ClockPusher pusher(clock, 50ms);
    ASSERT_TRUE(WaitUntil([&] { return image->ConnectionCount() > int(connections); }));
  }
  EXPECT_EQ(receiver->CountFrames(wire::kPausePlayImage), 0u);
  // The restart set a new start time: the next ticks leave the stream alone.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(resyncs(), 1u);
  EXPECT_EQ(facade->GetState(), SDK_STATE_IMAGE);
}

}  // namespace
}  // namespace velmora::testing
