/*
 * Checks a registry kept in a file: a key must be created before values are set in it, names match
 * without regard to letter case, and values come back byte for byte. Each test works in a
 * temporary folder of its own. Further FileRegistry objects opened on the same path stand for
 * other processes using the same file.
 */
#include "platform/system/registry.h"

#include <sys/stat.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Velmora3";

class RegistryTest : public ::testing::Test {
 protected:
  // Must stay ahead of registry_, whose path is built from it; destruction runs in reverse, so the
  // folder outlasts the registry.
  testing::TempDir dir_;
  FileRegistry registry_{(dir_.path() / "registry").string()};
};

TEST_F(RegistryTest, OpenDoesNotCreateAndSetNeedsAnExistingKey) {
  EXPECT_EQ(registry_.OpenKey(kKey), RegistryStatus::kNotFound);
  EXPECT_EQ(registry_.SetString(kKey, "Install_Path", "/opt/v"), RegistryStatus::kNotFound);
  // The refused write must not have created the key on the side.
  EXPECT_EQ(registry_.OpenKey(kKey), RegistryStatus::kNotFound);
  ASSERT_EQ(registry_.CreateKey(kKey), RegistryStatus::kOk);
  EXPECT_EQ(registry_.OpenKey("hkey_current_user\\SOFTWARE\\velmora3"), RegistryStatus::kOk);
  EXPECT_EQ(registry_.SetString(kKey, "Install_Path", "/opt/v"), RegistryStatus::kOk);
  struct stat st;
  ASSERT_EQ(::stat(registry_.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, ValuesRoundTripExactlyAndMatchWithoutCase) {
  ASSERT_EQ(registry_.CreateKey(kKey), RegistryStatus::kOk);
  // Outer blanks, quotes, an equals sign, brackets, a tab, a control byte and UTF-8 bytes are what
  // a line-based text format could lose or misread.
  const std::string odd = "  \"quoted\" = [x] 100% \t\x01 caf\xC3\xA9 ";
  ASSERT_EQ(registry_.SetString(kKey, "Odd=Name", odd), RegistryStatus::kOk);
  ASSERT_EQ(registry_.SetString(kKey, "LogPath", "a"), RegistryStatus::kOk);
  // Differs from the name before only in letter case, so it replaces that value; the empty text
  // must then read back as present, not as missing.
  ASSERT_EQ(registry_.SetString(kKey, "LOGPATH", ""), RegistryStatus::kOk);

  FileRegistry reopened(registry_.path());
  std::string out;
  EXPECT_EQ(reopened.QueryString(kKey, "odd=name", 1024, &out), RegistryStatus::kOk);
  EXPECT_EQ(out, odd);
  EXPECT_EQ(reopened.QueryString(kKey, "LogPath", 1024, &out), RegistryStatus::kOk);
  EXPECT_EQ(out, "");
  EXPECT_EQ(reopened.QueryString(kKey, "Missing", 1024, &out), RegistryStatus::kNotFound);
  EXPECT_EQ(reopened.QueryString("HKEY_CURRENT_USER\\Other", "LogPath", 1024, &out),
            RegistryStatus::kNotFound);
}

TEST_F(RegistryTest, ValueLongerThanTheBufferIsTooLong) {
  ASSERT_EQ(registry_.CreateKey(kKey), RegistryStatus::kOk);
  ASSERT_EQ(registry_.SetString(kKey, "v", std::string(63, 'a')), RegistryStatus::kOk);
  std::string out;
  // The size leaves room for a terminating zero: 63 characters fit into 64, but 64 do not.
  EXPECT_EQ(registry_.QueryString(kKey, "v", 64, &out), RegistryStatus::kOk);
  ASSERT_EQ(registry_.SetString(kKey, "v", std::string(64, 'a')), RegistryStatus::kOk);
  EXPECT_EQ(registry_.QueryString(kKey, "v", 64, &out), RegistryStatus::kTooLong);
  EXPECT_EQ(out, "");
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
  ASSERT_EQ(registry_.CreateKey(kKey), RegistryStatus::kOk);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      // A lock inside one object could not order these writers; a read-change-write without a lock
      // between objects would drop values added by the others.
      FileRegistry own(registry_.path());  // as another process would
      for (int i = 0; i < 10; ++i)
        own.SetString(kKey, "v" + std::to_string(t) + "_" + std::to_string(i), "x");
    });
  for (auto& th : threads)
    th.join();
  std::string out;
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(
          registry_.QueryString(kKey, "v" + std::to_string(t) + "_" + std::to_string(i), 8, &out),
          RegistryStatus::kOk);
}

}  // namespace
}  // namespace velmora::platform
