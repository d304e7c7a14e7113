/*
 * Checks where the per-user folders and the program folder are found, and how missing folders are
 * made. The tests change the environment and the current directory, which belong to the whole
 * process, and put them back before they end.
 */
#include "platform/system/special_folders.h"

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

// Sets an environment variable, or unsets it when value is null, until the end of the scope. The
// name pointer is kept and not copied, so it must outlive the object, as a string literal does.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name))
      old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_.empty() ? ::unsetenv(name_) : ::setenv(name_, old_.c_str(), 1); }

 private:
  const char* name_;
  std::string old_;
};

TEST(SpecialFoldersTest, XdgVariablesWithDefaults) {
  ScopedEnv home("HOME", "/home/presenter");
  {
    ScopedEnv data("XDG_DATA_HOME", "/data");
    ScopedEnv config("XDG_CONFIG_HOME", "/conf");
    EXPECT_EQ(LocalAppDataFolder(), "/data");
    EXPECT_EQ(ConfigFolder(), "/conf");
  }
  // A relative path counts as not set, so the default under HOME applies, as for the unset
  // variable beside it.
  ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(LocalAppDataFolder(), "/home/presenter/.local/share");
  EXPECT_EQ(ConfigFolder(), "/home/presenter/.config");
}

TEST(SpecialFoldersTest, ProgramFolderComesFromTheExecutableNotTheCurrentDirectory) {
  const std::string before = CurrentDirectory();
  testing::TempDir dir;
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const std::string folder = ProgramFolder().string();
  // Goes back before the temporary folder is removed.
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_NE(folder, dir.path().string());
  EXPECT_TRUE(FileExists(folder + "/system_special_folders_test"));
}

TEST(SpecialFoldersTest, CreateFoldersMakesParents) {
  testing::TempDir dir;
  const std::string deep = (dir.path() / "a" / "b" / "c").string();
  EXPECT_EQ(CreateFolders(deep), 0);
  EXPECT_TRUE(FolderExists(deep));
  EXPECT_EQ(CreateFolders(deep), 0);
  EXPECT_FALSE(FileExists(deep));
}

}  // namespace
}  // namespace velmora::platform
