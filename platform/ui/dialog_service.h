// Message boxes and file choosers behind an interface, so tests can script the user's answers.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace velmora::platform {

struct FileFilter {
  std::string description;  // "Media files"
  std::string patterns;     // "*.mp4;*.avi"
};

struct OpenFileRequest {
  std::vector<FileFilter> filters;
  int filter_index = 1;  // 1-based, as the program's dialogs count
  bool must_exist = true;
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Shows `text` modally over `owner` with the buttons of `type` (MB_*); the answer (ID*).
  virtual int MessageBox(Hwnd owner, const std::string& text, const std::string& caption,
                         unsigned type) = 0;
  // The chosen file, or nullopt when the user cancelled.
  virtual std::optional<std::string> ChooseOpenFile(Hwnd owner, const OpenFileRequest& request) = 0;
};

// Answers from a script, in order, and records what was asked. An unscripted message box answers
// IDCANCEL (IDNO for yes/no boxes, IDOK for OK-only ones); an unscripted file choice cancels.
class ScriptedDialogService : public DialogService {
 public:
  struct Asked {
    std::string text;
    std::string caption;
    unsigned type = 0;
  };

  void AddMessageBoxAnswer(int answer);
  void AddFileChoice(std::optional<std::string> path);
  std::vector<Asked> asked() const;
  std::vector<OpenFileRequest> file_requests() const;

  int MessageBox(Hwnd owner, const std::string& text, const std::string& caption,
                 unsigned type) override;
  std::optional<std::string> ChooseOpenFile(Hwnd owner, const OpenFileRequest& request) override;

 private:
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::deque<std::optional<std::string>> files_;
  std::vector<Asked> asked_;
  std::vector<OpenFileRequest> file_requests_;
};

// Free functions on the current window system's service.
int MessageBox(Hwnd owner, const std::string& text, const std::string& caption, unsigned type);
std::optional<std::string> ChooseOpenFile(Hwnd owner, const OpenFileRequest& request);

}  // namespace velmora::platform
