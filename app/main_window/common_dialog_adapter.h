// The main window's common dialogs made with CQZCommonDlg: the message modes, the profile
// picker, and the exit's close of every dialog still open.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "app/main_window/common_dialogs.h"
#include "dialogs/common_dialog/common_dlg_services.h"

namespace velmora::dialogs {
class CQZCommonDlg;
}  // namespace velmora::dialogs

namespace velmora::app {

// The window's look as the common dialog takes it.
dialogs::CommonDlgLook DialogLookOf(const CommonDialogLook& look);

class CommonDialogAdapter final : public CommonDialogs {
 public:
  // `services` are the ones every dialog it makes gets (see CommonDlgServices: some are required).
  explicit CommonDialogAdapter(dialogs::CommonDlgServices services)
      : services_(std::move(services)) {}

  DialogOutcome ShowMessage(int mode, int message_icon, const std::string& title,
                            const std::string& text, const CommonDialogLook& look) override;
  std::unique_ptr<ProfilePicker> PrepareProfilePicker(const ProfilePickerSetup& setup) override;
  // Posts the close command to every dialog running now (on whichever thread it runs); each ends
  // as cancelled.
  void CancelOpenDialogs() override;

  // Runs a prepared dialog modally, known as open while it runs.
  int RunTracked(dialogs::CQZCommonDlg& dialog);
  const dialogs::CommonDlgServices& services() const { return services_; }

 private:
  dialogs::CommonDlgServices services_;
  std::mutex mutex_;
  std::vector<dialogs::CQZCommonDlg*> open_;
};

}  // namespace velmora::app
