// The parts of the main program that the main window calls but that are built elsewhere, each
// behind a named seam so the window runs before they exist. The default implementations do the
// least that keeps the window working (see main_window_seams.cpp); each seam is replaced by the
// real part when it is built.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dialogs/profile_store/profile_record.h"

class CQZin;

namespace velmora::app {

class CQZinMainDlg;
class WorkerStop;

// ---- The common dialog ----------------------------------------------------------------------

// What every common dialog the main window opens takes from it.
struct CommonDialogLook {
  bool layered = false;
  std::string program_folder;
  std::string font_name;
};

// Mode 15, the profile picker, prepared by the search-and-connect flow.
class ProfilePickerSeam {
 public:
  virtual ~ProfilePickerSeam() = default;
  // Number of profile groups loaded.
  virtual int LoadProfileList() = 0;
  virtual void SelectFirstProfile() = 0;
  // Shows the picker modally; IDOK when a profile was picked.
  virtual int DoModal() = 0;
  virtual ProfileRecord GetCurrentProfile() = 0;
};

struct ProfilePickerSetup {
  CommonDialogLook look;
  std::string data_folder;
  bool auto_wifi = false;
};

class CommonDialogSeam {
 public:
  virtual ~CommonDialogSeam() = default;
  // Shows a message mode (9 question, 12 information) modally with a picture
  // (CQZCommonDlg::m_nMessageIcon), a title and a text; returns the dialog's m_nAnswer (1 when
  // confirmed).
  virtual int ShowMessage(int mode, int message_icon, const std::string& title,
                          const std::string& text, const CommonDialogLook& look) = 0;
  virtual std::unique_ptr<ProfilePickerSeam> PrepareProfilePicker(const ProfilePickerSetup&) = 0;
  // Ends every common dialog still open as cancelled; the exit's close command must never
  // confirm a picker or a login during shut-down.
  virtual void CancelOpenDialogs() = 0;
};

// Used until the common dialog is built: messages are answered "not confirmed", no profiles.
class PendingCommonDialog final : public CommonDialogSeam {
 public:
  int ShowMessage(int, int, const std::string&, const std::string&,
                  const CommonDialogLook&) override {
    return 0;
  }
  std::unique_ptr<ProfilePickerSeam> PrepareProfilePicker(const ProfilePickerSetup&) override;
  void CancelOpenDialogs() override {}
};

// ---- The main window's parts built by other slices ----------------------------------------------

// The system menu (app/system_menu): its popup and the commands chosen in it.
class SystemMenuSeam {
 public:
  virtual ~SystemMenuSeam() = default;
  // Shows the menu and returns when it closes; the chosen command arrives as a WM_COMMAND.
  virtual void BuildSystemMenu(CQZinMainDlg& dlg) = 0;
  // WM_COMMAND 2001-2042 and 2047-2059.
  virtual void OnMenuCommand(CQZinMainDlg& dlg, int id) = 0;
};

class MainWindowSeams {
 public:
  virtual ~MainWindowSeams() = default;

  // The modal message of the common dialog's error mode; the default shows it through the
  // window's CommonDialogSeam.
  virtual void ShowErrorMessage(CQZinMainDlg& dlg, const std::string& title,
                                const std::string& text);
  // Menu command 2001 and the login-code button: the code of the receiver in use, large, for
  // ten seconds.
  virtual void ShowLoginCode(CQZinMainDlg&) {}
  // The menu's disconnect step (stops, logs out, forgets code and address); the default takes
  // those steps on the window.
  virtual void DisconnectReceiver(CQZinMainDlg& dlg);
  // Applies the Advanced Screen Capture setting again for a new receiver (the layer switch, and
  // a running picture restarted at its position); the default switches by the receiver's
  // setting (CQZinMainDlg::EnableLayerCapture / DisableLayerCapture).
  virtual void ReapplyCaptureLayer(CQZinMainDlg& dlg);

  // Command file, login, search and reconnection.
  // The default reads the command file (CQZinMainDlg::ReadCommandFile).
  virtual void ReadCommandFile(CQZinMainDlg& dlg);
  virtual bool ConnectWithProfile(CQZinMainDlg&) { return false; }
  virtual bool LoginWithDialog(CQZinMainDlg&, const std::string& /*address*/) { return false; }
  virtual void ConnectFromServerList(CQZinMainDlg&) {}
  // Called on the UI thread when timer 173 fires: the body of the reconnect worker, which then
  // runs on a worker the window owns. What the body needs from the window is copied here, on the
  // UI thread; empty starts no worker.
  virtual std::function<void(WorkerStop&)> MakeAutoReconnect(CQZinMainDlg&) { return {}; }
  // The "Auto Reconnecting" notice, modal on the UI thread until the reconnection closes it or
  // the user cancels it (which stops the reconnect worker first).
  virtual void ShowReconnectDialog(CQZinMainDlg&) {}
  // The reconnect button and menu command 2032.
  virtual void StartReconnect(CQZinMainDlg&) {}
  virtual void ResetConnection(CQZinMainDlg&) {}
  virtual void HideLoginCodeOsd(CQZinMainDlg&) {}
  virtual void ShowLoginFailure(CQZinMainDlg&) {}
  // After a dialog login: the quality setting and, when the receiver is free, the virtual
  // screen step.
  virtual void ApplyLoginQuality(CQZinMainDlg&) {}
  virtual void VirtualScreenStep(CQZinMainDlg&) {}

  // Menu commands (WM_COMMAND 2001-2042 and 2047-2059); the default hands them to the system
  // menu of the window's services, or without one runs the layout-size commands
  // (CQZinMainDlg::OnLayoutSizeCommand).
  virtual void OnMenuCommand(CQZinMainDlg& dlg, int id);
};

}  // namespace velmora::app
