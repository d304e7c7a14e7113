#include "app/main_window/main_window_seams.h"

#include "app/main_window/CQZinMainDlg.h"

namespace velmora::app {

std::unique_ptr<ProfilePickerSeam> PendingCommonDialog::PrepareProfilePicker(
    const ProfilePickerSetup&) {
  return nullptr;
}

void MainWindowSeams::ReadCommandFile(CQZinMainDlg& dlg) {
  dlg.ReadCommandFile();
}

void MainWindowSeams::OnMenuCommand(CQZinMainDlg& dlg, int id) {
  dlg.OnLayoutSizeCommand(id);
}

}  // namespace velmora::app
