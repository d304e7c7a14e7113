#include "app/main_window/common_dialog_adapter.h"

#include <algorithm>

#include "app/main_window/ui_state.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "platform/ui/user.h"

using velmora::dialogs::CQZCommonDlg;
using velmora::dialogs::ProfileRecord;

namespace velmora::app {
namespace {

constexpr int kProfilePickerMode = 15;

void ApplyLook(CQZCommonDlg& dialog, const CommonDialogLook& look) {
  dialog.m_bLayered = look.layered ? 1 : 0;
  dialog.m_strAppFolder = look.program_folder;
  dialog.m_strFontName = look.font_name;
}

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
  CommonDialogAdapter& owner_;
  std::unique_ptr<CQZCommonDlg> dialog_;
};

}  // namespace

int CommonDialogAdapter::RunTracked(CQZCommonDlg& dialog) {
  {
    std::lock_guard lock(mutex_);
    open_.push_back(&dialog);
  }
  const int result = dialog.DoModal();
  std::lock_guard lock(mutex_);
  std::erase(open_, &dialog);
  return result;
}

DialogOutcome CommonDialogAdapter::ShowMessage(int mode, int message_icon, const std::string& title,
                                               const std::string& text,
                                               const CommonDialogLook& look) {
  CQZCommonDlg dialog(services_);
  dialog.m_nMode = mode;
  dialog.m_nMessageIcon = message_icon;
  dialog.m_strMessageTitle = title;
  dialog.m_strMessageText = text;
  ApplyLook(dialog, look);
  const int modal_result = RunTracked(dialog);
  return {modal_result, dialog.m_nAnswer};
}

std::unique_ptr<ProfilePicker> CommonDialogAdapter::PrepareProfilePicker(
    const ProfilePickerSetup& setup) {
  auto dialog = std::make_unique<CQZCommonDlg>(services_);
  dialog->m_nMode = kProfilePickerMode;
  ApplyLook(*dialog, setup.look);
  dialog->m_strDataFolder = setup.data_folder;
  dialog->m_bAllowSsidEdit = setup.auto_wifi ? 1 : 0;
  dialog->m_pDevice = setup.device;
  return std::make_unique<CommonDialogPicker>(*this, std::move(dialog));
}

void CommonDialogAdapter::CancelOpenDialogs() {
  std::lock_guard lock(mutex_);
  for (CQZCommonDlg* dialog : open_) {
    if (dialog->hwnd())
      platform::PostMessage(dialog->hwnd(), platform::WM_COMMAND, IDC_CLOSE_COMMONDLG, 0);
  }
}

}  // namespace velmora::app
