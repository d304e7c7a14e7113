/*
 * Checks that short secrets are sealed into marked text with a key kept in a private file, and
 * come back only from unaltered text and the same key. Boxes made on one key path read each
 * other's output. The status tells damaged or foreign text, unmarked text and an unusable key
 * apart.
 */
#include "platform/system/secret_box.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace velmora::platform {
namespace {

using Status = SecretBox::Status;

class SecretBoxTest : public ::testing::Test {
 protected:
  // key_path_ is built from dir_ and box_ from key_path_, so the three must keep this order.
  testing::TempDir dir_;
  std::string key_path_ = (dir_.path() / "keys" / "secrets.key").string();
  SecretBox box_{key_path_};
};

TEST_F(SecretBoxTest, ProtectsWithAPrivateKeyFileAndRoundTrips) {
  std::string sealed, clear;
  // Neither the key file nor its folder exists in the fresh temporary folder, so the box has to
  // make both, with the modes checked at the end.
  ASSERT_EQ(box_.Protect("1234", &sealed), Status::kOk);
  EXPECT_TRUE(SecretBox::IsProtected(sealed));
  EXPECT_EQ(sealed.find("1234"), std::string::npos);
  std::string again;
  ASSERT_EQ(box_.Protect("1234", &again), Status::kOk);
  EXPECT_NE(sealed, again);  // a fresh nonce each time

  SecretBox other(key_path_);  // another process reading the same key file
  ASSERT_EQ(other.Unprotect(sealed, &clear), Status::kOk);
  EXPECT_EQ(clear, "1234");
  ASSERT_EQ(box_.Protect("", &sealed), Status::kOk);
  ASSERT_EQ(other.Unprotect(sealed, &clear), Status::kOk);
  EXPECT_EQ(clear, "");

  struct stat st;
  ASSERT_EQ(::stat(key_path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir_.path() / "keys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SecretBoxTest, TamperedOrForeignValuesAreErrorsNeverClearText) {
  // Filled beforehand, so the checks below prove that a failure empties it.
  std::string sealed, clear = "stale";
  ASSERT_EQ(box_.Protect("wifi-key-123", &sealed), Status::kOk);
  std::string flipped = sealed;
  // A character well inside the text: the last ones may carry only padding bits.
  const size_t inside = std::string(SecretBox::kMarker).size() + 8;
  // Exchanging A and B always changes the character yet stays within the base64 alphabet, so the
  // text still decodes and must fail on its content.
  flipped[inside] = flipped[inside] == 'A' ? 'B' : 'A';
  // All four carry the marker, so they count as damaged values and not as unprotected ones.
  const std::string cases[] = {
      flipped,
      sealed.substr(0, sealed.size() - 4),
      std::string(SecretBox::kMarker) + "not base64!",
      std::string(SecretBox::kMarker),
  };
  for (const std::string& c : cases) {
    EXPECT_EQ(box_.Unprotect(c, &clear), Status::kTampered) << c;
    EXPECT_EQ(clear, "");
  }
  testing::TempDir elsewhere;
  SecretBox foreign((elsewhere.path() / "k").string());
  EXPECT_EQ(foreign.Unprotect(sealed, &clear), Status::kTampered);
  EXPECT_EQ(box_.Unprotect("1234", &clear), Status::kNotProtected);
  EXPECT_EQ(clear, "");
}

TEST_F(SecretBoxTest, KeyFileOthersCanReadIsRefused) {
  std::string sealed;
  ASSERT_EQ(box_.Protect("x", &sealed), Status::kOk);
  ::chmod(key_path_.c_str(), 0644);
  // A new box has to go to the key file, which group and others may now read.
  SecretBox reopened(key_path_);
  std::string clear;
  EXPECT_EQ(reopened.Unprotect(sealed, &clear), Status::kNoKey);
  EXPECT_EQ(reopened.Protect("x", &sealed), Status::kNoKey);
}

}  // namespace
}  // namespace velmora::platform
