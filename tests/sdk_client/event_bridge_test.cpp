// The receiver's events through the application's SDK object: decoded on the SDK's threads,
// posted in order and handled on the owner's UI thread; dropped by the rules, or all of them
// without an owner; a close during a held request handled after its wait.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/serial_frames/serial_command_frame.h"
#include "tests/sdk_client/sdk_client_fixture.h"

namespace velmora::app {
// Failures print the event by name.
void PrintTo(const SdkEventMessage& event, std::ostream* out) {
  *out << SdkEventName(event.kind);
  if (event.projector_status)
    *out << " status " << *event.projector_status;
  if (event.power_on_follow_up)
    *out << " follow-up";
}
}  // namespace velmora::app

namespace velmora::testing {
namespace {

using app::SdkEventKind;
using app::SdkEventMessage;

// A value-change event carrying a projector status report: the 32-byte name, then the report
// in the layout of a serial command frame.
Bytes StatusReport(uint8_t command, std::vector<uint8_t> data) {
  Bytes payload(64, 0);
  payload[0] = 'p';
  const std::vector<uint8_t> frame =
      app::BuildSerialCommandFrame(command, data.data(), data.size());
  std::copy(frame.begin(), frame.end(), payload.begin() + 32);
  return payload;
}

// The receiver's media-stop event: reason, URL length (little-endian), URL, status.
Bytes MediaStop() {
  Bytes stop(263, 0);
  stop[3] = 'x';
  stop[1] = 1;
  stop[259] = 1;  // not the end of the media: no repeat
  return stop;
}

std::vector<SdkEventMessage> Events(const std::vector<UiThreadOwner::Handled>& handled) {
  std::vector<SdkEventMessage> events;
  for (const auto& h : handled)
    events.push_back(h.event);
  return events;
}

class EventBridgeTest : public SdkClientTest {};

TEST_F(EventBridgeTest, EventsArePostedInOrderAndHandledOnTheUiThread) {
  Connect();
  Bytes bad_header = StatusReport(0x80, {1});
  bad_header[32 + 2] = '#';
  owner.power_on_pending = true;
  const struct {
    uint8_t code;
    Bytes payload;
  } sent[] = {
      {wire::kEvtChangeValue, StatusReport(0x80, {1})},  // power state: on
      {wire::kEvtChangeValue, StatusReport(0x02, {})},   // power-off answer: never shown
      {wire::kEvtChangeValue, bad_header},               // not a status report
      {wire::kDeviceNotice, {0x07}},                     // not for the window
      {wire::kDeviceNotice, {0xB6}},
      {wire::kEvtStartPlayImage, {PLAY_POSITION_FULL}},
      {wire::kEvtStopPlayImage, {PLAY_POSITION_FULL}},
      {wire::kEvtStopVideo, MediaStop()},
      {wire::kEvtChangeValue, StatusReport(0xA7, {7})},  // ready while a power-on is pending
  };
  for (const auto& event : sent)
    ASSERT_TRUE(receiver->SendEvent(event.code, event.payload));
  Settle();
  ASSERT_TRUE(receiver->DropControlConnection());

  const std::vector<SdkEventMessage> expected = {
      {SdkEventKind::kChangeValue, 2}, {SdkEventKind::kDeviceNotice},
      {SdkEventKind::kStartPlayImage}, {SdkEventKind::kStopPlayImage},
      {SdkEventKind::kStopVideo},      {SdkEventKind::kChangeValue, 1, true},
      {SdkEventKind::kConnectClose},
  };
  ASSERT_TRUE(owner.WaitForHandled(expected.size()));
  const auto handled = owner.HandledEvents();
  EXPECT_EQ(Events(handled), expected);
  for (const auto& h : handled)
    EXPECT_EQ(h.thread, owner.ui_thread_id()) << app::SdkEventName(h.event.kind);
  const auto posting = owner.PostingThreads();
  EXPECT_FALSE(posting.empty());
  EXPECT_EQ(posting.count(owner.ui_thread_id()), 0u) << "posted from the SDK's threads only";
  EXPECT_EQ(posting.count(std::this_thread::get_id()), 0u);

  EXPECT_EQ(client->m_bPowerOn, 1);
  EXPECT_EQ(client->m_bReady, 1);
  EXPECT_EQ(client->m_bSourceSet, 1);
  EXPECT_EQ(client->GetState(), SDK_STATE_DISCONNECTED);
}

TEST_F(EventBridgeTest, WithoutAnOwnerNothingIsPostedButTheProjectorStateIsKept) {
  Connect();
  client->SetOwner(nullptr, "");
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtChangeValue, StatusReport(0x35, {1})));
  ASSERT_TRUE(receiver->SendEvent(wire::kDeviceNotice, {0xB6}));
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStartPlayImage, {PLAY_POSITION_FULL}));
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStopPlayImage, {PLAY_POSITION_FULL}));
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStopVideo, MediaStop()));
  Settle();
  EXPECT_EQ(client->m_bPowerOn, 1);
  // The receiver's start and stop still ran; only the window heard nothing.
  EXPECT_EQ(receiver->CountFrames(wire::kEvtStartPlayImage + 1), 1u);

  // Once the window has read a command file, the end of a media play is no longer its news.
  client->SetOwner(&owner, app::CQZJXSClientEx::kOwnerClass);
  owner.command_file_seen = true;
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtStopVideo, MediaStop()));
  ASSERT_TRUE(receiver->SendEvent(wire::kEvtChangeValue, StatusReport(0x80, {0})));
  Settle();
  ASSERT_TRUE(receiver->DropControlConnection());
  ASSERT_TRUE(owner.WaitForHandled(2));
  EXPECT_EQ(Events(owner.HandledEvents()), (std::vector<SdkEventMessage>{
                                               {SdkEventKind::kChangeValue, 2},
                                               {SdkEventKind::kConnectClose},
                                           }));
  EXPECT_EQ(client->m_bPowerOn, 0);
}

