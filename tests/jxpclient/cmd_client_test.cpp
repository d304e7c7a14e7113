/*
 * Drives a real CmdClient over loopback against the test receiver and checks both ends: the bytes
 * the receiver got and the results, state and log the client shows. A test first scripts the
 * receiver's answer or silence, then makes the call, then compares. Time-outs run on a manual
 * clock that a helper pushes once the request has arrived, so they take little real time. Receiver
 * events reach the client on another thread, so their effects are awaited through an
 * acknowledgement, a frame or Eventually before they are read.
 */
#include <cstring>
#include <functional>

#include "tests/jxpclient/cmd_client_fixture.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

Bytes Zeros(size_t n) {
  return Bytes(n, 0);
}

// Builds a fixed-width text field: shorter text is padded with zeros and longer text is cut.
// Text("PID", 8) is three letters and five zeros.
Bytes Text(const std::string& text, size_t field) {
  Bytes out(field, 0);
  std::memcpy(out.data(), text.data(), std::min(text.size(), field));
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Runs each request once and compares its whole payload, so a change in field order, width or byte
// order shows up under the name of the case.
TEST_F(CmdClientTest, EveryRequestPutsItsPayloadOnTheWireAsSpecifiedByTheReceiver) {
  Connect();
  // The mouse request needs this version; at 297 the client refuses it without asking the
  // receiver.
  client.SetCapabilities(298, 0, 0, 0);
  // Media requests answered 0 start no pre-buffer wait.
  receiver.SetAnswer(wire::kPlayVideo, {0});
  receiver.SetAnswer(wire::kPlayAudio, {0});
  receiver.SetAnswer(wire::kSeekVideo, {0});
  std::mutex urls_mutex;
  std::vector<std::string> media_urls;
  receiver.SetMediaRequestObserver([&](const test_receiver::MediaRequest& request) {
    // The list is filled by this callback and read at the end of the test, so both take the mutex.
    std::lock_guard lock(urls_mutex);
    media_urls.push_back(request.url);
  });
  const uint8_t name[32] = {'v', 'o', 'l'};
  const uint8_t value[32] = {'4', '2'};
  const uint8_t extra[4] = {1, 0, 0, 0};
  const uint8_t product[8] = {'P', 'I', 'D'};
  uint16_t w = 1280, h = 720;
  uint8_t abpp = 32, color = 1, coding = 2;
  const std::string url10 = "http://a/b";

  struct Case {
    const char* what;
    std::function<void()> call;
    uint8_t code;
    Bytes payload;
  };
  const Bytes own = {127, 0, 0, 1};
  // Byte order differs between fields. Most numbers go high byte first, as 1280 becomes 05 00 and
  // the 130904 of LoginEx becomes 00 01 FF 58. The URL length and the seek position go low byte
  // first: 10 becomes 0A 00 and 0x01020304 becomes 04 03 02 01.
  const Case cases[] = {
      {"Login", [&] { client.Login("alice", "1234"); }, wire::kLogin,
       Join({Text("alice", 48), own, Text("1234", 8)})},
      {"LoginEx", [&] { client.LoginEx("bob", "99", 1, 2, 3, 4, 130904, product); }, wire::kLoginEx,
       Join({Text("bob", 48),
             own,
             Text("99", 8),
             {1, 2, 3, 4, 0x01, 0x00, 0x00, 0x01, 0xFF, 0x58},
             Text("PID", 8),
             Zeros(50)})},
      {"StartPlayImage", [&] { client.StartPlayImage(0x80); }, wire::kStartPlayImage, {0x80}},
      {"StartPlayAckImage", [&] { client.StartPlayAckImage(1); }, wire::kStartPlayAckImage, {1}},
      {"GetKey",
       [&] {
         // The answer is dropped here; this table checks only what is sent.
         uint8_t key[4];
         client.GetKey(key);
       },
       wire::kGetKey,
       {}},
      {"StopPlayImage", [&] { client.StopPlayImage(2, true); }, wire::kStopPlayImage, {2}},
      {"PausePlayImage", [&] { client.PausePlayImage(3); }, wire::kPausePlayImage, {3}},
      {"ClearScreen", [&] { client.ClearScreen(4, 5); }, wire::kClearScreen, {4}},
      {"HideScreen", [&] { client.HideScreen(0x80); }, wire::kHideScreen, {0x80}},
      {"SetPreBufTime", [&] { client.SetPreBufTime(500, true, true); }, wire::kSetPreBufTime,
       Join({{0x01, 0xF4, 1, 1}, Zeros(14)})},
      {"ChangeValue", [&] { client.ChangeValue(name, value, 5); }, wire::kChangeValue,
       Join({Bytes(name, name + 32), Bytes(value, value + 32)})},
      {"GetValue",
       [&] {
         uint8_t out[32];
         client.GetValue(name, out, 5);
       },
       wire::kGetValue, Bytes(name, name + 32)},
      {"TestPort", [&] { client.TestPort(0x1234); }, wire::kTestPort, {0xA0, 0x12, 0x34}},
      {"PlayVideo", [&] { client.PlayVideo(0, 3, url10); }, wire::kPlayVideo,
       Join({{0, 3, 0x0A, 0x00}, Text(url10, 256)})},
      {"PlayAudio", [&] { client.PlayAudio(url10, 7, true); }, wire::kPlayAudio,
       Join({{0, 0, 0, 7}, Text(url10, 256), {1}, Zeros(31)})},
      {"StopVideo",
       [&] {
         // The play requests above were answered 0, so the media state is set by hand before the
         // stop.
         client.SetPlayState(PLAY_MEDIA);
         client.StopVideo(0, url10, extra);
       },
       wire::kStopVideo, Join({{0, 0x0A, 0x00}, Text(url10, 10), {1, 0, 0, 0}})},
      {"PauseVideo",
       [&] {
         // Set again, because the stop in the case before may have ended the media state.
         client.SetPlayState(PLAY_MEDIA);
         client.PauseVideo(0, url10);
       },
       wire::kPauseVideo, Join({{0, 0x0A, 0x00}, Text(url10, 10)})},
      {"SeekVideo", [&] { client.SeekVideo(0, 0x01020304, url10); }, wire::kSeekVideo,
       Join({{0, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0x0A, 0x00}, Text(url10, 10)})},
      {"SetVideoVol", [&] { client.SetVideoVol(128); }, wire::kSetVideoVol, {128}},
      {"SupervisorLogin", [&] { client.SupervisorLogin("boss"); }, wire::kSupervisorLogin,
       Text("boss", 20)},
      {"GetVideoDuration", [&] { client.GetVideoDuration(); }, wire::kGetVideoDuration, Zeros(16)},
      {"SetFrameBuffer",
       [&] { client.SetFrameBuffer(&w, &h, &abpp, &color, true, &coding, 640, 480, 1); },
       wire::kSetFrameBuffer,
       Join({{0x05, 0x00, 0x02, 0xD0, 32, 1, 1, 2, 0x02, 0x80, 0x01, 0xE0, 1}, Zeros(8)})},
      {"SetPenAttribute", [&] { client.SetPenAttribute(1, 2, 3, 4); }, wire::kSetPenAttribute,
       Join({{1, 2, 3, 4}, Zeros(28)})},
      {"ForwardMessage",
       [&] {
         // The header fills 32 bytes before the data: id, size, the no-reply flag and 23 zeros.
         // The flag is the 1 that follows the size.
         const uint8_t data[3] = {7, 8, 9};
         client.ForwardMessage(0x11223344, 3, data, nullptr, true);
       },
       wire::kForwardMessage,
       Join({{0x11, 0x22, 0x33, 0x44, 0, 0, 0, 3, 1}, Zeros(23), {7, 8, 9}})},
      {"GetDeviceStatus",
       [&] {
         uint8_t status[2];
         client.GetDeviceStatus(status);
       },
       wire::kGetDeviceStatus,
       {}},
      {"touch",
       [&] { client.SendTouchEvent(1, 0x0102, 0x0304, 5); },
       wire::kTouchEvent,
       {1, 1, 2, 3, 4, 5, 0}},
      {"mouse",
       [&] { client.SendMouseEvent(true, false, true, -1, 2, -3); },
       wire::kMouseCommand,
       {0x05, 0xFF, 0x02, 0xFD}},
      {"input",
       [&] { client.SendInputEvent(1, 0x1E, -2); },
       wire::kInputEvent,
       {0, 1, 0, 0x1E, 0xFF, 0xFF, 0xFF, 0xFE}},
  };
  for (const Case& c : cases) {
    // The count taken before the call is the zero-based index of the next frame with this code, so
    // an older frame cannot satisfy the wait.
    const size_t before = receiver.CountFrames(c.code);
    c.call();
    const auto frame = receiver.WaitForFrame(c.code, 3000, before);
    // This must stop the test, since the next line reads through the optional.
    ASSERT_TRUE(frame.has_value()) << c.what;
    EXPECT_EQ(frame->payload, c.payload) << c.what;
  }
  EXPECT_TRUE(receiver.Errors().empty());
  // Play video, play audio, stop, pause and seek: the receiver reads the same URL from each.
  std::lock_guard lock(urls_mutex);
  EXPECT_EQ(media_urls, std::vector<std::string>(5, url10));
}

// The log must show that a login was tried, and for whom, without showing the code, whether the
// receiver accepts it or not.
TEST_F(CmdClientTest, LoginCodesAreMaskedInTheLogAndCheckedByTheReceiver) {
  Connect();
  EXPECT_EQ(client.Login("alice", "9999"), 0);
  EXPECT_EQ(client.Login("alice", "1234"), 1);
  EXPECT_EQ(client.SupervisorLogin("wrong-pass"), 0);
  EXPECT_EQ(client.SupervisorLogin("supervisor"), 1);
  EXPECT_EQ(client.log.Count("Login alice xxxx"), 2);
  EXPECT_EQ(client.log.Count("SupervisorLogin xxxx"), 2);
  EXPECT_EQ(client.log.Count("1234"), 0);
  // The search is for the lower-case password, so the method name SupervisorLogin in the same log
  // does not count as a hit.
  EXPECT_EQ(client.log.Count("supervisor"), 0);
  const auto logins = receiver.Logins();
  // Refused attempts and supervisor logins are recorded too, which makes four. Entry 1 is
  // therefore the accepted login of alice.
  ASSERT_EQ(logins.size(), 4u);
  EXPECT_EQ(logins[1].user, "alice");
  EXPECT_EQ(logins[1].sender_address, platform::MakeIpv4(127, 0, 0, 1));
}

TEST_F(CmdClientTest, AnswersAreDecodedAndALongAnswerLeavesTheNextFrameIntact) {
  Connect();
  // FF FF FF FE is not returned as a position but turned into an error code, while 00 00 12 34
  // below is read high byte first as 0x1234.
  receiver.SetAnswer(wire::kGetVideoPos, {0xFF, 0xFF, 0xFF, 0xFE});
  EXPECT_EQ(client.GetVideoPos(), SDK_E_VIDEO_POSITION);
  receiver.SetAnswer(wire::kGetVideoPos, {0, 0, 0x12, 0x34});
  EXPECT_EQ(client.GetVideoPos(), 0x1234);
  // The duration answer carries 16 bytes after the value; they must not leak into the next
  // answer even when they look like the start of a frame.
  receiver.SetAnswer(
      wire::kGetVideoDuration,
      Join({{0, 0, 0x01, 0x00}, {'j', 'x', 'p', 'c', 'm', 'd', 0, 0, 0xBD, 0, 0, 0, 9}, Zeros(3)}));
  EXPECT_EQ(client.GetVideoDuration(), 256);
  // This is the next answer on the same connection. A result of 3 shows that reading started at
  // its own frame and not in the 16 bytes left over from the duration.
  receiver.SetAnswer(wire::kGetSenderCount, {0, 0, 0, 3});
  EXPECT_EQ(client.GetSenderCount(), 3);
  receiver.SetAnswer(wire::kTestPort, {0, 7});
  EXPECT_EQ(client.TestPort(80), 7);

  // These are inputs and outputs at once. The first answer replaces them: 07 80 is 1920 and 04 38
  // is 1080. Its seventh byte, 0, is the returned result, and the byte after it is the coding.
  uint16_t w = 1280, h = 720;
  uint8_t abpp = 32, color = 0, coding = 2;
  receiver.SetAnswer(wire::kSetFrameBuffer,
                     Join({{0x07, 0x80, 0x04, 0x38, 16, 3, 0, 5}, Zeros(13)}));
  EXPECT_EQ(client.SetFrameBuffer(&w, &h, &abpp, &color, false, &coding, 0, 0, 0), 0);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(abpp, 16);
  EXPECT_EQ(color, 3);
  EXPECT_EQ(coding, 5);
  receiver.SetAnswer(wire::kSetFrameBuffer,
                     Join({{0x01, 0x00, 0x01, 0x00, 8, 9, 1, 7}, Zeros(13)}));
  // Now the seventh byte is 1, which refuses the request. The call returns it and must leave all
  // five variables as they were, although the answer carries other values.
  EXPECT_EQ(client.SetFrameBuffer(&w, &h, &abpp, &color, false, &coding, 0, 0, 0), 1);
  EXPECT_EQ(w, 1920) << "a refused frame buffer writes nothing back";

  DeviceRecord record;
  EXPECT_EQ(client.ConnectToDeviceThruIP(&record), 0);
  EXPECT_EQ(record.Name(), "Velmora Test Receiver");
  EXPECT_EQ(record.control_port, receiver.control_port());
  EXPECT_EQ(record.address, platform::MakeIpv4(127, 0, 0, 1));
  // SetCapabilities is not called in this test, so the version was learned from the receiver.
  EXPECT_EQ(client.ProtocolVersion(), 298);
  DeviceCap cap;
  EXPECT_EQ(client.GetDeviceCap(&cap), 0);
  EXPECT_EQ(cap.head.w, 1920);
  EXPECT_EQ(cap.codings, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(cap.MediaPatterns(), "*.mp4;*.mkv;*.mp3");
  EXPECT_TRUE(client.SupportsH264());
  EXPECT_TRUE(client.HasFbf3Bit0());
}

TEST_F(CmdClientTest, AFailedConnectToDeviceLeavesAZeroedRecordAndNoVersion) {
  client.SetClock(&clock);
  Connect();
  DeviceRecord record;
  // A first success fills the record and sets the version, so that the clearing after the failure
  // can be seen.
  EXPECT_EQ(client.ConnectToDeviceThruIP(&record), 0);
  EXPECT_EQ(client.ProtocolVersion(), 298);
  receiver.SetSilent(wire::kConnectToDevice);
  // Index 1 skips the frame of the successful call above. With 0 the clock could jump before the
  // second request was even sent. The 11 seconds must be longer than the command's time-out.
  auto push = TimeOutAfter(wire::kConnectToDevice, 11s, 1);
  EXPECT_EQ(client.ConnectToDeviceThruIP(&record), SDK_E_COMMAND_TIMEOUT);
  push.reset();
  const DeviceRecord zero{};
  // Compares the whole record, so no name, port or address of the earlier success may remain.
  EXPECT_EQ(std::memcmp(&record, &zero, sizeof record), 0);
  EXPECT_EQ(client.ProtocolVersion(), 0);
}

// Walks one connection through the play states. Each part starts from the state the part before it
// left, so the order matters.
TEST_F(CmdClientTest, PlayStateFollowsTheAnswersTimeOutsAndClose) {
  client.SetClock(&clock);
  Connect();
  EXPECT_EQ(client.StopPlayImage(0x80, false), 1);
  EXPECT_EQ(receiver.CountFrames(wire::kStopPlayImage), 0u) << "nothing to stop, nothing sent";

  // An answer of 0 refuses the picture and leaves the state idle; only the 1 below moves it to
  // PLAY_IMAGE.
  receiver.SetAnswer(wire::kStartPlayImage, {0});
  EXPECT_EQ(client.StartPlayImage(0x80), 0);
  EXPECT_EQ(client.GetPlayState(), PLAY_IDLE);
  receiver.SetAnswer(wire::kStartPlayImage, {1});
  EXPECT_EQ(client.StartPlayImage(0x80), 1);
  EXPECT_EQ(client.GetPlayState(), PLAY_IMAGE);

  receiver.SetSilent(wire::kPausePlayImage);
  auto push = TimeOutAfter(wire::kPausePlayImage, 11s);
  EXPECT_EQ(client.PausePlayImage(0x80), SDK_E_COMMAND_TIMEOUT);
  push.reset();
  EXPECT_EQ(client.GetPlayState(), PLAY_IMAGE) << "a timed-out pause is rolled back";

  // A stop that times out counts as done.
  receiver.SetSilent(wire::kStopPlayImage);
  push = TimeOutAfter(wire::kStopPlayImage, 11s);
  EXPECT_EQ(client.StopPlayImage(0x80, false), SDK_E_COMMAND_TIMEOUT);
  push.reset();
  EXPECT_EQ(client.GetPlayState(), PLAY_IDLE);

  // A play that times out is cancelled with one StopVideo for the same URL.
  receiver.SetSilent(wire::kPlayVideo);
  // Playing has a longer time-out than the other commands here. The client reports it as 35 below,
  // so the step is 36 seconds.
  push = TimeOutAfter(wire::kPlayVideo, 36s);
  EXPECT_EQ(client.PlayVideo(0, 3, "http://x/v.mp4"), SDK_E_COMMAND_TIMEOUT);
  push.reset();
  EXPECT_EQ(client.GetErrorDetail(), "PlayVideo");
  EXPECT_EQ(client.GetErrorExtra(), "35");
  const auto cancel = receiver.WaitForFrame(wire::kStopVideo, 2000);
  ASSERT_TRUE(cancel.has_value());
  // Cuts off the three bytes before the URL, which are one flag and the two-byte length, and the
  // four extra bytes after it.
  EXPECT_EQ(Bytes(cancel->payload.begin() + 3, cancel->payload.end() - 4),
            Text("http://x/v.mp4", 14));
  EXPECT_EQ(receiver.CountFrames(wire::kStopVideo), 1u);
  EXPECT_EQ(client.GetPlayState(), PLAY_IDLE);

  receiver.SetAnswer(wire::kStartPlayImage, {1});
  EXPECT_EQ(client.StartPlayImage(0x80), 1);
  client.CloseConnect();
  EXPECT_EQ(client.GetPlayState(), PLAY_IDLE);
}

// The return value alone cannot tell a skipped request from a refused one, since both give 0. The
// frame counts make the difference.
TEST_F(CmdClientTest, UnforcedPreBufferTimeIsSentOnceAndOnlyAnAcceptedOneIsRemembered) {
  Connect();
  client.SetCapabilities(289, 0, 0, 0);
  EXPECT_EQ(client.SetPreBufTime(700, false, false), 1);
  // The same time was accepted just before, so this call returns 0 without sending and the count
  // stays at 1.
  EXPECT_EQ(client.SetPreBufTime(700, false, false), 0);
  EXPECT_EQ(receiver.CountFrames(wire::kSetPreBufTime), 1u);
  EXPECT_EQ(client.GetPreBufDepth(), 10);
  // The depth depends on the version as well as on the time. With 700 still remembered it is 10 at
  // version 289 and 70 at 288.
  client.SetCapabilities(288, 0, 0, 0);
  EXPECT_EQ(client.GetPreBufDepth(), 70);

  receiver.SetAnswer(wire::kSetPreBufTime, {0});
  EXPECT_EQ(client.SetPreBufTime(300, false, false), 0);
  // The refusal was not remembered, so this call is sent too: one frame from above and two here
  // make 3.
  EXPECT_EQ(client.SetPreBufTime(300, false, false), 0);
  EXPECT_EQ(receiver.CountFrames(wire::kSetPreBufTime), 3u) << "a refused time is sent again";
  EXPECT_EQ(client.GetPreBufTime(), 700);
}

TEST_F(CmdClientTest, VolumeWhileMutedUnmutesFirstAndForwardMessagesCarryTheirReply) {
  Connect();
  client.SetPlayState(PLAY_MEDIA);
  EXPECT_EQ(client.MuteUnmuteVolume(), 0);
  EXPECT_EQ(client.GetMuteState(), 0);
  EXPECT_EQ(client.SetVideoVol(128), 1);
  // Frame 0 came from muting, frame 1 is the 255 that unmutes and frame 2 is the wanted 128.
  // Stopping here on a wrong count keeps the two reads below from using an empty optional.
  ASSERT_EQ(receiver.CountFrames(wire::kSetVideoVol), 3u);
  EXPECT_EQ(receiver.WaitForFrame(wire::kSetVideoVol, 0, 1)->payload, (Bytes{255}));
  EXPECT_EQ(receiver.WaitForFrame(wire::kSetVideoVol, 0, 2)->payload, (Bytes{128}));
  EXPECT_EQ(client.GetMuteState(), 1);

  // The answer has a 16-byte header that starts with the reply's size, here 2, and the reply
  // itself follows it.
  receiver.SetAnswer(wire::kForwardMessage, Join({{0, 0, 0, 2}, Zeros(12), {0xAB, 0xCD}}));
  Bytes reply;
  const uint8_t data[1] = {5};
  EXPECT_EQ(client.ForwardMessage(1, 1, data, &reply, false), 0);
  EXPECT_EQ(reply, (Bytes{0xAB, 0xCD}));
  // With the no-reply flag the two bytes from the call before must be cleared, not left in place.
  EXPECT_EQ(client.ForwardMessage(1, 1, data, &reply, true), 0);
  EXPECT_TRUE(reply.empty());

  // One version below the first that takes mouse events, so the client itself refuses the call.
  client.SetCapabilities(297, 0, 0, 0);
  EXPECT_EQ(client.SendMouseEvent(true, false, false, 1, 1, 0), SDK_E_RECEIVER_TOO_OLD);
}

// Sends each kind of event once or twice and checks the answer, then checks what the callbacks
// received.
TEST_F(CmdClientTest, EventsAreAcknowledgedWithTheirSlotsResult) {
  Connect();
  struct Case {
    uint8_t code;
    Bytes payload;
    std::optional<Bytes> ack;  // nullopt: no acknowledgement
  };
  // The length 0A 00 says that 10 bytes of the 256-byte area are text. The callback must get just
  // those, without the padding.
  Bytes stop_video = Join({{7, 0x0A, 0x00}, Text("http://a/b", 256), {9, 8, 7, 6}});
  Bytes forward = Join({{0, 0, 0, 5, 0, 0, 0, 2, 0}, Zeros(23), {0x11, 0x22}});
  // Starting and pausing a picture are acknowledged with the byte that was sent, most others with
  // 1, and a screen refresh with 1 and 14 zeros.
  const Case cases[] = {
      {wire::kEvtStartPlayImage, {0x80}, Bytes{0x80}},
      {wire::kEvtPausePlayImage, {0x81}, Bytes{0x81}},
      {wire::kEvtStopPlayImage, {0x80}, Bytes{1}},
      {wire::kEvtChangeValue, Zeros(64), Bytes{1}},
      {wire::kDeviceNotice, {0x01}, Bytes{1}},
      {wire::kEvtStopVideo, stop_video, Bytes{1}},
      {wire::kRefreshScreen, Zeros(15), Join({{1}, Zeros(14)})},
      {wire::kEvtStartPlayImage, {0x02}, Bytes{0x02}},  // carries no refresh extra
      {wire::kRelayCommand, Zeros(7), std::nullopt},
      {wire::kKeyboardCommand, Zeros(19), std::nullopt},
      {wire::kMouseCommand, Zeros(7), std::nullopt},
      {wire::kTouchEvent, {3, 0x01, 0x02, 0x03, 0x04, 1, 0}, std::nullopt},
      {wire::kStringInput, Join({{0, 1, 0, 4}, Zeros(12), {'h', 0, 'i', 0}}), std::nullopt},
      {wire::kSidebar, {1}, std::nullopt},
  };
  std::map<uint8_t, size_t> sent;
  for (const Case& c : cases) {
    ASSERT_TRUE(receiver.SendEvent(c.code, c.payload));
    // Counts earlier events per code, because one code appears twice. Its second acknowledgement
    // is index 1; without this the first would be checked again.
    const size_t index = sent[c.code]++;
    if (c.ack) {
      const auto ack = receiver.WaitForAck(c.code, 3000, index);
      ASSERT_TRUE(ack.has_value()) << std::hex << int(c.code);
      EXPECT_EQ(ack->payload, *c.ack) << std::hex << int(c.code);
    }
  }
  // A forwarded message is answered with its reply; sent last, it also proves that every event
  // before it was handled without an acknowledgement.
  client.forward_reply = {0x42};
  ASSERT_TRUE(receiver.SendEvent(wire::kEvtForwardMessage, forward));
  // An answer carries the event's code plus one. The same rule gives the list of codes below that
  // must not appear.
  const auto reply = receiver.WaitForFrame(wire::kEvtForwardMessage + 1, 3000);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->payload, Join({{0, 0, 0, 1}, Zeros(12), {0x42}}));
  const uint8_t unacknowledged[] = {wire::kRelayCommand + 1, wire::kKeyboardCommand + 1,
                                    wire::kMouseCommand + 1, wire::kTouchEvent + 1,
                                    wire::kStringInput + 1,  wire::kSidebar + 1};
  for (uint8_t code : unacknowledged)
    EXPECT_EQ(receiver.CountFrames(code), 0u) << std::hex << int(code);
  EXPECT_TRUE(receiver.Errors().empty());

  std::lock_guard lock(client.mutex);
  EXPECT_EQ(client.stopped_urls, (std::vector<std::string>{"http://a/b"}));
  ASSERT_EQ(client.touches.size(), 1u);
  // The coordinates are two bytes each, high byte first: 01 02 is 0x0102 and 03 04 is 0x0304.
  EXPECT_EQ(client.touches[0], (std::array<int, 4>{3, 0x0102, 0x0304, 1}));
  ASSERT_EQ(client.forwarded.size(), 1u);
  EXPECT_EQ(client.forwarded[0], (Bytes{0x11, 0x22}));
}

// A fast pointer relayed after a stall: more events than the queue holds arrive while the
// dispatcher is busy. Reading pauses, a request still gets its answer, nothing is lost.
TEST_F(CmdClientTest, AnEventBurstKeepsTheConnectionAndEveryEvent) {
  Connect();
  // Set before the first event, so that nothing is handled and the queue must fill up.
  client.hold_touches = true;
  const int burst = 2000;
  for (int i = 0; i < burst; ++i) {
    // The event's number is its x coordinate, which makes a lost or swapped event visible. For i =
    // 1000 the bytes are E8, 03, E8: id 232 and x 0x03E8, which is 1000.
    ASSERT_TRUE(receiver.SendEvent(wire::kTouchEvent,
                                   {static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8),
                                    static_cast<uint8_t>(i & 0xFF), 0, 1, 1, 0}));
  }
  // Waits until the queue has really filled; otherwise the request below would not be tested
  // against a paused reader.
  ASSERT_TRUE(Eventually([&] { return client.log.Count("reading paused") >= 1; }));
  receiver.SetAnswer(wire::kGetVideoPos, {0, 0, 0x12, 0x34});
  // The dispatcher is still held here, so this answer has to arrive without its help.
  EXPECT_EQ(client.GetVideoPos(), 0x1234);
  client.hold_touches = false;
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard lock(client.mutex);
    // The count is checked first, since the loop below indexes up to the last event.
    return client.touches.size() == static_cast<size_t>(burst);
  }));
  EXPECT_TRUE(client.IsConnected());
  EXPECT_EQ(client.Closes(), 0);
  std::lock_guard lock(client.mutex);
  for (int i = 0; i < burst; ++i)
    ASSERT_EQ(client.touches[i], (std::array<int, 4>{i & 0xFF, i, 1, 1})) << i;
}

