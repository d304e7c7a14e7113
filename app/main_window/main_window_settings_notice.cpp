// A jxs.ini the program cannot read or write: the program goes on with the values it has and
// leaves the file as it is; the user hears of it once a run, every case is logged.
#include <errno.h>

#include <cstring>

#include "app/main_window/CQZinMainDlg.h"
#include "app/settings/main_settings.h"
#include "base/data_folder/settings_file.h"
#include "i18n/translation.h"
#include "platform/system/atomic_file.h"
#include "platform/system/ini_file.h"
#include "platform/ui/user.h"

namespace velmora::app {
namespace {

constexpr int kWarningTitleId = 65292;  // "Warning"
constexpr int kNotSavedTextId = 65500;  // "The setting could not be saved: %s"
constexpr int kNotReadTextId = 65504;   // "The settings could not be read: %s"

// The catalog text with `problem` in place of its "%s"; nothing else of it is read as a format.
std::string TextWith(int text_id, const std::string& problem) {
  std::string text = i18n::LoadTranslatedString(text_id);
  if (const size_t at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, problem);
  return text;
}

// The problem in English, for the log; the message shows it translated (the catalogue has the
// program's own wordings; the system's error texts are as the system gives them).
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
  const std::string problem = platform::IsValidIniEntry(base::kSettingsSection, key, value)
                                  ? SettingsFileProblem(rc)
                                  : "the value cannot be stored in jxs.ini";
  ReportSettingsProblem("Cannot write " + key + " to the settings: " + problem,
                        TextWith(kNotSavedTextId, i18n::TranslateText(problem)));
}

void CQZinMainDlg::ReportUnreadableSettings() {
  if (const int rc = settings_->read_status(); rc != 0)
    ReportSettingsProblem("Cannot read the settings: " + SettingsFileProblem(rc),
                          TextWith(kNotReadTextId, i18n::TranslateText(SettingsFileProblem(rc))));
}

void CQZinMainDlg::ReportSettingsProblem(const std::string& log_line, const std::string& text) {
  LogLine(LOG_WARN, log_line);
  if (settings_problem_told_)
    return;
  settings_problem_told_ = true;
  // Shown from the window's loop: the caller may be in the middle of the set-up or a command.
  platform::PostTask(hwnd(), [this, text] {
    ShowErrorMessage(i18n::LoadTranslatedString(kWarningTitleId), text);
  });
}

}  // namespace velmora::app
