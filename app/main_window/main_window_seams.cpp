#include "app/main_window/main_window_seams.h"

#include "app/main_window/CQZinMainDlg.h"

namespace velmora::app {

namespace {
constexpr int kErrorMessageMode = 10;
}

std::unique_ptr<ProfilePickerSeam> PendingCommonDialog::PrepareProfilePicker(
    const ProfilePickerSetup&) {
  return nullptr;
}

void MainWindowSeams::OnExit(CQZinMainDlg& dlg) {
  dlg.RunExitSteps();
}

void MainWindowSeams::ReadCommandFile(CQZinMainDlg& dlg) {
  dlg.ReadCommandFile();
}

void MainWindowSeams::OnMenuCommand(CQZinMainDlg& dlg, int id) {
  if (SystemMenuSeam* menu = dlg.services().system_menu)
    menu->OnMenuCommand(dlg, id);
  else
    dlg.OnLayoutSizeCommand(id);
}

int MainWindowSeams::DoEvent(CQZinMainDlg&, int, CQZin*) {
  return 0;
}

void MainWindowSeams::ShowErrorMessage(CQZinMainDlg& dlg, const std::string& title,
                                       const std::string& text) {
  dlg.services().dialogs->ShowMessage(kErrorMessageMode, 0, title, text, dlg.DialogLook());
}

void MainWindowSeams::DisconnectReceiver(CQZinMainDlg& dlg) {
  dlg.DisconnectReceiverSteps();
}

}  // namespace velmora::app
