#include "app/system_menu/menu_dialogs.h"

#include "app/main_window/common_dialog_adapter.h"
#include "dialogs/common_dialog/CQZCommonDlg.h"

using velmora::dialogs::CommonDlgDevice;
using velmora::dialogs::CQZCommonDlg;

namespace velmora::app {
namespace {

void ApplyLook(CQZCommonDlg& dialog, const CommonDialogLook& look) {
  dialog.m_bLayered = look.layered ? 1 : 0;
  dialog.m_strAppFolder = look.program_folder;
  dialog.m_strFontName = look.font_name;
}

}  // namespace

CommonDlgMenuDialogs::CommonDlgMenuDialogs(CommonDialogAdapter& adapter)
    : adapter_(adapter), services_(adapter.services()) {}

int CommonDlgMenuDialogs::ShowDeviceDialog(int mode, const CommonDialogLook& look,
                                           CommonDlgDevice* device) {
  CQZCommonDlg dialog(services_);
  dialog.m_nMode = mode;
  ApplyLook(dialog, look);
  dialog.m_pDevice = device;
  return adapter_.RunTracked(dialog);
}

void CommonDlgMenuDialogs::ShowProfileDialog(int mode, const ProfileDialogSetup& setup) {
  CQZCommonDlg dialog(services_);
  dialog.m_nMode = mode;
  ApplyLook(dialog, setup.look);
  dialog.m_strDataFolder = setup.data_folder;
  dialog.m_pDevice = setup.device;
  dialog.m_bAllowSsidEdit = setup.auto_wifi ? 1 : 0;
  if (mode == menu_dialog_mode::kSaveProfile)
    dialog.LoadProfileList();
  adapter_.RunTracked(dialog);
}

void CommonDlgMenuDialogs::ShowReceiverPage(const CommonDialogLook& look,
                                            const std::string& address,
                                            const std::string& login_code) {
  CQZCommonDlg dialog(services_);
  dialog.m_nMode = menu_dialog_mode::kReceiverPage;
  ApplyLook(dialog, look);
  dialog.SetServerInfo(address, login_code);
  adapter_.RunTracked(dialog);
}

}  // namespace velmora::app
