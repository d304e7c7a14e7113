#include "app/main_window/main_window_seams.h"

#include "app/main_window/CQZinMainDlg.h"

namespace velmora::app {

std::unique_ptr<ProfilePickerSeam> PendingCommonDialog::PrepareProfilePicker(
    const ProfilePickerSetup&) {
  return nullptr;
}

}  // namespace velmora::app