TEST_F(CmdClientTest, HostileEventSizesDropTheConnectionCleanly) {
  // Both frames carry a size the client must reject from the header alone. In the second, 2C 01 is
  // 300, more than the 256 bytes that hold the text.
  const Bytes hostile[] = {
      // Forwarded message announcing 4 GiB.
      Join({{'j', 'x', 'p', 'c', 'm', 'd', 0, 0, wire::kEvtForwardMessage, 0, 0, 0, 1, 0xFF, 0xFF,
             0xFF, 0xFF},
            Zeros(24)}),
      // Stop-video text longer than its 256-byte area.
      Join({{'j', 'x', 'p', 'c', 'm', 'd', 0, 0, wire::kEvtStopVideo, 0, 0x2C, 0x01}, Zeros(260)}),
  };
  int connections = 0;
  for (const Bytes& frame : hostile) {
    Connect();
    ++connections;
    // Connect waits for one connection in total, which the first round already satisfies in the
    // second. The running count makes sure that the new one has arrived.
    ASSERT_TRUE(receiver.WaitForConnections(connections, 2000));
    ASSERT_TRUE(receiver.SendRaw(frame));
    // Equality with the round number means one close per bad frame, not several.
    EXPECT_TRUE(Eventually([&] { return client.Closes() == connections; }));
    EXPECT_TRUE(receiver.WaitForNoConnection(3000));
    // The next round opens the same client again, so the old connection has to be gone first.
    EXPECT_TRUE(Eventually([&] { return !client.IsConnected(); }));
  }
}

