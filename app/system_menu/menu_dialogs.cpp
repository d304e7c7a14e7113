/*
 * Turns each menu request into a CommonDlgSetup, builds a CQZCommonDlg from it on the stack and
 * runs it through the adapter's RunTracked. The dialog lives only as long as the call. Only the
 * device dialogs hand their result back to the caller.
 */
#include "app/system_menu/menu_dialogs.h"

#include "app/main_window/common_dialog_adapter.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"

using velmora::dialogs::CommonDlgDevice;
using velmora::dialogs::CommonDlgSetup;
using velmora::dialogs::CQZCommonDlg;

namespace velmora::app {
namespace {

CommonDlgSetup SetupOf(int mode, const CommonDialogLook& look) {
  CommonDlgSetup setup;
  setup.mode = mode;
  setup.look = DialogLookOf(look);
  return setup;
}

}  // namespace

// The adapter is held by reference and must outlive this object; its services are fetched once
// here and used for every dialog.
CommonDlgMenuDialogs::CommonDlgMenuDialogs(CommonDialogAdapter& adapter)
    : adapter_(adapter), services_(adapter.services()) {}

int CommonDlgMenuDialogs::ShowDeviceDialog(int mode, const CommonDialogLook& look,
                                           CommonDlgDevice* device) {
  CommonDlgSetup setup = SetupOf(mode, look);
  setup.device = device;
  CQZCommonDlg dialog(services_, std::move(setup));
  return adapter_.RunTracked(dialog);
}

void CommonDlgMenuDialogs::ShowProfileDialog(int mode, const ProfileDialogSetup& setup) {
  CommonDlgSetup dialog_setup = SetupOf(mode, setup.look);
  dialog_setup.data_folder = setup.data_folder;
  dialog_setup.device = setup.device;
  dialogs::ProfileSetup profiles;
  profiles.allow_ssid_edit = setup.auto_wifi;
  dialog_setup.page = std::move(profiles);
  CQZCommonDlg dialog(services_, std::move(dialog_setup));
  // The list has to be loaded before the dialog runs; Manage Profile (13) goes without this call.
  if (mode == menu_dialog_mode::kSaveProfile)
    dialog.LoadProfileList();
  adapter_.RunTracked(dialog);
}

void CommonDlgMenuDialogs::ShowReceiverPage(
    const CommonDialogLook& look, const std::string& address,
    const std::string& /*login_code: not in the page's address*/) {
  CommonDlgSetup setup = SetupOf(menu_dialog_mode::kReceiverPage, look);
  // Device and data folder keep their defaults for this page.
  setup.page = dialogs::ReceiverPageSetup{address};
  CQZCommonDlg dialog(services_, std::move(setup));
  adapter_.RunTracked(dialog);
}

}  // namespace velmora::app
