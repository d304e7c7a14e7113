// The system menu's commands on the main window: the popup's opening (its state read from the
// window), the toggles and choices written to jxs.ini, the projection quality and source, the
// dialogs, and the outside programs. Everything runs on the window's thread.
#pragma once

#include <functional>
#include <string>

#include "app/system_menu/system_menu_host.h"
#include "app/system_menu/system_menu_model.h"

namespace velmora::app {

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
  // Shows the menu; tests replace it to see the model instead of a popup. Left empty it is the
  // menu's own popup, drawn through the window's own window system: no service of the system's.
  std::function<void(SystemMenuHost&, const SystemMenuModel&)> track;
};

class SystemMenuCommands final : public SystemMenuHandler {
 public:
  explicit SystemMenuCommands(SystemMenuServices services);

  // SystemMenuHandler
  void BuildSystemMenu(SystemMenuHost& host) override;
  void OnMenuCommand(SystemMenuHost& host, int id) override;

  static SystemMenuState ReadState(SystemMenuHost& host);

  void OnShowLoginCode(SystemMenuHost& host);
  void OnWebAdmin(SystemMenuHost& host);
  void OnSearchServer(SystemMenuHost& host);
  void OnAutoPowerManager(SystemMenuHost& host);
  void OnHideUI(SystemMenuHost& host);
  void OnAdvancedScreenCapture(SystemMenuHost& host);
  void OnRepeat(SystemMenuHost& host);
  void OnMakeToken(SystemMenuHost& host);
  void OnCopyToDesktop(SystemMenuHost& host);
  void OnAbout(SystemMenuHost& host, int mode);
  void OnQualityNormal(SystemMenuHost& host);
  void OnQualityBest(SystemMenuHost& host);
  void OnSourceMainScreen(SystemMenuHost& host);
  void OnSourceVirtualScreen(SystemMenuHost& host);
  void OnProfileDialog(SystemMenuHost& host, int mode);
  void OnAutoWifi(SystemMenuHost& host);
  void OnDeviceInfo(SystemMenuHost& host);
  void OnSendAudioDisplayYes(SystemMenuHost& host);
  void OnSendAudioDisplayNo(SystemMenuHost& host);
  void OnChangeDisplay(SystemMenuHost& host, int choice);
  void OnAutoProfileConnect(SystemMenuHost& host, bool on);
  void OnHelp(SystemMenuHost& host);
  void OnDeleteFixedProfile(SystemMenuHost& host);

  // 1 when an extended display was found attached by the last virtual-screen command.
  int attached_display() const { return m_nAttachedDisplay; }

 private:
  void ApplyCaptureMode(SystemMenuHost& host, bool set_accel);
  void RestartProjectionAtPosition(SystemMenuHost& host);
  bool RestartImagePlay(SystemMenuHost& host);

  SystemMenuServices services_;
  int m_nAttachedDisplay = 0;
};

}  // namespace velmora::app