// Does not use the fixture, because each half needs a receiver with its own handshake settings.
TEST(CmdClientHandshakeTest, AHandshakeInPiecesIsTakenAndOneWrongByteRejectsTheReceiver) {
  test_receiver::ReceiverConfig pieces;
  // The first five bytes of the reply come on their own, so the client must go on reading until it
  // has the rest.
  pieces.handshake_first_piece = 5;
  TestReceiver split(pieces);
  ASSERT_EQ(split.Start(), 0);
  RecordingClient client;
  EXPECT_EQ(client.OpenConnect("127.0.0.1", {split.control_port()}, 5), 0);
  client.CloseConnect();

  test_receiver::ReceiverConfig wrong;
  wrong.handshake_reply = "jxpaliveROLX";
  TestReceiver bad(wrong);
  ASSERT_EQ(bad.Start(), 0);
  platform::ManualClock clock;
  RecordingClient second;
  second.SetClock(&clock);
  {
    // The clock moves only after the receiver has seen the connection, so the time that runs out
    // is that of the handshake and not of connecting.
    ClockPusher push(clock, 1s, [&] { bad.WaitForConnections(1, 5000); });
    EXPECT_EQ(second.OpenConnect("127.0.0.1", {bad.control_port()}, 5), SDK_E_HANDSHAKE_FAILED);
  }
}

