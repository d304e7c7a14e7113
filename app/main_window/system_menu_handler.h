// The system menu (app/system_menu, SystemMenuCommands): its popup and the commands chosen in
// it. Built on top of the window, so the window reaches it through this interface, set by the
// composition root.
#pragma once

namespace velmora::app {

class CQZinMainDlg;

class SystemMenuHandler {
 public:
  virtual ~SystemMenuHandler() = default;
  // Shows the menu and returns when it closes; the chosen command arrives as a WM_COMMAND.
  virtual void BuildSystemMenu(CQZinMainDlg& dlg) = 0;
  // WM_COMMAND 2001-2042 and 2047-2059.
  virtual void OnMenuCommand(CQZinMainDlg& dlg, int id) = 0;
};

}  // namespace velmora::app
