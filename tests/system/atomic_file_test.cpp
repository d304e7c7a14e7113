/*
 * Checks what creating a file exclusively and replacing it atomically leave on disk: the return
 * code, the content and the number of entries in a fresh folder, which would reveal a forgotten
 * temporary.
 */
#include "platform/system/atomic_file.h"

#include <errno.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

// Entries of a folder: a left-over temporary shows up as one too many.
size_t FileCount(const std::filesystem::path& folder) {
  const std::filesystem::directory_iterator entries(folder);
  return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

TEST(CreateFileExclusively, CreatesOnceWithItsModeAndNeverReplaces) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "key").string();
  // The explicit length of 7 keeps the zero byte and the x behind it; a write that stopped at the
  // zero byte would leave only "first".
  ASSERT_EQ(CreateFileExclusively(path, std::string_view("first\0x", 7), 0600), 0);
  // Asks for other content and another mode, so the checks below would show either one getting
  // through.
  EXPECT_EQ(CreateFileExclusively(path, "second", 0644), -EEXIST);

  std::string content;
  ASSERT_EQ(ReadWholeFile(path, &content), 0);
  EXPECT_EQ(content, std::string("first\0x", 7));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST(CreateFileExclusively, AMissingFolderIsReportedAndLeavesNothing) {
  testing::TempDir dir;
  EXPECT_EQ(CreateFileExclusively((dir.path() / "none" / "key").string(), "x"), -ENOENT);
  // The missing folder must not have been created on the way either.
  EXPECT_EQ(FileCount(dir.path()), 0u);
}

TEST(ReplaceFileAtomically, ReplacesWholeAndLeavesNoTemporary) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "settings.ini").string();
  ASSERT_EQ(ReplaceFileAtomically(path, "old"), 0);
  ASSERT_EQ(ReplaceFileAtomically(path, "new"), 0);
  std::string content;
  ASSERT_EQ(ReadWholeFile(path, &content), 0);
  EXPECT_EQ(content, "new");
  EXPECT_EQ(FileCount(dir.path()), 1u);
}

}  // namespace
}  // namespace velmora::platform
