// The window's own message for a failed SDK operation: the SDK error code picks a text of the
// string table, shown translated under the title "Warning". Codes without a message (success,
// the receiver's positive answers, every unlisted error) show nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmora::app {

inline constexpr int kSdkErrorTitleId = 65292;  // "Warning"

struct SdkErrorMessageIds {
  int title_id = kSdkErrorTitleId;
  int message_id = 0;
  // A second text joined to the first by a line break; 0 for none.
  int continuation_id = 0;
};

// The string ids for an SDK error code; nullopt when the code has no message.
std::optional<SdkErrorMessageIds> FindSdkErrorMessage(int code);

struct ErrorMessageText {
  std::string title;
  std::string message;
};

// Loads a string-table text by id (translated in the program).
using StringLoader = std::function<std::string(int id)>;

// The title and message for a code; nullopt when the code has no message or a text comes out
// empty (a catalogue may map a text to nothing).
std::optional<ErrorMessageText> SdkErrorMessageText(int code, const StringLoader& load);

// Where the message goes: the common dialog's error mode, opened modally by the main window.
class ErrorMessagePresenter {
 public:
  virtual ~ErrorMessagePresenter() = default;
  virtual void ShowErrorMessage(const std::string& title, const std::string& message) = 0;
};

// Shows the translated message for the code, if it has one. UI thread only.
void ShowSdkError(int code, ErrorMessagePresenter& presenter);
// The same with another source of texts.
void ShowSdkError(int code, ErrorMessagePresenter& presenter, const StringLoader& load);

}  // namespace velmora::app
