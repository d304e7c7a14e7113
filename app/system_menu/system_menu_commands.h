// The system menu's commands on the main window: the popup's opening (its state read from the
// window), the toggles and choices written to jxs.ini, the projection quality and source, the
// dialogs, and the outside programs. Everything runs on the window's thread.
#pragma once

#include <functional>
#include <string>

#include "app/main_window/system_menu_handler.h"
#include "app/system_menu/system_menu_model.h"

namespace velmora::app {

class CQZinMainDlg;
class MenuDialogs;
class OutsideLauncher;

struct SystemMenuServices {
  OutsideLauncher* launcher = nullptr;
  MenuDialogs* dialogs = nullptr;
  // The user's language tag for the user guide ("de", "en", ...).
  std::function<std::string()> language_tag;
  // The program's file name without its folder, handed to the token maker.
  std::string program_name = "Velmora3";
  // Colour depth of the screen, for the virtual display's driver.
  std::function<int()> screen_bits_per_pixel;
  // Shows the menu; tests replace it to see the model instead of a popup.
  std::function<void(CQZinMainDlg&, const SystemMenuModel&)> track;
};

class SystemMenuCommands final : public SystemMenuHandler {
 public:
  explicit SystemMenuCommands(SystemMenuServices services);

  // SystemMenuHandler
  void BuildSystemMenu(CQZinMainDlg& dlg) override;
  void OnMenuCommand(CQZinMainDlg& dlg, int id) override;

  static SystemMenuState ReadState(CQZinMainDlg& dlg);

  void OnShowLoginCode(CQZinMainDlg& dlg);
  void OnWebAdmin(CQZinMainDlg& dlg);
  void OnSearchServer(CQZinMainDlg& dlg);
  void OnAutoPowerManager(CQZinMainDlg& dlg);
  void OnHideUI(CQZinMainDlg& dlg);
  void OnAdvancedScreenCapture(CQZinMainDlg& dlg);
  void OnRepeat(CQZinMainDlg& dlg);
  void OnMakeToken(CQZinMainDlg& dlg);
  void OnCopyToDesktop(CQZinMainDlg& dlg);
  void OnAbout(CQZinMainDlg& dlg, int mode);
  void OnQualityNormal(CQZinMainDlg& dlg);
  void OnQualityBest(CQZinMainDlg& dlg);
  void OnSourceMainScreen(CQZinMainDlg& dlg);
  void OnSourceVirtualScreen(CQZinMainDlg& dlg);
  void OnProfileDialog(CQZinMainDlg& dlg, int mode);
  void OnAutoWifi(CQZinMainDlg& dlg);
  void OnDeviceInfo(CQZinMainDlg& dlg);
  void OnSendAudioDisplayYes(CQZinMainDlg& dlg);
  void OnSendAudioDisplayNo(CQZinMainDlg& dlg);
  void OnChangeDisplay(CQZinMainDlg& dlg, int choice);
  void OnAutoProfileConnect(CQZinMainDlg& dlg, bool on);
  void OnHelp(CQZinMainDlg& dlg);
  void OnDeleteFixedProfile(CQZinMainDlg& dlg);

  // 1 when an extended display was found attached by the last virtual-screen command.
  int attached_display() const { return m_nAttachedDisplay; }

 private:
  void ApplyCaptureMode(CQZinMainDlg& dlg, bool set_accel);
  void RestartProjectionAtPosition(CQZinMainDlg& dlg);
  bool RestartImagePlay(CQZinMainDlg& dlg);

  SystemMenuServices services_;
  int m_nAttachedDisplay = 0;
};

}  // namespace velmora::app
