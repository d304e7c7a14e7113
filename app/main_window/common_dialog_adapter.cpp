/*
 * Builds each common dialog from a setup, runs it modally and hands back plain results, so callers
 * never touch the dialog class. Messages are built and run in one call, while the picker is
 * returned unshown so its list can be loaded first. Both kinds run through RunTracked, whose
 * mutex-guarded list CancelOpenDialogs walks to close what is open.
 */
#include "app/main_window/common_dialog_adapter.h"

#include <algorithm>

#include "app/main_window/ui_state.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "platform/ui/user.h"

using velmora::dialogs::CommonDlgSetup;
using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::ProfileRecord;

namespace velmora::app {
namespace {

constexpr int kProfilePickerMode = 15;

class CommonDialogPicker final : public ProfilePicker {
 public:
  CommonDialogPicker(CommonDialogAdapter& owner, std::unique_ptr<CQZCommonDlg> dialog)
      : owner_(owner), dialog_(std::move(dialog)) {}
  int LoadProfileList() override { return dialog_->LoadProfileList(); }
  void SelectFirstProfile() override { dialog_->SelectFirstProfile(); }
  int DoModal() override { return owner_.RunTracked(*dialog_); }
  ProfileRecord GetCurrentProfile() override {
    ProfileRecord profile;
    dialog_->GetCurrentProfile(profile);
    return profile;
  }

 private:
  // The adapter must outlive the picker, since DoModal calls back into it.
  CommonDialogAdapter& owner_;
  std::unique_ptr<CQZCommonDlg> dialog_;
};

}  // namespace

dialogs::CommonDlgLook DialogLookOf(const CommonDialogLook& look) {
  return {look.layered, look.program_folder, look.font_name};
}

// The list holds bare pointers, so the entry is erased before the caller can destroy the dialog.
int CommonDialogAdapter::RunTracked(CQZCommonDlg& dialog) {
  {
    std::lock_guard lock(mutex_);
    open_.push_back(&dialog);
  }
  // Runs unlocked: CancelOpenDialogs needs the same mutex, and would otherwise wait until the
  // dialog had ended.
  const int result = dialog.DoModal();
  std::lock_guard lock(mutex_);
  std::erase(open_, &dialog);
  return result;
}

DialogOutcome CommonDialogAdapter::ShowMessage(int mode, int message_icon, const std::string& title,
                                               const std::string& text,
                                               const CommonDialogLook& look) {
  CommonDlgSetup setup;
  setup.mode = mode;
  setup.look = DialogLookOf(look);
  // The picture goes last here, though it comes before the title in the parameters.
  setup.page = dialogs::MessageSetup{title, text, message_icon};
  CQZCommonDlg dialog(services_, std::move(setup));
  const int modal_result = RunTracked(dialog);
  return {modal_result, dialog.Outcome().answer};
}

std::unique_ptr<ProfilePicker> CommonDialogAdapter::PrepareProfilePicker(
    const ProfilePickerSetup& setup) {
  CommonDlgSetup picker;
  picker.mode = kProfilePickerMode;
  picker.look = DialogLookOf(setup.look);
  picker.data_folder = setup.data_folder;
  picker.device = setup.device;
  dialogs::ProfileSetup profiles;
  profiles.allow_ssid_edit = setup.auto_wifi;
  picker.page = std::move(profiles);
  auto dialog = std::make_unique<CQZCommonDlg>(services_, std::move(picker));
  return std::make_unique<CommonDialogPicker>(*this, std::move(dialog));
}

void CommonDialogAdapter::CancelOpenDialogs() {
  std::lock_guard lock(mutex_);
  for (CQZCommonDlg* dialog : open_) {
    // A dialog is listed before DoModal starts, so one without a window handle is skipped.
    if (dialog->hwnd())
      platform::PostMessage(dialog->hwnd(), platform::WM_COMMAND, IDC_CLOSE_COMMONDLG, 0);
  }
}

}  // namespace velmora::app
