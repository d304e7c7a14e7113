// The "UI Size" and "Number of Profiles to Display" commands: both settings take effect at the
// next start, so after the user's confirmation the value is stored, the program ends and the
// restart agent starts it again once this process has gone.
#include <unistd.h>

#include <cstring>
#include <optional>

#include "app/main_window/CQZinMainDlg.h"
#include "i18n/translation.h"
#include "platform/ui/user.h"

namespace velmora::app {
namespace {

constexpr int kConfirmMode = 8;         // the common dialog's OK/Cancel confirmation
constexpr int kInfoTitleId = 65291;     // "Info"
constexpr int kWarningTitleId = 65292;  // "Warning"
constexpr int kRestartTextId = 65337;   // "You must restart this %s application ..."
constexpr int kNotSavedTextId = 65500;  // "The setting could not be saved: %s"
constexpr const char* kProgramName = "Velmora3";
constexpr const char* kRestartAgentName = "RestartAgent";

struct SizeChange {
  const char* key;
  int value;
  bool ui_size;  // UISIZE, skipped when the layout is already in use
};

std::optional<SizeChange> SizeChangeFor(int id) {
  if (id == 2047 || id == 2048)
    return SizeChange{"UISIZE", id - 2047, true};
  if (id >= 2050 && id <= 2059)
    return SizeChange{"SIZE", 2 * (id - 2049), false};
  return std::nullopt;
}

// The catalog text with `value` in place of its first "%s"; nothing else of the text is read as
// a format.
std::string Filled(std::string text, const std::string& value) {
  if (const size_t at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, value);
  return text;
}

}  // namespace

bool CQZinMainDlg::OnLayoutSizeCommand(int id) {
  const auto change = SizeChangeFor(id);
  if (!change)
    return false;
  // Decided by the modal result: Enter leaves the question with Cancel.
  const DialogOutcome outcome = services_.dialogs->ShowMessage(
      kConfirmMode, 0, i18n::LoadTranslatedString(kInfoTitleId),
      Filled(i18n::LoadTranslatedString(kRestartTextId), kProgramName), DialogLook());
  if (outcome.modal_result != platform::IDOK)
    return true;
  if (change->ui_size && m_bLargeUI == change->value)
    return true;
  if (change->ui_size) {
    m_bLargeUI = static_cast<uint8_t>(change->value);
  } else {
    settings_->values().m_nProfileListSize = change->value;
  }
  if (const int rc = settings_->WriteJxsIniValue(change->key, std::to_string(change->value));
      rc != 0) {
    // Restarting now would lose the change without a word.
    LogLine(LOG_ERROR, std::string("Cannot write ") + change->key + ": " + std::strerror(-rc));
    ShowErrorMessage(i18n::LoadTranslatedString(kWarningTitleId),
                     Filled(i18n::LoadTranslatedString(kNotSavedTextId), std::strerror(-rc)));
    return true;
  }
  platform::ShowWindow(hwnd(), platform::SW_HIDE);
  if (m_pClient)
    m_pClient->Logout();
  OnExit();
  // The agent lives beside the program; it waits for this very process to end before it starts
  // the program again.
  if (const int rc = services_.spawn(m_strAppFolder + "/" + kRestartAgentName,
                                     {kProgramName, std::to_string(::getpid())});
      rc != 0)
    LogLine(LOG_ERROR, std::string("Cannot start the restart agent: ") + std::strerror(-rc));
  return true;
}

}  // namespace velmora::app
