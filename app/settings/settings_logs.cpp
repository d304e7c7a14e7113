// The logs and the registry value that the main window configures at set-up.
#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "JXSClientSDK/JXPClient/Logger.h"
#include "app/settings/main_settings.h"
#include "platform/core/terminal_text.h"

namespace velmora::app {
namespace {

// The log keys are read with a buffer of 128 characters.
constexpr size_t kLogKeyBuffer = 128;

// The settings file may come from anyone's start folder: the path is printed escaped.
void WarnLogRefused(const char* log, const char* key, const std::string& path,
                    const std::string& reason) {
  std::fprintf(stderr, "Warning: the %s log stays off: %s in jxs.ini names %s, %s\n", log, key,
               platform::EscapeForTerminal(path).c_str(), reason.c_str());
}

}  // namespace

int LogLevelFromName(const std::string& name) {
  static constexpr std::array<std::pair<const char*, int>, 8> kLevels = {{
      {"FATAL", LOG_FATAL},
      {"ALERT", LOG_ALERT},
      {"CRIT", LOG_CRIT},
      {"ERROR", LOG_ERROR},
      {"WARN", LOG_WARN},
      {"NOTICE", LOG_NOTICE},
      {"INFO", LOG_INFO},
      {"DEBUG", LOG_DEBUG},
  }};
  for (const auto& [text, level] : kLevels)
    if (::strcasecmp(name.c_str(), text) == 0)
      return level;
  return LOG_INFO;
}

void MainSettings::OpenLog(SettingsSdkClient& client) const {
  const std::string path = Read("LogFile", "", kLogKeyBuffer);
  if (path.empty())
    return;
  const int level = LogLevelFromName(Read("LogLevel", "INFO", kLogKeyBuffer));
  const bool append = ::strcasecmp(Read("LogAppend", "true", kLogKeyBuffer).c_str(), "true") == 0;
  if (client.SetLog(path, level, append) != 0)
    WarnLogRefused("SDK", "LogFile", path,
                   "which cannot be opened as a log (a regular file of this user, not a link, a "
                   "FIFO or a folder)");
}

void MainSettings::OpenClientLog(Logger& logger) const {
  const std::string path = Read("LogFile2", "", kLogKeyBuffer);
  logger.Close();
  // An empty path opens nothing: the client log stays off.
  if (path.empty())
    return;
  if (const int rc = logger.OpenOwned(path.c_str(), LOG_DEBUG, /*append=*/false); rc != 0) {
    WarnLogRefused("client", "LogFile2", path,
                   std::string("which cannot be opened as a log: ") + std::strerror(-rc));
    return;
  }
  logger.Print("QZinMainDlg", __LINE__, LOG_DEBUG, "======== Begin Client Log ========");
}

void MainSettings::ClearLogPathValue() {
  constexpr const char* kKey = "HKEY_CURRENT_USER\\SOFTWARE\\QZELM";
  // Opened, not created: without the key there is nothing to clear.
  if (env_.registry->OpenKey(kKey) != platform::RegistryStatus::kOk)
    return;
  env_.registry->SetString(kKey, "LogPath", "");
}

}  // namespace velmora::app
