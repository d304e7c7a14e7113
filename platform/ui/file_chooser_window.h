// The program's own open-file chooser: a modal window with the folder shown, a path field, the
// list of sub-folders and matching files, and the file type. Used by keyboard (typing goes into
// the path field; Up/Down move in the list; Enter opens a folder or takes a file; Backspace in
// an empty field goes up a folder; Tab changes the file type; Esc cancels) or by mouse (click
// selects, double-click opens, OK and Cancel).
#pragma once

#include <optional>
#include <string>

#include "platform/ui/file_chooser_model.h"
#include "platform/ui/window.h"

namespace velmora::platform {

class FileChooserWindow : public Window {
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 360;
  static constexpr int kRowHeight = 18;

  explicit FileChooserWindow(OpenFileRequest request);
  ~FileChooserWindow() override { Destroy(); }

  // Makes the window over `owner` showing `folder` (the current directory when it cannot be read);
  // false when the window cannot be made.
  bool Open(Hwnd owner, const std::string& folder);
  // The modal loop until a file is taken or the choice cancelled; the window is destroyed after.
  std::optional<std::string> RunModal();
  // Set once the user took a file or cancelled.
  bool done() const { return done_; }
  const std::optional<std::string>& result() const { return result_; }
  FileChooserModel& model() { return model_; }

  // The list's row at a client point (-1 outside it) and the buttons' places.
  int RowAt(Point client) const;
  static Rect OkButton();
  static Rect CancelButton();

 protected:
  LResult WindowProc(uint32_t message, WParam w, LParam l) override;

 private:
  void Paint(Canvas& c);
  void OnKey(uint32_t vk);
  void OnChar(char32_t ch);
  void Submit();
  void Finish(std::optional<std::string> result);
  void Changed();
  int VisibleRows() const;

  FileChooserModel model_;
  int first_row_ = 0;
  bool done_ = false;
  std::optional<std::string> result_;
};

}  // namespace velmora::platform