TEST_F(EventBridgeTest, ACloseDuringAHeldRequestIsHandledAfterTheWait) {
  Connect();
  receiver->SetSilent(wire::kGetValue);
  std::atomic<int> result{1};
  owner.Post([&] {
    owner.Note("request");
    uint8_t name[32] = {'n'};
    uint8_t value[32] = {};
    result = client->GetValue(name, value, 10);
    owner.Note("request ended");
  });
  ASSERT_TRUE(receiver->WaitForFrame(wire::kGetValue, 5000));
  ASSERT_TRUE(receiver->DropControlConnection());
  ASSERT_TRUE(owner.WaitForHandled(1));
  EXPECT_EQ(owner.Notes(),
            (std::vector<std::string>{"request", "request ended", "OnConnectClose"}));
  EXPECT_LT(result, 0);
  EXPECT_EQ(owner.HandledEvents()[0].thread, owner.ui_thread_id());
  // The receiver kept listening: the presenter can connect again.
  EXPECT_EQ(client->Login(receiver->address(), "presenter", "Zq7x"), 0) << client->GetErrorText();
}

// An owner that keeps the close handler inside PostSdkEvent until released (an owner never
// blocks there; this one does to hold the handler's thread still), and notes whether the
// client's members were already gone when the handler went on.
class HoldingOwner : public app::SdkEventOwner {
 public:
  explicit HoldingOwner(const std::atomic<bool>* members_gone) : members_gone_(members_gone) {}
  void PostSdkEvent(const SdkEventMessage&) override {
    std::unique_lock lock(lock_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    gone_when_released_ = members_gone_->load();
  }
  bool IsSendAudioOn() const override { return false; }
  bool IsCommandFileSeen() const override { return false; }
  bool IsPowerOnPending() const override { return false; }

  bool WaitUntilEntered() {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_; });
  }
  void Release() {
    std::lock_guard lock(lock_);
    released_ = true;
    changed_.notify_all();
  }
  bool GoneWhenReleased() {
    std::lock_guard lock(lock_);
    return gone_when_released_;
  }

 private:
  const std::atomic<bool>* members_gone_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
  bool gone_when_released_ = false;
};

// Sets the flag when the last copy of the function holding it goes with the client's members.
class GoneProbe {
 public:
  explicit GoneProbe(std::atomic<bool>* gone) : gone_(gone) {}
  ~GoneProbe() { *gone_ = true; }
  GoneProbe(const GoneProbe&) = delete;
  GoneProbe& operator=(const GoneProbe&) = delete;

 private:
  std::atomic<bool>* gone_;
};

TEST_F(EventBridgeTest, DestroyingTheClientWaitsForACloseHandlerStillRunning) {
  std::atomic<bool> members_gone{false};
  app::SdkClientEnvironment environment = Environment();
  environment.is_virtual_audio_cable_present =
      [probe = std::make_shared<GoneProbe>(&members_gone)] { return false; };
  Connect(kSoundFeatures, std::move(environment));
  HoldingOwner holding(&members_gone);
  client->SetOwner(&holding, app::CQZJXSClientEx::kOwnerClass);
  ASSERT_TRUE(receiver->DropControlConnection());
  ASSERT_TRUE(holding.WaitUntilEntered());

  std::thread destroyer([&] { client.reset(); });
  // Time for a destructor that does not wait to get past the members.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(members_gone) << "destroyed under a running handler";
  holding.Release();
  destroyer.join();
  EXPECT_FALSE(holding.GoneWhenReleased());
  EXPECT_TRUE(members_gone);
}

}  // namespace
}  // namespace velmora::testing