// Uses two kinds of time: the manual clock decides when the receiver counts as silent, while the
// thread still needs real time to make its passes.
TEST_F(CmdClientTest, KeepAliveDropsASilentReceiverOnceAndKeepsALiveOne) {
  client.SetClock(&clock);
  Connect();
  // Live: every ROCK is answered, so the time since the last ROLL stays short.
  ASSERT_TRUE(Eventually([&] { return client.log.Count("<== Got ROLL") >= 1; }));
  clock.Advance(15s);
  // The second ROLL must arrive before the clock moves again. The two steps add up to 30 seconds,
  // more than the 21 that end a silent connection below, so only a renewed ROLL keeps this one
  // open.
  ASSERT_TRUE(Eventually([&] { return client.log.Count("<== Got ROLL") >= 2; }));
  clock.Advance(15s);
  // Longer than one 900 ms pass in real time, so the thread has had a chance to drop the
  // connection wrongly.
  std::this_thread::sleep_for(1200ms);
  EXPECT_TRUE(client.IsConnected());
  EXPECT_EQ(client.Closes(), 0);

  // Silent: after the alive time-out without any frame the connection goes, once.
  receiver.SetAnswerKeepAlive(false);
  // A single jump past the alive time-out. The 15-second steps above had to stay below it.
  clock.Advance(21s);
  ASSERT_TRUE(Eventually([&] { return client.Closes() == 1; }));
  EXPECT_TRUE(Eventually([&] { return !client.IsConnected(); }));
  EXPECT_EQ(client.log.Count("Device ROLL aliveness message timeout."), 1);
  // Leaves a moment for a second close, which would show in the count.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(client.Closes(), 1);
}

