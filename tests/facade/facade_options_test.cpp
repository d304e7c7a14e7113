// The facade without a receiver: its initial state, option rules and the SDK log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so comparing the
// result with expected text fails in both cases.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the test body in a fresh current folder (the SDK log is looked for there).
class InTempFolder : public ::testing::Test {
 protected:
  // The old folder is stored before the change because TearDown has to return to it. TearDown runs
  // before the members are destroyed, so the process has left the temporary folder by the time
  // dir_ goes.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(InTempFolder, NewFacadeIsDisconnectedWithTheDefaults) {
  JXSClient sdk;
  EXPECT_EQ(sdk.GetState(), SDK_STATE_DISCONNECTED);
  EXPECT_EQ(sdk.GetPlayPosition(), 0);
  EXPECT_EQ(sdk.GetImageCodingInUse(), 0);
  EXPECT_EQ(sdk.Scale(), 1.0f);
  EXPECT_EQ(sdk.ControlPorts(), (std::vector<uint16_t>{3268, 389}));
  int w = 0, h = 0;
  EXPECT_EQ(sdk.GetDeviceResolution(&w, &h), SDK_E_DISCONNECTED);
  EXPECT_EQ(sdk.StartPlayImage(PLAY_POSITION_FULL), SDK_E_DISCONNECTED);
  EXPECT_EQ(sdk.PausePlayImage(), SDK_E_DISCONNECTED);
  EXPECT_EQ(sdk.StopPlayImage(), 0);
  EXPECT_EQ(sdk.Logout(), 0);
}

TEST_F(InTempFolder, EnlargeFactorAndNetworkQualityRules) {
  JXSClient sdk;
  sdk.SetEnlargeFactor(3);
  EXPECT_EQ(sdk.Scale(), 3.0f);
  sdk.SetEnlargeFactor(0);
  EXPECT_EQ(sdk.Scale(), 1.0f) << "factors below 1 count as 1";
  sdk.SetEnlargeFactor(-4);
  EXPECT_EQ(sdk.Scale(), 1.0f);
  EXPECT_NE(sdk.GetNetworkQuality(), SDK_E_PREBUF_QUALITY) << "no pre-buffer: always a quality";
  // Once a pre-buffer is set, the call gives an error code in place of a quality, so a caller has
  // to test for that code before using the value.
  sdk.SetPreBufTime(200);
  EXPECT_EQ(sdk.GetNetworkQuality(), SDK_E_PREBUF_QUALITY);
}

TEST_F(InTempFolder, NoLogUntilAskedUnlessTheFileExists) {
  {
    JXSClient sdk;
    sdk.SetAppType(11);
  }
  EXPECT_FALSE(std::filesystem::exists(JXSClient::kAutoLogFile));

  // The unnamed stream closes at the end of this statement, so the text is on disk before the next
  // facade looks for the file.
  std::ofstream(JXSClient::kAutoLogFile) << "an old session\n";
  {
    // The block ends before the log is read because the closing line is expected only once the
    // facade has been destroyed.
    JXSClient sdk;
    sdk.SetAppType(12);
    // A second log request keeps the first file.
    EXPECT_EQ(sdk.SetLog("other.log", LOG_DEBUG, false), 0);
  }
  EXPECT_FALSE(std::filesystem::exists("other.log"));
  const std::string log = ReadFile(JXSClient::kAutoLogFile);
  EXPECT_EQ(log.find("an old session"), std::string::npos) << "the file is emptied";
  EXPECT_NE(log.find("======== Begin JXSClient Log ========"), std::string::npos);
  EXPECT_NE(log.find("JXS Client SDK Version: 130904"), std::string::npos);
  EXPECT_NE(log.find("SetAppType 12"), std::string::npos);
  EXPECT_NE(log.find("======== End JXSClient Log ========"), std::string::npos);
}

TEST_F(InTempFolder, APlantedLogIsLeftAloneWithAWarning) {
  const std::filesystem::path victim = dir_.path() / "victim.txt";
  struct Case {
    const char* what;
    // Returns void because ASSERT macros need that. A failed one leaves only the lambda, not the
    // test.
    std::function<void()> plant;
    bool needs_root = false;  // only root can give a file away
  };
  const Case cases[] = {
      {"a symbolic link",
       [&] { std::filesystem::create_symlink(victim, JXSClient::kAutoLogFile); }},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo(JXSClient::kAutoLogFile, 0600), 0); }},
      {"a folder", [] { std::filesystem::create_directory(JXSClient::kAutoLogFile); }},
      {"another user's file",
       [] {
         std::ofstream(JXSClient::kAutoLogFile) << "keep me\n";
         ASSERT_EQ(::chown(JXSClient::kAutoLogFile, 4242, 4242), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Giving the file to another user fails without root rights, so that case is skipped instead
    // of reported as a failure.
    if (c.needs_root && ::geteuid() != 0)
      continue;
    // The victim is written anew each round, so the symbolic link has a target and one case cannot
    // affect the next.
    std::ofstream(victim) << "keep me\n";
    c.plant();
    ::testing::internal::CaptureStderr();
    {
      JXSClient sdk;
      sdk.SetAppType(12);
    }
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("the SDK log stays off: SpeculaSender.log"), std::string::npos)
        << warning;
    EXPECT_EQ(ReadFile(victim), "keep me\n");
    // symlink_status does not follow the link, so only the other user's file is read here. Opening
    // the FIFO for reading would block until a writer came.
    if (std::filesystem::is_regular_file(
            std::filesystem::symlink_status(JXSClient::kAutoLogFile))) {
      EXPECT_EQ(ReadFile(JXSClient::kAutoLogFile), "keep me\n");
    }
    // Removes the link itself and not its target, and also an empty folder, which leaves the name
    // free for the next case.
    std::filesystem::remove(JXSClient::kAutoLogFile);
  }
}

TEST_F(InTempFolder, UnopenableLogIsReportedWithItsPath) {
  JXSClient sdk;
  // The folder does not exist, so opening the file fails for root too.
  EXPECT_EQ(sdk.SetLog("/nonexistent/folder/sdk.log", LOG_DEBUG, false), SDK_E_LOG_FILE);
  EXPECT_NE(sdk.GetErrorText().find("/nonexistent/folder/sdk.log"), std::string::npos);
}

}  // namespace
}  // namespace velmora::testing
