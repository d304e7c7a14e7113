// The main window's options: section "JXS" of jxs.ini in the data folder, read once at set-up,
// written key by key as menu commands change them; plus the two logs and the registry value the
// window clears at set-up. The main window owns one MainSettings.
#pragma once

#include <functional>
#include <string>

#include "base/data_folder/settings_file.h"
#include "platform/system/registry.h"

class Logger;

namespace velmora::app {

inline constexpr const char* kDefaultFixedProfileKey =
    "905~;68=+7/0[9]5-6:87?0|8(5)9{6}7.0,5+8=96~7;0-8";

// The SDK calls the settings make on the window's receiver object.
class SettingsSdkClient {
 public:
  virtual ~SettingsSdkClient() = default;
  virtual void SetJpegQuality(int quality) = 0;
  virtual void SetImageCoding(int coding) = 0;
  // 0 when the log is on, else the SDK's error.
  virtual int SetLog(const std::string& path, int level, bool append) = 0;
};

// The values of the settings, as the window holds them. Initial values are those of a run
// without any settings file.
struct JxsSettings {
  bool m_bAutoWifi = false;
  bool m_bCapLayerA = false;
  bool m_bCapLayer = false;
  bool m_bAutoPowerManager = false;
  bool m_bLayeredDialogs = false;
  bool m_bSendAudio = false;
  int m_nChangeDisplay = 2;
  int m_nProfileListSize = 0;
  bool m_bAutoProfileConnect = false;
  bool m_bQualityBest = false;
  bool m_bVirtualScreen = false;
  bool m_bLargeUI = false;
  // Values the program needs that are no user data; never logged or shown.
  std::string built_in_login_code = base::kDefaultBuiltInLoginCode;
  std::string fixed_profile_key = kDefaultFixedProfileKey;
};

// What the settings read from the system, replaceable by tests.
struct SettingsEnvironment {
  platform::Registry* registry = nullptr;
  std::string local_app_data;
  std::function<std::string()> current_directory;
  std::string app_folder;  // the program folder

  static SettingsEnvironment System();
};

// LogLevel name (FATAL ... DEBUG, any letter case) to its level; LOG_INFO for any other name.
int LogLevelFromName(const std::string& name);

class MainSettings {
 public:
  explicit MainSettings(SettingsEnvironment env) : env_(std::move(env)) {}

  // Chooses the data folder, copies the program folder's jxs.ini there when it has none and reads
  // every key. False when no settings file was found or copied: the values keep their initial
  // values, and m_strSettingsPath still names <data folder>/jxs.ini so that the first write
  // creates it.
  bool ReadSettings(SettingsSdkClient* client);

  // Writes a key of section "JXS". Returns 0 or the failing file operation's -errno (-EINVAL for
  // a key or value that would break the file, or before ReadSettings ran).
  int WriteJxsIniValue(const std::string& key, const std::string& value);
  // A key of section "JXS"; "" when missing.
  std::string ReadJxsIniText(const std::string& key) const;
  // 0, or the error of a jxs.ini that is there but could not be read at ReadSettings (larger
  // than platform::kMaxWholeFileBytes, a FIFO, a device, a folder: see ReadWholeFile); the values
  // then keep their initial values and the file is left as it is.
  int read_status() const { return read_status_; }

  // The SDK log from LogFile, LogLevel and LogAppend; off when LogFile is empty. Both logs are
  // opened as Logger::OpenOwned does: a link, a FIFO, a folder or another user's file named by
  // the setting is left alone, the log stays off and a warning on the standard error stream
  // names the setting.
  void OpenLog(SettingsSdkClient& client) const;
  // The client log from LogFile2, truncated, at LOG_DEBUG; off when it cannot be opened.
  void OpenClientLog(Logger& logger) const;
  // Empties LogPath of HKEY_CURRENT_USER\SOFTWARE\QZELM when that key exists.
  void ClearLogPathValue();

  const JxsSettings& values() const { return values_; }
  JxsSettings& values() { return values_; }
  const std::string& m_strSettingsPath() const { return settings_path_; }
  const std::string& data_folder() const { return data_folder_; }

 private:
  void ReadKeys(SettingsSdkClient* client);
  std::string Read(const char* key, const char* default_value, size_t buffer_chars = 1024) const;

  SettingsEnvironment env_;
  JxsSettings values_;
  std::string data_folder_;
  std::string settings_path_;
  int read_status_ = 0;
};

}  // namespace velmora::app
