// The sound outputs of a private sound server, read through libpulse.
#include "platform/audio/pulse_audio_output_devices.h"

#include <gtest/gtest.h>

#include "tests/support/required_tool.h"
#include "tests/support/sound_server.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

using testing::PrivateSoundServer;

TEST(PulseAudioOutputDevices, ListsTheServersSinksInOrderByTheirNames) {
  if (!PrivateSoundServer::Available())
    VELMORA_SKIP_WITHOUT_TOOL("pulseaudio");
  std::string error;
  const auto server = PrivateSoundServer::Start(
      {{"cable", "Virtual Cable 1"}, {"speakers", "Velmora Test Speakers"}}, &error);
  ASSERT_TRUE(server) << error;
  PulseAudioOutputDevices devices(server->server());
  std::vector<AudioOutputDevice> list;
  ASSERT_EQ(devices.List(&list), kAudioDevicesOk);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Virtual Cable 1");
  EXPECT_EQ(list[1].name, "Velmora Test Speakers");
  EXPECT_TRUE(list[0].reports_position);
  EXPECT_TRUE(list[1].reports_position);
  // Each listing is a connection of its own.
  ASSERT_EQ(devices.List(&list), kAudioDevicesOk);
  EXPECT_EQ(list.size(), 2u);
}

TEST(PulseAudioOutputDevices, NoServerIsAnErrorAndAnEmptyList) {
  testing::TempDir dir;
  PulseAudioOutputDevices devices("unix:" + (dir.path() / "no-server").string());
  std::vector<AudioOutputDevice> list = {{"stale", true}};
  EXPECT_EQ(devices.List(&list), kAudioServerUnavailable);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace velmora::platform
