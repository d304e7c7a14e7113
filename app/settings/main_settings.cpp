/*
 * Locates the settings file, reads its keys into the values the window works with, and writes
 * single keys back. ReadSettings must run first, because it sets the path that the later reads and
 * writes use. From then on the file and the values in memory are separate: a write goes to the
 * file only, and the caller changes the value in memory itself.
 */
#include "app/settings/main_settings.h"

#include <errno.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/data_folder/data_folder.h"
#include "platform/system/atomic_file.h"
#include "platform/system/ini_file.h"
#include "platform/system/special_folders.h"

namespace velmora::app {
namespace {

constexpr size_t kInstallPathBuffer = base::kInstallPathBufferChars;
// Values are read with a buffer of 1024 characters.
constexpr size_t kValueBufferChars = 1024;

// ReadWholeFile's result, with a missing file counted as read (it has no keys).
int ReadStatus(const std::string& path, std::string* bytes) {
  const int rc = platform::ReadWholeFile(path, bytes);
  return rc == -ENOENT ? 0 : rc;
}

// The match is exact and case-sensitive: "True" and "1" both count as false.
bool IsTrue(const std::string& text) {
  return text == "true";
}

// The integer value of a text as the C library reads it: leading blanks, a sign, digits; 0
// when it starts with no number.
int IntegerValue(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // strtol saturates at the limits of long, and the clamp brings the result into int range instead
  // of cutting off its high bits. "12abc" gives 12.
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

}  // namespace

SettingsEnvironment SettingsEnvironment::System() {
  SettingsEnvironment env;
  env.registry = &platform::FileRegistry::User();
  env.local_app_data = platform::LocalAppDataFolder();
  // Kept as a function, so the folder is asked for when ReadSettings runs and not when the
  // environment is built.
  env.current_directory = [] { return platform::CurrentDirectory(); };
  env.app_folder = platform::ProgramFolder().string();
  return env;
}

bool MainSettings::ReadSettings(SettingsSdkClient* client) {
  const std::string install_path = base::ReadInstallPath(*env_.registry, kInstallPathBuffer);
  data_folder_ =
      base::ChooseDataFolder(install_path, env_.current_directory(), env_.local_app_data);
  platform::CreateFolders(data_folder_);
  // Set before any early return, so a later write has a path even when no file was found.
  settings_path_ = data_folder_ + "/" + base::kSettingsFileName;
  if (!platform::FileExists(settings_path_)) {
    const std::string shipped = env_.app_folder + "/" + base::kSettingsFileName;
    if (!platform::FileExists(shipped) ||
        !base::CopyFileWithoutOverwrite(shipped, settings_path_)) {
      std::string unused;
      // The content is not wanted here, only the status: 0 when the file is simply missing, an
      // error when something is there that cannot be read.
      read_status_ = ReadStatus(settings_path_, &unused);
      return false;
    }
  }
  ReadKeys(client);
  platform::CreateFolders(env_.local_app_data + "/" + base::kProgramFolderName + "/Log");
  return true;
}

std::string MainSettings::Read(const char* key, const char* default_value,
                               size_t buffer_chars) const {
  return platform::ReadIniString(settings_path_, base::kSettingsSection, key, default_value,
                                 buffer_chars);
}

void MainSettings::ReadKeys(SettingsSdkClient* client) {
  // Read and parsed once for every key: a large file costs one pass, not one per key.
  std::string bytes;
  read_status_ = ReadStatus(settings_path_, &bytes);
  const platform::IniDocument doc = platform::IniDocument::Parse(bytes);
  const auto Value = [&doc](const char* key, const char* default_value) {
    return platform::IniValue(doc, base::kSettingsSection, key, default_value, kValueBufferChars);
  };
  JxsSettings& v = values_;
  v.m_bAutoWifi = IsTrue(Value("AutoWifi", "true"));
  v.m_bCapLayerA = IsTrue(Value("CapLayer", "true"));
  v.m_bAutoPowerManager = IsTrue(Value("AutoPowerManager", "true"));
  v.m_bLayeredDialogs = IsTrue(Value("UIVisible", "true"));
  // Anything but "0" turns this on, the text "false" included; ProjectMode and UISIZE below follow
  // the same rule.
  v.m_bSendAudio = Value("SendAudioDisplayOption", "0") != "0";
  const std::string change_display = Value("ChangeDisplay", "2");
  // Only these three texts are taken, which makes the one-digit conversion valid: "1" gives '1' -
  // '0' = 1. Others, such as "3" or "02", leave the field as it was.
  if (change_display == "0" || change_display == "1" || change_display == "2")
    v.m_nChangeDisplay = change_display[0] - '0';
  v.m_nProfileListSize = IntegerValue(Value("SIZE", ""));
  v.m_bAutoProfileConnect = IsTrue(Value("AutoProfileConnect", "false"));
  v.m_bQualityBest = false;
  // The quality option counts only while audio is not sent; otherwise m_bQualityBest stays false
  // and the client is left alone. A null client skips the two SDK calls but changes none of the
  // values read.
  if (!v.m_bSendAudio) {
    if (Value("ProjectQualityOption", "0") == "0") {
      v.m_bQualityBest = true;
    } else if (client) {
      client->SetJpegQuality(85);
      client->SetImageCoding(4);
    }
  }
  v.m_bVirtualScreen = Value("ProjectMode", "0") != "0";
  v.m_bLargeUI = Value("UISIZE", "0") != "0";
  // The same key also fills m_bCapLayerA above, so both fields start out equal.
  v.m_bCapLayer = IsTrue(Value("CapLayer", "true"));
  v.built_in_login_code = Value("BuiltInLoginCode", base::kDefaultBuiltInLoginCode);
  v.fixed_profile_key = Value("FixedProfileKey", kDefaultFixedProfileKey);
}

int MainSettings::WriteJxsIniValue(const std::string& key, const std::string& value) {
  if (settings_path_.empty())
    return -EINVAL;
  return platform::WriteIniString(settings_path_, base::kSettingsSection, key, value);
}

// Looks the key up through the file's path and not in the values, so it also serves keys that have
// no field.
std::string MainSettings::ReadJxsIniText(const std::string& key) const {
  if (settings_path_.empty())
    return "";
  return Read(key.c_str(), "");
}

}  // namespace velmora::app
