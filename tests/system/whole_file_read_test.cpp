/*
 * Checks that reading a whole file ends promptly and within a size cap, whatever lies under the
 * name. Devices, folders, FIFOs and oversized files are turned away with a negative errno value.
 * The INI functions are held to the same: a read falls back to the caller's default, and a write
 * refuses to replace a link.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "platform/system/atomic_file.h"
#include "platform/system/ini_file.h"
#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

using namespace std::chrono_literals;

class WholeFileReadTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir_.path() / name).string(); }
  // Only sets the length, so the cap can be tested without writing that much data. A failed ASSERT
  // leaves just this helper; the calling test goes on.
  void SparseFile(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  testing::TempDir dir_;
};

TEST_F(WholeFileReadTest, OnlyRegularFilesUpToTheCapAreRead) {
  std::filesystem::create_symlink("/dev/zero", Path("zero.ini"));
  std::filesystem::create_directory(Path("folder.ini"));
  SparseFile(Path("cap.ini"), static_cast<off_t>(kMaxWholeFileBytes));
  // One byte past the cap: the file at the cap must still be read, this one refused.
  SparseFile(Path("over.ini"), static_cast<off_t>(kMaxWholeFileBytes) + 1);
  std::ofstream(Path("plain.ini")) << "[a]\nb=c\n";

  struct Case {
    std::string path;
    int result;
    size_t size;
  };
  // plain.ini has 8 bytes: four for "[a]" and its newline, four for "b=c" and its newline.
  const Case cases[] = {
      {Path("plain.ini"), 0, 8},        {Path("cap.ini"), 0, kMaxWholeFileBytes},
      {Path("over.ini"), -EFBIG, 0},    {Path("zero.ini"), -EINVAL, 0},
      {Path("folder.ini"), -EISDIR, 0}, {Path("missing.ini"), -ENOENT, 0},
      {"/dev/null", -EINVAL, 0},
  };
  for (const Case& c : cases) {
    // Old text must be gone after a refusal too, which the expected size 0 proves.
    std::string content = "stale";
    EXPECT_EQ(ReadWholeFile(c.path, &content), c.result) << c.path;
    EXPECT_EQ(content.size(), c.size) << c.path;
  }
  // Files of /proc report size 0 and are still read whole.
  std::string stat;
  EXPECT_EQ(ReadWholeFile("/proc/self/stat", &stat), 0);
  EXPECT_FALSE(stat.empty());
}

TEST_F(WholeFileReadTest, AFifoIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = Path("jxs.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, so the read runs on another
  // thread and is given five seconds.
  auto read = std::async(std::launch::async, [&] {
    std::string content;
    return ReadWholeFile(fifo, &content);
  });
  const bool finished = read.wait_for(5s) == std::future_status::ready;
  if (!finished) {
    // Release the blocked reader so the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // The open fails when no reader holds the FIFO any more, because the read ended in the
    // meantime.
    if (writer >= 0)
      ::close(writer);
  }
  EXPECT_TRUE(finished) << "the read waited for a writer";
  EXPECT_EQ(read.get(), -EINVAL);
}

TEST_F(WholeFileReadTest, IniWritesRefuseToReplaceWhatTheyCannotRead) {
  std::filesystem::create_symlink("/dev/zero", Path("jxs.ini"));
  EXPECT_EQ(ReadIniString(Path("jxs.ini"), "Main", "Key", "fallback", 0), "fallback");
  // Refused as a link before its target is read.
  EXPECT_EQ(WriteIniString(Path("jxs.ini"), "Main", "Key", "value", 0600), -ELOOP);
  // Replacing by rename would have left a regular file in place of the link.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("jxs.ini")));
}

}  // namespace
}  // namespace velmora::platform
