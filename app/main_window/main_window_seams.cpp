/*
 * Fallback behaviour for the seams: calls go back to the window's own methods, and the pending
 * dialog yields no profile picker.
 */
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
  // Without a menu, ids other than 2047, 2048 and 2050-2059 do nothing; 2053, once confirmed,
  // stores SIZE 2 * (2053 - 2049) = 8.
  if (SystemMenuSeam* menu = dlg.services().system_menu)
    menu->OnMenuCommand(dlg, id);
  else
    dlg.OnLayoutSizeCommand(id);
}

void MainWindowSeams::ShowErrorMessage(CQZinMainDlg& dlg, const std::string& title,
                                       const std::string& text) {
  dlg.ShowErrorMessage(title, text);
}

void MainWindowSeams::DisconnectReceiver(CQZinMainDlg& dlg) {
  dlg.DisconnectReceiverSteps();
}

void MainWindowSeams::ReapplyCaptureLayer(CQZinMainDlg& dlg) {
  if (dlg.settings().values().m_bCapLayerA) {
    dlg.EnableLayerCapture();
  } else {
    // Off is sent explicitly too, so the client and direct draw both follow the setting.
    dlg.DisableLayerCapture();
  }
}

}  // namespace velmora::app
