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
  // No file chooser is drawn by this layer: the choice is cancelled.
  std::optional<std::string> ChooseOpenFile(Hwnd owner, const OpenFileRequest& request) override;
};

}  // namespace velmora::platform
