// The dialog service used when the program installs none: a message box drawn by this layer.
#pragma once

#include "platform/ui/dialog_service.h"

namespace velmora::platform {

class BuiltInDialogService : public DialogService {
 public:
  // A modal box with the text and the buttons of `type`; Enter answers the first button, Esc
  // and closing the last.
  int MessageBox(Hwnd owner, const std::string& text, const std::string& caption,
                 unsigned type) override;
  // The program's own chooser (FileChooserWindow), opened in the folder of the last file chosen
  // or where the last cancelled choice ended (the current directory the first time).
  std::optional<std::string> ChooseOpenFile(Hwnd owner, const OpenFileRequest& request) override;

 private:
  std::string last_folder_;
};

}  // namespace velmora::platform
