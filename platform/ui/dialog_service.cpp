/*
 * Answers dialogs from prepared queues and gives callers free functions that reach the current
 * window system's service. Each scripted call records its request, then takes the front answer or
 * falls back to a default. One mutex guards the queues and the records, so a script can be filled
 * and inspected from different threads.
 */
#include "platform/ui/dialog_service.h"

#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"

namespace velmora::platform {

void ScriptedDialogService::AddMessageBoxAnswer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedDialogService::AddFileChoice(std::optional<std::string> path) {
  // A nullopt entry is a scripted cancel and uses up its turn like a path does.
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(path));
}

std::vector<ScriptedDialogService::Asked> ScriptedDialogService::asked() const {
  // Returns a copy, which stays valid after the lock is released.
  std::lock_guard lock(mutex_);
  return asked_;
}

std::vector<OpenFileRequest> ScriptedDialogService::file_requests() const {
  std::lock_guard lock(mutex_);
  return file_requests_;
}

int ScriptedDialogService::MessageBox(Hwnd, const std::string& text, const std::string& caption,
                                      unsigned type) {
  std::lock_guard lock(mutex_);
  asked_.push_back({text, caption, type});
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // The low four bits select the button set, so icon and other flags do not matter: 0x24 is
  // reduced to 4.
  switch (type & 0xF) {
    case MB_OK:
      return IDOK;
    case MB_YESNO:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

std::optional<std::string> ScriptedDialogService::ChooseOpenFile(Hwnd,
                                                                 const OpenFileRequest& request) {
  std::lock_guard lock(mutex_);
  file_requests_.push_back(request);
  if (files_.empty())
    return std::nullopt;
  // Moved out first, since pop_front destroys the element.
  auto path = std::move(files_.front());
  files_.pop_front();
  return path;
}

int MessageBox(Hwnd owner, const std::string& text, const std::string& caption, unsigned type) {
  WindowSystem* ws = WindowSystem::Current();
  // With no window system the answer is IDCANCEL, whatever buttons were asked for.
  return ws ? ws->dialogs().MessageBox(owner, text, caption, type) : IDCANCEL;
}

std::optional<std::string> ChooseOpenFile(Hwnd owner, const OpenFileRequest& request) {
  WindowSystem* ws = WindowSystem::Current();
  if (!ws)
    return std::nullopt;
  return ws->dialogs().ChooseOpenFile(owner, request);
}

}  // namespace velmora::platform
