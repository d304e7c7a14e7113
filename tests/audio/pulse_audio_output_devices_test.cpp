// The sound outputs of a private sound server, read through libpulse.
#include "platform/audio/pulse_audio_output_devices.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/required_tool.h"
#include "tests/support/sound_server.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

using testing::PrivateSoundServer;

// The expected names are the second strings given to Start, not the short ones such as cable, and
// they come in the order given.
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
  // Still two: List replaces what the vector held, as appending would make it four.
  EXPECT_EQ(list.size(), 2u);
}

TEST(PulseAudioOutputDevices, NoServerIsAnErrorAndAnEmptyList) {
  testing::TempDir dir;
  PulseAudioOutputDevices devices("unix:" + (dir.path() / "no-server").string());
  // The entry put in beforehand shows that a failed List empties the vector rather than leaving
  // old outputs in it.
  std::vector<AudioOutputDevice> list = {{"stale", true}};
  EXPECT_EQ(devices.List(&list), kAudioServerUnavailable);
  EXPECT_TRUE(list.empty());
}

TEST(PulseAudioOutputDevices, AServerThatNeverAnswersEndsInATimeOut) {
  // A socket that takes connections into its backlog and never says a word.
  testing::TempDir dir;
  const std::string path = (dir.path() / "silent").string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed address and the byte held back keep the path terminated; a path longer than
  // sun_path would be cut, so the temp directory's must be short.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Without listen the connection would be refused at once, which is the case of no server and not
  // a time-out.
  ASSERT_EQ(::listen(fd, 4), 0);
  // The whole limit has to run out before List returns, so 300 ms keeps the test short.
  PulseAudioOutputDevices devices("unix:" + path, std::chrono::milliseconds(300));
  std::vector<AudioOutputDevice> list;
  EXPECT_EQ(devices.List(&list), kAudioServerTimeout);
  EXPECT_TRUE(list.empty());
  ::close(fd);
}

}  // namespace
}  // namespace velmora::platform
