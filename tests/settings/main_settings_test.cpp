/*
 * Runs MainSettings inside a temporary folder with a file-backed registry, so the choice of data
 * folder, jxs.ini and the logs can be checked on real files. A typical test writes jxs.ini, builds
 * the environment with Env, calls ReadSettings and then looks at the values, the recorded SDK
 * calls or the opened logs. ReadSettings comes first because it settles where jxs.ini lies; a
 * write before it is refused. Both log openers work from that same file afterwards.
 */
#include "app/settings/main_settings.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>

#include <gtest/gtest.h>

#include "JXSClientSDK/JXPClient/Logger.h"
#include "base/data_folder/data_folder.h"
#include "platform/system/atomic_file.h"
#include "platform/system/registry.h"
#include "tests/support/temp_dir.h"

namespace velmora::app {
namespace {

namespace fs = std::filesystem;

// Turns each call into a line of text, so one vector comparison covers the calls, their arguments
// and their order.
struct RecordingClient final : SettingsSdkClient {
  std::vector<std::string> calls;
  void SetJpegQuality(int q) override { calls.push_back("SetJpegQuality " + std::to_string(q)); }
  void SetImageCoding(int c) override { calls.push_back("SetImageCoding " + std::to_string(c)); }
  int SetLog(const std::string& path, int level, bool append) override {
    calls.push_back("SetLog " + path + " " + std::to_string(level) + (append ? " append" : " new"));
    return 0;
  }
};

class MainSettingsTest : public ::testing::Test {
 protected:
  // The software key exists but Install_Path is not set, so the data folder is the current
  // directory unless a test sets that value.
  MainSettingsTest() {
    fs::create_directories(cwd_);
    fs::create_directories(app_);
    registry_.CreateKey(base::kSoftwareKey);
  }
  // An empty argument selects the fixture's own current directory. The environment points to
  // registry_, so it must not be used after the fixture is gone.
  SettingsEnvironment Env(std::string cwd = "") {
    SettingsEnvironment env;
    env.registry = &registry_;
    env.local_app_data = (root_.path() / "share").string();
    // The lambda owns its copy of the path, since it is called after this function has returned.
    env.current_directory = [c = cwd.empty() ? cwd_ : cwd] { return c; };
    env.app_folder = app_;
    return env;
  }
  // Replaces the whole file. The parent folder is made first because a stream does not create
  // folders, and the temporary stream closes at the end of its statement, so the text is on disk
  // for the next reader.
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Local() const { return (root_.path() / "share" / "Velmora3").string(); }

