// The common dialogs the system menu opens beyond the message modes: About and Info, the two
// send-audio questions, the two profile dialogs and the receiver's own page. Each runs modally on
// the window's thread and is known to the exit's close of every open dialog.
#pragma once

#include <string>

#include "app/main_window/common_dialogs.h"
#include "dialogs/common_dialog/common_dlg_services.h"

namespace velmora::app {

class CommonDialogAdapter;

// Dialog modes the menu opens.
namespace menu_dialog_mode {
inline constexpr int kAbout = 5;
inline constexpr int kSaveProfile = 7;
inline constexpr int kQuestion = 9;
inline constexpr int kExplanation = 12;
inline constexpr int kManageProfiles = 13;
inline constexpr int kReceiverPage = 17;
inline constexpr int kSendAudioOn = 18;
inline constexpr int kSendAudioOff = 19;
inline constexpr int kInfo = 24;
}  // namespace menu_dialog_mode

struct ProfileDialogSetup {
  CommonDialogLook look;
  std::string data_folder;
  dialogs::CommonDlgDevice* device = nullptr;
  // Automatic Wi-Fi on: the SSID and key of a profile may be edited.
  bool auto_wifi = false;
};

class MenuDialogs {
 public:
  virtual ~MenuDialogs() = default;
  // About (5), Info (24) and the send-audio questions (18, 19), about `device` (may be null);
  // returns the dialog's modal result (IDOK when confirmed).
  virtual int ShowDeviceDialog(int mode, const CommonDialogLook& look,
                               dialogs::CommonDlgDevice* device) = 0;
  // "Save current as" (7, the profile list loaded first) or "Manage Profile" (13).
  virtual void ShowProfileDialog(int mode, const ProfileDialogSetup& setup) = 0;
  // The receiver's own page (17) for a dotted address and a login code.
  virtual void ShowReceiverPage(const CommonDialogLook& look, const std::string& address,
                                const std::string& login_code) = 0;
};

// The dialogs made with CQZCommonDlg and the adapter's services, run through the adapter that
// closes them at exit.
class CommonDlgMenuDialogs final : public MenuDialogs {
 public:
  explicit CommonDlgMenuDialogs(CommonDialogAdapter& adapter);
  int ShowDeviceDialog(int mode, const CommonDialogLook& look,
                       dialogs::CommonDlgDevice* device) override;
  void ShowProfileDialog(int mode, const ProfileDialogSetup& setup) override;
  void ShowReceiverPage(const CommonDialogLook& look, const std::string& address,
                        const std::string& login_code) override;

 private:
  CommonDialogAdapter& adapter_;
  dialogs::CommonDlgServices services_;
};

}  // namespace velmora::app
