// The command file as a second start leaves it on disk: private to the user (it may hold a login
// code) and replaced whole, so a running copy reading while other starts write never sees a mix.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/command_file/command_file_writer.h"
#include "app/startup/system_startup_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::app::CommandFileFolder;
using velmora::app::CommandFilePath;
using velmora::app::CommandFileStream;
using velmora::app::SystemStartupEnvironment;

// Keeps only the permission bits. stat follows links, so for a link this gives the mode of its
// target.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// The chmod after mkdir is needed because the umask can cut the requested mode: with 077 the
// folder would start at 0700 and the narrowing would go untested.
TEST(CommandFileHandOver, FileIsPrivateInAPrivateFolder) {
  velmora::testing::TempDir dir;
  const std::string local = dir.path().string();
  // A folder left wider by an earlier version is narrowed.
  ASSERT_EQ(::mkdir(CommandFileFolder(local).c_str(), 0755), 0);
  ::chmod(CommandFileFolder(local).c_str(), 0755);
  SystemStartupEnvironment env(nullptr);
  ASSERT_EQ(env.WriteCommandFile(CommandFileFolder(local), "commandline.txt",
                                 "Action=Login\r\nIP=1.2.3.4\r\nLoginCode=1234"),
            0);
  EXPECT_EQ(ModeOf(CommandFileFolder(local)), 0700u);
  EXPECT_EQ(ModeOf(CommandFilePath(local)), 0600u);
}

// Puts a link where the command folder belongs, pointing to a folder with a valid command file.
// Writer and reader must both refuse it, and the target must keep its mode and content.
TEST(CommandFileHandOver, FolderThatIsALinkOrAnotherUsersIsNeitherWrittenNorRead) {
  velmora::testing::TempDir dir;
  const std::string local = dir.path().string();
  const std::string elsewhere = (dir.path() / "elsewhere").string();
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
  ::chmod(elsewhere.c_str(), 0755);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // agent of the test tries to write.
  std::ofstream(elsewhere + "/commandline.txt") << "Action=Exit";
  ASSERT_EQ(::symlink(elsewhere.c_str(), CommandFileFolder(local).c_str()), 0);
  SystemStartupEnvironment env(nullptr);
  EXPECT_EQ(env.WriteCommandFile(CommandFileFolder(local), "commandline.txt", "Action=StopAll"),
            -ELOOP);
  EXPECT_EQ(ModeOf(elsewhere), 0755u) << "the link's target is not narrowed";
  CommandFileStream stream;
  EXPECT_FALSE(stream.Open(CommandFilePath(local), CommandFileStream::kTake));
  std::stringstream text;
  text << std::ifstream(elsewhere + "/commandline.txt").rdbuf();
  EXPECT_EQ(text.str(), "Action=Exit") << "nothing written or emptied through the link";

  // Another user's folder can only be made by root.
  if (::geteuid() == 0) {
    const std::string foreign = (dir.path() / "foreign").string();
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    // Root could write here regardless of the mode, so -EPERM shows that the owner is checked and
    // not just the access rights.
    EXPECT_EQ(env.WriteCommandFile(foreign, "commandline.txt", "Action=StopAll"), -EPERM);
  }
}

// Taking empties the file but leaves it in place, so a later Open still succeeds and simply finds
// no action.
TEST(CommandFileHandOver, RunningCopyTakesTheFileSoTheCodeDoesNotStayOnDisk) {
  velmora::testing::TempDir dir;
  const std::string local = dir.path().string();
  SystemStartupEnvironment env(nullptr);
  ASSERT_EQ(env.WriteCommandFile(CommandFileFolder(local), "commandline.txt",
                                 "Action=Login\r\nIP=1.2.3.4\r\nLoginCode=1234"),
            0);
  CommandFileStream stream;
  ASSERT_TRUE(stream.Open(CommandFilePath(local), CommandFileStream::kTake));
  // Keys are passed with their '='. The value ends before the line break, so no "\r" is left on
  // "Login".
  EXPECT_EQ(stream.GetValue("Action="), "Login");
  EXPECT_EQ(stream.GetValue("IP="), "1.2.3.4");
  EXPECT_EQ(stream.GetValue("LoginCode="), "1234");
  struct stat st {};
  ASSERT_EQ(::stat(CommandFilePath(local).c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // A second reader finds nothing to carry out.
  CommandFileStream again;
  ASSERT_TRUE(again.Open(CommandFilePath(local), CommandFileStream::kTake));
  EXPECT_EQ(again.GetValue("Action="), "");
}

// Two threads keep replacing the file with different texts while this one reads. Each read must
// give the action and the address of the same text.
TEST(CommandFileHandOver, TwoWritersRacingAReaderNeverGiveAMix) {
  velmora::testing::TempDir dir;
  const std::string local = dir.path().string();
  SystemStartupEnvironment env(nullptr);
  const std::string path = CommandFilePath(local);
  const std::string a = "Action=Presentation\r\nIP=10.0.0.5\r\nID=2\r\nName=anna\r\nLoginCode=1234";
  const std::string b = "Action=Stop\r\nIP=192.168.100.200";
  // Written before the threads start, so the first read already finds a file.
  ASSERT_EQ(env.WriteCommandFile(CommandFileFolder(local), "commandline.txt", a), 0);

  std::atomic<bool> stop{false};
  auto writer = [&](const std::string& text) {
    // Each thread has its own environment, so the writers share nothing but the path and the stop
    // flag, as separate starts would.
    SystemStartupEnvironment own(nullptr);
    while (!stop.load())
      own.WriteCommandFile(CommandFileFolder(local), "commandline.txt", text);
  };
  std::thread first(writer, a), second(writer, b);
  for (int i = 0; i < 300; ++i) {
    CommandFileStream stream;
    // Opened with kRead because kTake would empty the file, and a later read could then find no
    // values.
    ASSERT_TRUE(stream.Open(path, CommandFileStream::kRead));
    std::string action = stream.GetValue("Action=");
    std::string address = stream.GetValue("IP=");
    const std::string block = action + " " + address;
    EXPECT_TRUE(block == "Presentation 10.0.0.5" || block == "Stop 192.168.100.200") << block;
  }
  // Must come before the joins, since the writers loop until they see the flag.
  stop.store(true);
  first.join();
  second.join();
}

}  // namespace
