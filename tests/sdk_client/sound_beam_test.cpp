// PC sound beside the picture: which starts reach the sound plug-in, with which arguments, and
// that every way a picture ends stops it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "tests/sdk_client/sdk_client_fixture.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// The start lines only: a start first stops what else plays, which stops the sound too.
std::string StartCalls(const std::string& calls) {
  // Drops the lines that are exactly "Stop" and keeps the rest in order, the SetVideoStartTime
  // lines included. Each line must end in a newline: for "Stop\n" the search finds 4, the line is
  // 5 characters long and the next one begins at 5.
  std::string starts;
  size_t begin = 0;
  while (begin < calls.size()) {
    const size_t end = calls.find('\n', begin);
    const std::string line = calls.substr(begin, end - begin + 1);
    if (line != "Stop\n")
      starts += line;
    begin = end + 1;
  }
  return starts;
}

class SoundBeamTest : public SdkClientTest {};

TEST_F(SoundBeamTest, OnlyAFullScreenJpegStartWithSendAudioToASoundReceiverStartsSound) {
  struct Case {
    PlayPosition position;
    int coding;
    bool send_audio;
  };
  // The first two rows are the ones that expect sound: the full position and position 0 count
  // alike. Each later row closes at least one gate.
  const Case cases[] = {
      {PLAY_POSITION_FULL, IMAGE_CODING_JPEG, true},
      {0, IMAGE_CODING_JPEG, true},
      {PLAY_POSITION_TOP_RIGHT, IMAGE_CODING_JPEG, true},
      {PLAY_POSITION_FULL, IMAGE_CODING_LZO, true},
      {PLAY_POSITION_FULL, IMAGE_CODING_H264, true},
      {PLAY_POSITION_FULL, IMAGE_CODING_AUTO, true},
      {PLAY_POSITION_FULL, IMAGE_CODING_JPEG, false},
      {0, IMAGE_CODING_JPEG, false},
  };
  // Without the receiver's sound feature the one start that passes every other gate is enough
  // (each stop after a picture takes up to a second).
  const Case all_gates_open[] = {cases[0]};
  for (const uint8_t fbf : {kSoundFeatures, kNoSoundFeatures}) {
    // Connect starts the new receiver before it replaces the client, so the old client has to be
    // gone by then.
    client.reset();
    Connect(fbf);
    const std::string address = client->ReceiverAddressText();
    // The two arrays differ in length, so both become spans to give the conditional a single type.
    for (const Case& c : fbf == kSoundFeatures ? std::span<const Case>(cases)
                                               : std::span<const Case>(all_gates_open)) {
      SCOPED_TRACE(::testing::Message() << "fbf " << int{fbf} << " position " << int{c.position}
                                        << " coding " << c.coding << " audio " << c.send_audio);
      client->SetImageCoding(c.coding);
      owner.send_audio = c.send_audio;
      ASSERT_EQ(client->StartPlayImage(c.position), 0) << client->GetErrorText();
      EXPECT_EQ(client->GetState(), SDK_STATE_IMAGE) << "the picture goes on either way";
      // Repeats the gates independently of the client: receiver feature, send-audio setting, JPEG
      // coding and a full-screen position must all hold. JPEG at the top right fails on the last
      // one, for example.
      const bool sound = fbf == kSoundFeatures && c.send_audio && c.coding == IMAGE_CODING_JPEG &&
                         (c.position == PLAY_POSITION_FULL || c.position == 0);
      EXPECT_EQ(StartCalls(TakeSoundBeamCalls()),
                sound ? "SetVideoStartTime ok\n" + SoundStartLine(address) : "");
      EXPECT_GE(client->StopPlayImage(), 0);
      // The plug-in gets one stop even when no sound was started. Taking the calls also empties
      // the record for the next case.
      EXPECT_EQ(TakeSoundBeamCalls(), "Stop\n");
    }
  }
}

