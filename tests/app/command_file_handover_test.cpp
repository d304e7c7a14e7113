// The command file as a second start leaves it on disk: private to the user (it may hold a login
// code) and replaced whole, so a running copy reading while other starts write never sees a mix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "app/command_file/command_file_writer.h"
#include "app/startup/system_startup_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::app::CommandFileFolder;
using velmora::app::CommandFilePath;
using velmora::app::CommandFileStream;
using velmora::app::SystemStartupEnvironment;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(CommandFileHandOver, FileIsPrivateInAPrivateFolder) {
  velmora::testing::TempDir dir;
  const std::string local = dir.path().string();
  // A folder left wider by an earlier version is narrowed.
  ASSERT_EQ(::mkdir(CommandFileFolder(local).c_str(), 0755), 0);
  ::chmod(CommandFileFolder(local).c_str(), 0755);
  SystemStartupEnvironment env(nullptr);
  EXPECT_EQ(env.CreateFolders(CommandFileFolder(local)), 0);
  ASSERT_TRUE(
      env.WriteFile(CommandFilePath(local), "Action=Login\r\nIP=1.2.3.4\r\nLoginCode=1234"));
  EXPECT_EQ(ModeOf(CommandFileFolder(local)), 0700u);
  EXPECT_EQ(ModeOf(CommandFilePath(local)), 0600u);
}

TEST(CommandFileHandOver, TwoWritersRacingAReaderNeverGiveAMix) {
  velmora::testing::TempDir dir;
  const std::string local = dir.path().string();
  SystemStartupEnvironment env(nullptr);
  ASSERT_EQ(env.CreateFolders(CommandFileFolder(local)), 0);
  const std::string path = CommandFilePath(local);
  const std::string a = "Action=Presentation\r\nIP=10.0.0.5\r\nID=2\r\nName=anna\r\nLoginCode=1234";
  const std::string b = "Action=Stop\r\nIP=192.168.100.200";
  ASSERT_TRUE(env.WriteFile(path, a));

  std::atomic<bool> stop{false};
  auto writer = [&](const std::string& text) {
    SystemStartupEnvironment own(nullptr);
    while (!stop.load())
      own.WriteFile(path, text);
  };
  std::thread first(writer, a), second(writer, b);
  for (int i = 0; i < 300; ++i) {
    CommandFileStream stream;
    ASSERT_TRUE(stream.Open(path, CommandFileStream::kRead));
    std::string action = stream.GetValue("Action=");
    std::string address = stream.GetValue("IP=");
    const std::string block = action + " " + address;
    EXPECT_TRUE(block == "Presentation 10.0.0.5" || block == "Stop 192.168.100.200") << block;
  }
  stop.store(true);
  first.join();
  second.join();
}

}  // namespace
