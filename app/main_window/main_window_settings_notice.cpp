// A jxs.ini the program cannot read or write: the program goes on with the values it has and
// leaves the file as it is; the user hears of it once a run, every case is logged.
#include <errno.h>

#include <cstring>

#include "app/main_window/CQZinMainDlg.h"
#include "app/settings/main_settings.h"
#include "i18n/translation.h"
#include "platform/system/atomic_file.h"
#include "platform/system/ini_file.h"
#include "platform/ui/user.h"

namespace velmora::app {
namespace {

constexpr int kErrorMode = 10;  // the common dialog's error message
constexpr int kWarningIcon = 2;
constexpr int kWarningTitleId = 65292;  // "Warning"

std::string SettingsFileProblem(int rc) {
  switch (rc) {
    case -ELOOP:
      return "jxs.ini is a symbolic link";
    case -EFBIG:
      return "jxs.ini is larger than " +
             std::to_string(platform::kMaxWholeFileBytes / (1024 * 1024)) + " MB";
    case -EISDIR:
      return "jxs.ini is a folder";
    case -EINVAL:  // the reader's answer for a FIFO or a device (a value is checked before)
      return "jxs.ini is not a regular file";
    default:
      return std::strerror(-rc);
  }
}

}  // namespace

void CQZinMainDlg::WriteJxsIniValue(const std::string& key, const std::string& value) {
  const int rc = settings_->WriteJxsIniValue(key, value);
  if (rc == 0)
    return;
  const std::string problem = platform::IsValidIniEntry(kSettingsSection, key, value)
                                  ? SettingsFileProblem(rc)
                                  : "the value cannot be stored in jxs.ini";
  ReportSettingsProblem("Cannot write " + key + " to the settings: " + problem,
                        "The setting could not be saved: " + problem);
}

void CQZinMainDlg::ReportUnreadableSettings() {
  if (const int rc = settings_->read_status(); rc != 0)
    ReportSettingsProblem("Cannot read the settings: " + SettingsFileProblem(rc),
                          "The settings could not be read: " + SettingsFileProblem(rc));
}

void CQZinMainDlg::ReportSettingsProblem(const std::string& log_line, const std::string& text) {
  LogLine(LOG_WARN, log_line);
  if (settings_problem_told_)
    return;
  settings_problem_told_ = true;
  // Shown from the window's loop: the caller may be in the middle of the set-up or a command.
  platform::PostTask(hwnd(), [this, text] {
    services_.dialogs->ShowMessage(kErrorMode, kWarningIcon,
                                   i18n::LoadTranslatedString(kWarningTitleId), text, DialogLook());
  });
}

}  // namespace velmora::app