TEST_F(SoundBeamTest, EveryEndOfThePictureStopsTheSound) {
  Connect();
  client->SetImageCoding(IMAGE_CODING_JPEG);
  owner.send_audio = true;
  struct Case {
    const char* name;
    std::function<void()> end;
    // How many times the sound is stopped: a stop the receiver orders runs the stop override
    // and then the stop callback.
    int stops;
  };
  const Case cases[] = {
      {"stop", [&] { client->StopPlayImage(); }, 1},
      {"pause", [&] { client->PausePlayImage(); }, 1},
      {"screen-video stop", [&] { client->StopR5MX(); }, 1},
      {"receiver's stop",
       [&] {
         // The order is handled on the client's side of the connection, so the lambda waits for
         // its acknowledgement before the stops are counted.
         ASSERT_TRUE(receiver->SendEvent(wire::kEvtStopPlayImage, {PLAY_POSITION_FULL}));
         ASSERT_TRUE(receiver->WaitForAck(wire::kEvtStopPlayImage, 5000, 0));
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(client->StartPlayImage(PLAY_POSITION_FULL), 0) << client->GetErrorText();
    // Proves that the sound was started and clears the record, so that the comparison below sees
    // only what this ending caused.
    ASSERT_NE(StartCalls(TakeSoundBeamCalls()), "");
    c.end();
    std::string stops;
    for (int i = 0; i < c.stops; ++i)
      stops += "Stop\n";
    EXPECT_EQ(TakeSoundBeamCalls(), stops);
  }
  ASSERT_EQ(client->StartPlayImage(PLAY_POSITION_FULL), 0);
  TakeSoundBeamCalls();
  client->Logout();
  const std::string calls = TakeSoundBeamCalls();
  // For a logout the number of stops is left open: at least one must be there, and no new start.
  EXPECT_NE(calls.find("Stop\n"), std::string::npos) << "logout";
  EXPECT_EQ(StartCalls(calls), "");
}

TEST_F(SoundBeamTest, JpegMenuStartScreenVideoAndTheGates) {
  Connect();
  const std::string address = client->ReceiverAddressText();
  EXPECT_EQ(address, "127.0.0.1");

  client->SetImageCoding(IMAGE_CODING_LZO);
  // With another coding the call is refused before it reaches the plug-in, so not even the video
  // start time is set.
  EXPECT_EQ(client->StartSoundBeamForJpeg(), -1);
  EXPECT_EQ(TakeSoundBeamCalls(), "");
  client->SetImageCoding(IMAGE_CODING_JPEG);
  EXPECT_EQ(client->StartSoundBeamForJpeg(), 7) << "the plug-in's answer";
  EXPECT_EQ(TakeSoundBeamCalls(), "SetVideoStartTime ok\n" + SoundStartLine(address));

  // Screen video starts the sound whatever its own result (no screen-video encoder here).
  EXPECT_LT(client->StartR5MX(0, 0, 640, 480, 0, 1, false), 0);
  // The coding is still JPEG from above. The stop lines are filtered out here because a start may
  // stop earlier playback first.
  EXPECT_EQ(StartCalls(TakeSoundBeamCalls()), "SetVideoStartTime ok\n" + SoundStartLine(address));

  EXPECT_FALSE(client->BindSoundBeam()) << "already bound";
  EXPECT_TRUE(client->StopSoundBeamStream());
  EXPECT_EQ(TakeSoundBeamCalls(), "Stop\n");

  // A receiver without the sound feature is never sent sound.
  client.reset();
  Connect(kNoSoundFeatures);
  // The code differs from the -1 of a missing library: here the library is loaded, but the
  // receiver did not announce the feature.
  EXPECT_EQ(client->StartSoundBeamStream(address), -2);
  EXPECT_EQ(TakeSoundBeamCalls(), "");
}

TEST_F(SoundBeamTest, WithoutTheSoundLibraryThePictureStillRuns) {
  Connect(kSoundFeatures, Environment("/nonexistent/libSoundBeam.so"));
  client->SetImageCoding(IMAGE_CODING_JPEG);
  owner.send_audio = true;
  // A direct start reports the missing library, while the picture start below succeeds with the
  // same settings: sound is an extra that cannot fail the picture.
  EXPECT_EQ(client->StartSoundBeamStream(client->ReceiverAddressText()), -1);
  ASSERT_EQ(client->StartPlayImage(PLAY_POSITION_FULL), 0) << client->GetErrorText();
  EXPECT_EQ(client->GetState(), SDK_STATE_IMAGE);
  // With no library bound there is nothing to stop, so this is false, where a bound plug-in gives
  // true.
  EXPECT_FALSE(client->StopSoundBeamStream());
  EXPECT_GE(client->StopPlayImage(), 0);
  EXPECT_EQ(TakeSoundBeamCalls(), "");
}

TEST(SoundAvailabilityTest, VistaToEightSendSoundOtherVersionsNeedTheVirtualCable) {
  struct Case {
    int version_code;
    std::optional<bool> cable;  // nullopt: the audio routing is not there
    int available;
    bool cable_asked;
  };
  // Codes 16 to 18 give sound without the cable being asked about. With code 14 the cable's answer
  // decides, and code 0 without a cable check gives no sound.
  const Case cases[] = {
      {16, true, 1, false}, {17, false, 1, false}, {18, std::nullopt, 1, false},
      {14, true, 1, true},  {14, false, 0, true},  {0, std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version_code);
    // Declared before the client, which holds a function that refers to it.
    bool asked = false;
    app::SdkClientEnvironment environment;
    environment.input.clock = &velmora::platform::RealClock::Instance();
    environment.sound_beam_library = "/nonexistent/libSoundBeam.so";
    environment.os_version_code = [&] { return c.version_code; };
    // For nullopt the function stays unset, which is how the client learns that there is no
    // routing to ask.
    if (c.cable) {
      environment.is_virtual_audio_cable_present = [&] {
        asked = true;
        return *c.cable;
      };
    }
    // No login is needed: availability is already settled when the constructor returns.
    const app::CQZJXSClientEx client(std::move(environment));
    EXPECT_EQ(client.m_bAudioAvailable, c.available);
    EXPECT_EQ(asked, c.cable_asked);
  }
}

}  // namespace
}  // namespace velmora::testing