// Keeps the real clock, since it measures how often the thread really sleeps and how fast a close
// wakes it.
TEST_F(CmdClientTest, TheKeepAliveSleepsWholePassesAndACloseEndsItsPassAtOnce) {
  Connect();
  // The first ROLL shows that the keep-alive thread is running before its sleeps are counted.
  ASSERT_TRUE(Eventually([&] { return client.log.Count("<== Got ROLL") >= 1; }));
  const long before = ThreadSleepCount("vm-alive");
  std::this_thread::sleep_for(300ms);
  // One pass lasts 900 ms; slices of 30 ms would have made some ten wake-ups.
  EXPECT_LE(ThreadSleepCount("vm-alive") - before, 2);

  // Close just as a pass begins: the thread must not sleep the pass out.
  const long sleeping = ThreadSleepCount("vm-alive");
  // A higher count means that the thread has just gone to sleep again, with nearly a whole pass
  // ahead. The limit of 2000 ms covers two passes.
  ASSERT_TRUE(Eventually([&] { return ThreadSleepCount("vm-alive") > sleeping; }, 2000ms));
  const auto start = std::chrono::steady_clock::now();
  client.CloseConnect();
  // Half of a 900 ms pass, so a thread that slept to the end would miss it clearly.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 450ms);
  // Checked without waiting: the thread must have ended by the time CloseConnect returns.
  EXPECT_EQ(client.log.Count("AliveThread end"), 1);
}

