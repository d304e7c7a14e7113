// The receiver's events through the application's SDK object: decoded on the SDK's threads,
// posted in order and handled on the owner's UI thread; dropped by the rules, or all of them
// without an owner; a close during a held request handled after its wait.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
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

}  // namespace
}  // namespace velmora::testing