  // Must stay the first member: the paths and the registry below are built from it in declaration
  // order, and it is destroyed after them.
  testing::TempDir root_;
  std::string cwd_ = (root_.path() / "cwd").string();
  std::string app_ = (root_.path() / "app").string();
  platform::FileRegistry registry_{(root_.path() / "registry").string()};
};

TEST_F(MainSettingsTest, DataFolderChoice) {
  // A current directory of exactly 63 characters, and one of 64.
  const std::string base = (root_.path() / "p").string();
  // Pads the path to an exact length. This needs a base of at most 63 characters, as a longer one
  // would wrap the unsigned subtraction.
  const std::string cwd63 = base + std::string(63 - base.size(), 'x');
  const std::string cwd64 = base + std::string(64 - base.size(), 'y');
  std::string upper = cwd_;
  // The path ends in "cwd", so this changes nothing but the case of its last letter.
  upper[upper.size() - 1] = 'D';
  // In install_path, "=" means the row's own current directory and "U" the variant with the
  // capital letter; other strings are stored as they are.
  const struct {
    const char* install_path;  // nullptr: no value
    std::string cwd;
    bool local;
    const char* what;
  } cases[] = {
      {nullptr, cwd_, false, "Install_Path missing"},
      {"", cwd_, false, "Install_Path empty"},
      {"=", cwd_, true, "equal to the current directory"},
      {"U", cwd_, false, "equal in another letter case"},
      {"/somewhere/else", cwd_, false, "different"},
      {"=", cwd63, true, "63 characters fit"},
      {"=", cwd64, false, "64 characters are too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own registry, otherwise a value left by one row would spoil the row that
    // expects none.
    platform::FileRegistry registry((root_.path() / ("reg-" + std::string(c.what))).string());
    registry.CreateKey(base::kSoftwareKey);
    if (c.install_path) {
      const std::string value = std::string(c.install_path) == "="   ? c.cwd
                                : std::string(c.install_path) == "U" ? upper
                                                                     : c.install_path;
      registry.SetString(base::kSoftwareKey, base::kInstallPathValue, value);
    }
    SettingsEnvironment env = Env(c.cwd);
    env.registry = &registry;
    MainSettings settings(env);
    settings.ReadSettings(nullptr);
    EXPECT_EQ(settings.data_folder(), c.local ? Local() : c.cwd);
    EXPECT_EQ(settings.m_strSettingsPath(), settings.data_folder() + "/jxs.ini");
    // The test creates neither the 63- and 64-character folders nor the local one, so ReadSettings
    // has to.
    EXPECT_TRUE(fs::is_directory(settings.data_folder()));
  }
}

TEST_F(MainSettingsTest, FirstRunCopiesTheShippedFileOnce) {
  // With Install_Path equal to the current directory, the local folder is used. It holds no
  // jxs.ini yet, which is the condition for copying the shipped one.
  registry_.SetString(base::kSoftwareKey, base::kInstallPathValue, cwd_);
  Write(app_ + "/jxs.ini", "[JXS]\nUISIZE=1\n");
  MainSettings first(Env());
  ASSERT_TRUE(first.ReadSettings(nullptr));
  EXPECT_TRUE(first.values().m_bLargeUI);
  EXPECT_TRUE(fs::is_directory(Local() + "/Log"));

  // The shipped file now says the opposite, so a second copy would show up as a small UI.
  Write(app_ + "/jxs.ini", "[JXS]\nUISIZE=0\n");
  MainSettings second(Env());
  ASSERT_TRUE(second.ReadSettings(nullptr));
  EXPECT_TRUE(second.values().m_bLargeUI);  // the user's copy wins
}

TEST_F(MainSettingsTest, KeysToMembersWithDefaults) {
  const struct {
    const char* file;
    std::function<void(const JxsSettings&)> check;
    std::vector<std::string> sdk_calls;
  } cases[] = {
      {"[JXS]\n",
       [](const JxsSettings& v) {
         // The section is present but has no keys, so these are the defaults for a file that was
         // read, unlike the initial values kept when there is no file.
         EXPECT_TRUE(v.m_bAutoWifi && v.m_bCapLayerA && v.m_bCapLayer && v.m_bAutoPowerManager &&
                     v.m_bLayeredDialogs && v.m_bQualityBest);
         EXPECT_FALSE(v.m_bSendAudio || v.m_bAutoProfileConnect || v.m_bVirtualScreen ||
                      v.m_bLargeUI);
         EXPECT_EQ(v.m_nChangeDisplay, 2);
         EXPECT_EQ(v.m_nProfileListSize, 0);
         EXPECT_EQ(v.built_in_login_code, "3172");
         EXPECT_EQ(v.fixed_profile_key.size(), 48u);
       },
       {}},
      {"[JXS]\nAutoWifi=True\nCapLayer=false\nUIVisible=TRUE\nAutoProfileConnect=true\n"
       "ChangeDisplay=3\nSIZE=abc\n",
       [](const JxsSettings& v) {
         // "True" and "TRUE" read as false, even where the default is true, while lower-case
         // "true" sets m_bAutoProfileConnect.
         EXPECT_FALSE(v.m_bAutoWifi);
         EXPECT_FALSE(v.m_bCapLayerA || v.m_bCapLayer || v.m_bLayeredDialogs);
         EXPECT_TRUE(v.m_bAutoProfileConnect);
         // 3 is replaced by the default 2, whereas 0 and 1 are kept in the later rows. The text
         // "abc" likewise gives the default size 0.
         EXPECT_EQ(v.m_nChangeDisplay, 2);
         EXPECT_EQ(v.m_nProfileListSize, 0);
       },
       {}},
      {"[JXS]\nChangeDisplay=0\nSIZE=12\nProjectMode=1\nUISIZE=2\nProjectQualityOption=1\n",
       [](const JxsSettings& v) {
         EXPECT_EQ(v.m_nChangeDisplay, 0);
         EXPECT_EQ(v.m_nProfileListSize, 12);
         EXPECT_TRUE(v.m_bVirtualScreen && v.m_bLargeUI);
         EXPECT_FALSE(v.m_bQualityBest);
       },
       {"SetJpegQuality 85", "SetImageCoding 4"}},
      {"[JXS]\nSendAudioDisplayOption=1\nProjectQualityOption=1\nChangeDisplay=1\n"
       "BuiltInLoginCode=8080\n",
       [](const JxsSettings& v) {
         EXPECT_TRUE(v.m_bSendAudio);
         // The option is stored, but no SDK call is expected in this row. The row above has the
         // same option together with ProjectMode=1 and expects two.
         EXPECT_FALSE(v.m_bQualityBest);
         EXPECT_EQ(v.m_nChangeDisplay, 1);
         EXPECT_EQ(v.built_in_login_code, "8080");
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Write(cwd_ + "/jxs.ini", c.file);
    MainSettings settings(Env());
    RecordingClient client;
    ASSERT_TRUE(settings.ReadSettings(&client));
    c.check(settings.values());
    EXPECT_EQ(client.calls, c.sdk_calls);
  }
}

TEST_F(MainSettingsTest, WithoutAnyFileWritesCreateItAndFailuresAreReported) {
  MainSettings settings(Env());
  // No path has been settled yet, so there is nothing to write to.
  EXPECT_EQ(settings.WriteJxsIniValue("AutoWifi", "false"), -EINVAL);  // before set-up
  RecordingClient client;
  EXPECT_FALSE(settings.ReadSettings(&client));
  EXPECT_FALSE(settings.values().m_bAutoWifi);  // initial, not default
  // The initial value happens to equal the default, so this member does not tell the two states
  // apart.
  EXPECT_EQ(settings.values().m_nChangeDisplay, 2);
  EXPECT_EQ(settings.m_strSettingsPath(), cwd_ + "/jxs.ini");
  EXPECT_EQ(settings.ReadJxsIniText("SelectAPName"), "");

  ASSERT_EQ(settings.WriteJxsIniValue("SelectAPName", "Room 1"), 0);
  EXPECT_EQ(settings.ReadJxsIniText("SelectAPName"), "Room 1");
  std::string text;
  platform::ReadWholeFile(cwd_ + "/jxs.ini", &text);
  // The first write also creates the section header, without which the key would belong to no
  // section.
  EXPECT_EQ(text, "[JXS]\nSelectAPName=Room 1\n");
  // A line break in the value would spill into a second line of the file, so the write is refused.
  EXPECT_EQ(settings.WriteJxsIniValue("oldAPName", "a\nb"), -EINVAL);

  // With the folder gone, the write reports the error and does not build the folder again.
  fs::remove_all(cwd_);
  EXPECT_EQ(settings.WriteJxsIniValue("isRestore", "1"), -ENOENT);
}

TEST_F(MainSettingsTest, SdkLogSettings) {
  // A missing or unknown level gives 600 and a missing LogAppend means append. Level names match
  // in either case: "debug" gives 700 and "Crit" gives 200.
  const struct {
    const char* file;
    const char* expected;  // nullptr: the log stays off
  } cases[] = {
      {"[JXS]\n", nullptr},
      {"[JXS]\nLogFile=/var/log/sdk.log\n", "SetLog /var/log/sdk.log 600 append"},
      {"[JXS]\nLogFile=a.log\nLogLevel=debug\nLogAppend=TRUE\n", "SetLog a.log 700 append"},
      {"[JXS]\nLogFile=a.log\nLogLevel=Crit\nLogAppend=no\n", "SetLog a.log 200 new"},
      {"[JXS]\nLogFile=a.log\nLogLevel=VERBOSE\n", "SetLog a.log 600 append"},
  };
  for (const auto& c : cases) {
    Write(cwd_ + "/jxs.ini", c.file);
    MainSettings settings(Env());
    ASSERT_TRUE(settings.ReadSettings(nullptr));
    RecordingClient client;
    settings.OpenLog(client);
    EXPECT_EQ(client.calls,
              c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
        << c.file;
  }
  EXPECT_EQ(LogLevelFromName("FATAL"), LOG_FATAL);
  EXPECT_EQ(LogLevelFromName("notice"), LOG_NOTICE);
  EXPECT_EQ(LogLevelFromName(""), LOG_INFO);
}

TEST_F(MainSettingsTest, ClientLogIsTruncatedAtEveryStartOrOff) {
  const std::string log = (root_.path() / "client.log").string();
  // Old content is planted so that truncation can be told from appending.
  Write(log, "old run\n");
  Write(cwd_ + "/jxs.ini", "[JXS]\nLogFile2=" + log + "\n");
  MainSettings settings(Env());
  ASSERT_TRUE(settings.ReadSettings(nullptr));
  Logger logger;
  settings.OpenClientLog(logger);
  EXPECT_TRUE(logger.IsOn());
  EXPECT_EQ(logger.MaxLevel(), LOG_DEBUG);
  // Closing first makes sure that buffered lines are in the file before it is read.
  logger.Close();
  std::string text;
  platform::ReadWholeFile(log, &text);
  EXPECT_EQ(text.find("old run"), std::string::npos);
  EXPECT_NE(text.find("======== Begin Client Log ========"), std::string::npos);
  EXPECT_NE(text.find("QZinMainDlg"), std::string::npos);

  Write(cwd_ + "/jxs.ini", "[JXS]\nLogFile2=\n");
  // The logger is switched on beforehand, so the final check proves that the empty LogFile2 turned
  // it off.
  ASSERT_TRUE(logger.Open(nullptr, LOG_DEBUG, false) == 0);
  // ReadSettings is not repeated after the file changed, so this call has to take the key from the
  // file itself.
  settings.OpenClientLog(logger);
  EXPECT_FALSE(logger.IsOn());
}

// Opens the SDK log as the SDK object does: through Logger::Open.
struct LoggingClient final : SettingsSdkClient {
  Logger log;
  void SetJpegQuality(int) override {}
  void SetImageCoding(int) override {}
  int SetLog(const std::string& path, int level, bool append) override {
    return log.Open(path.c_str(), level, append) == 0 ? 0 : -1;
  }
};

// For both log keys, something unsuitable is put at the log path. The log must stay off, a warning
// must name the key and the path, and existing content must survive.
TEST_F(MainSettingsTest, LogsNamedBySettingsOpenOnlyThisUsersRegularFiles) {
  const std::string victim = (root_.path() / "victim.txt").string();
  const std::string log = (root_.path() / "planted.log").string();
  struct Plant {
    const char* what;
    // Returns void because the ASSERT macros used in these lambdas leave through a plain return.
    std::function<void()> plant;
    bool needs_root = false;  // only root can give a file away
  };
  const Plant plants[] = {
      {"a symbolic link", [&] { fs::create_symlink(victim, log); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
      {"a folder", [&] { fs::create_directory(log); }},
      {"another user's file",
       [&] {
         Write(log, "keep me\n");
         ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
       },
       true},
  };
  for (const char* key : {"LogFile", "LogFile2"}) {
    for (const Plant& p : plants) {
      SCOPED_TRACE(std::string(key) + " naming " + p.what);
      if (p.needs_root && ::geteuid() != 0) {
        std::cout << "row skipped: giving a file to another user needs root\n";
        continue;
      }
      Write(victim, "keep me\n");
      p.plant();
      Write(cwd_ + "/jxs.ini", std::string("[JXS]\n") + key + "=" + log + "\n");
      MainSettings settings(Env());
      ASSERT_TRUE(settings.ReadSettings(nullptr));
      LoggingClient client;
      Logger client_log;
      ::testing::internal::CaptureStderr();
      // A FIFO must not hold the start; should the open wait, a reader ends the wait and fails.
      auto open = std::async(std::launch::async, [&] {
        key == std::string("LogFile") ? settings.OpenLog(client)
                                      : settings.OpenClientLog(client_log);
      });
      int reader = -1;
      if (open.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A writer's open on a FIFO waits for a reader. This non-blocking open returns at once and
        // lets the writer go on, so the test can finish.
        reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
        ADD_FAILURE() << "the open waited on the FIFO";
      }
      // The task must be over before the captured output and the loggers are examined, as it
      // writes to both.
      open.wait();
      const std::string warning = ::testing::internal::GetCapturedStderr();
      // One logger was tried in this pass and the other never opened, so both have to be off.
      EXPECT_FALSE(client.log.IsOn() || client_log.IsOn());
      EXPECT_NE(warning.find(std::string(key) + " in jxs.ini names " + log), std::string::npos)
          << warning;
      EXPECT_EQ(ReadText(victim), "keep me\n");
      // symlink_status does not follow links, so this holds just for the row with another user's
      // file; the others planted a link, a FIFO or a folder.
      if (fs::is_regular_file(fs::symlink_status(log))) {
        EXPECT_EQ(ReadText(log), "keep me\n");
      }
      client.log.Close();
      client_log.Close();
      if (reader >= 0)
        ::close(reader);
      // Removes a folder as well as a single entry, and a link without its target, leaving the
      // path free for the next row.
      fs::remove_all(log);
    }
  }
}

TEST_F(MainSettingsTest, AMissingLogIsCreatedForThisUserOnly) {
  for (const char* key : {"LogFile", "LogFile2"}) {
    SCOPED_TRACE(key);
    const std::string log = (root_.path() / (std::string(key) + ".log")).string();
    Write(cwd_ + "/jxs.ini", std::string("[JXS]\n") + key + "=" + log + "\n");
    MainSettings settings(Env());
    ASSERT_TRUE(settings.ReadSettings(nullptr));
    LoggingClient client;
    Logger client_log;
    key == std::string("LogFile") ? settings.OpenLog(client) : settings.OpenClientLog(client_log);
    EXPECT_TRUE(client.log.IsOn() || client_log.IsOn());
    struct stat info {};
    // lstat describes the entry itself, so a link at this path would not pass for the file behind
    // it.
    ASSERT_EQ(::lstat(log.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission and special bits: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
}

TEST_F(MainSettingsTest, LogPathIsClearedOnlyWhenItsKeyExists) {
  constexpr const char* kKey = "HKEY_CURRENT_USER\\SOFTWARE\\QZELM";
  MainSettings settings(Env());
  // The key does not exist yet, and clearing must not create it.
  settings.ClearLogPathValue();
  EXPECT_EQ(registry_.OpenKey(kKey), platform::RegistryStatus::kNotFound);

  registry_.CreateKey(kKey);
  registry_.SetString(kKey, "LogPath", "C:\\logs");
  settings.ClearLogPathValue();
  // A starting text other than "" shows that the query really delivered an empty value: the value
  // still exists and was not deleted.
  std::string value = "unset";
  EXPECT_EQ(registry_.QueryString(kKey, "LogPath", 128, &value), platform::RegistryStatus::kOk);
  EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace velmora::app