TEST_F(CmdClientTest, PreBufferWaitRefusesRequestsUntilTheNoticeAndSurvivesAStop) {
  Connect();
  // The receiver's default answer of 1 accepts the video, which starts the wait that an answer of
  // 0 would not.
  EXPECT_EQ(client.PlayVideo(0, 3, "http://x/a.mp4"), 1);
  EXPECT_EQ(client.GetPlayState(), PLAY_MEDIA);
  EXPECT_TRUE(client.IsInWait());
  // During the wait a request is refused with SDK_E_REENTRY. The same call works after the notice.
  EXPECT_EQ(client.SetVideoVol(10), SDK_E_REENTRY);
  ASSERT_TRUE(receiver.SendEvent(wire::kDeviceNotice, {0xB6}));
  EXPECT_TRUE(Eventually([&] { return !client.IsInWait(); }, 1000ms));
  EXPECT_EQ(client.SetVideoVol(10), 1);

  // Muted play: the waiter re-mutes when it ends, and a stop-video event joins it; neither may
  // wait for the other.
  EXPECT_EQ(client.MuteUnmuteVolume(), 0);
  // The temporary array lives until the end of this statement, long enough for the call that takes
  // its pointer.
  EXPECT_EQ(client.StopVideo(0, "http://x/a.mp4", std::array<uint8_t, 4>{1, 0, 0, 0}.data()), 1);
  EXPECT_EQ(client.PlayVideo(0, 3, "http://x/b.mp4"), 1);
  EXPECT_TRUE(client.IsInWait());
  // Sent while the wait is still on, with the URL that is playing; 0E 00 is its length, 14.
  ASSERT_TRUE(receiver.SendEvent(wire::kEvtStopVideo,
                                 Join({{0, 0x0E, 0x00}, Text("http://x/b.mp4", 256), Zeros(4)})));
  ASSERT_TRUE(receiver.WaitForAck(wire::kEvtStopVideo, 3000).has_value());
  // No Eventually is needed here: the acknowledgement comes after the event was handled, so the
  // wait must already be over.
  EXPECT_FALSE(client.IsInWait());
  EXPECT_EQ(client.GetPlayState(), PLAY_IDLE);
  EXPECT_EQ(client.GetMuteState(), 0) << "muted again after the wait";
}

}  // namespace
}  // namespace velmora::testing
