// The common dialogs the main window opens: its messages, the profile picker, and the exit's
// close of every dialog still open. Made with CQZCommonDlg by CommonDialogAdapter; an interface
// so the window's own tests answer them without a dialog on the screen.
#pragma once

#include <memory>
#include <string>

#include "dialogs/profile_store/profile_record.h"

namespace velmora::dialogs {
class CommonDlgDevice;
}  // namespace velmora::dialogs

namespace velmora::app {

// What every common dialog the main window opens takes from it.
struct CommonDialogLook {
  bool layered = false;
  std::string program_folder;
  std::string font_name;
};

// Mode 15, the profile picker, prepared by the search-and-connect flow.
class ProfilePicker {
 public:
  virtual ~ProfilePicker() = default;
  // Number of profile groups loaded.
  virtual int LoadProfileList() = 0;
  virtual void SelectFirstProfile() = 0;
  // Shows the picker modally; IDOK when a profile was picked.
  virtual int DoModal() = 0;
  virtual dialogs::ProfileRecord GetCurrentProfile() = 0;
};

struct ProfilePickerSetup {
  CommonDialogLook look;
  std::string data_folder;
  // Automatic Wi-Fi on: the profile editors opened from the picker let the SSID and key be edited.
  bool auto_wifi = false;
  // The receiver in use, shown in the editors (may be null).
  dialogs::CommonDlgDevice* device = nullptr;
};

// How a message dialog ended: its modal result (IDOK, IDCANCEL) and its answer
// (CommonDlgOutcome::answer: 1 confirmed, 2 cancelled, 0 none). Enter in a question closes it with
// IDCANCEL but answers 1, so each opener reads the one its question is decided by.
struct DialogOutcome {
  int modal_result = 0;
  int answer = 0;
};

class CommonDialogs {
 public:
  virtual ~CommonDialogs() = default;
  // Shows a message mode (9 question, 12 information) modally with a picture
  // (MessageSetup::icon), a title and a text.
  virtual DialogOutcome ShowMessage(int mode, int message_icon, const std::string& title,
                                    const std::string& text, const CommonDialogLook& look) = 0;
  virtual std::unique_ptr<ProfilePicker> PrepareProfilePicker(const ProfilePickerSetup&) = 0;
  // Ends every common dialog still open as cancelled; the exit's close command must never
  // confirm a picker or a login during shut-down.
  virtual void CancelOpenDialogs() = 0;
};

// What a flow built on the main window needs to open the window's common dialogs: each with the
// window's look, on the window's thread.
class CommonDialogHost {
 public:
  virtual ~CommonDialogHost() = default;
  // A message mode (9 question, 12 information, ...) with its picture, title and text.
  virtual DialogOutcome ShowMessage(int mode, int message_icon, const std::string& title,
                                    const std::string& text) = 0;
  // The error mode, modal; no answer is read.
  virtual void ShowErrorMessage(const std::string& title, const std::string& text) = 0;
  // For the flows' own dialogs: the window's look.
  virtual CommonDialogLook DialogLook() const = 0;
};

}  // namespace velmora::app
