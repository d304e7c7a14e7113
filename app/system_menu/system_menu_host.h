// The system menu and the main window it belongs to: what the menu needs of the window
// (SystemMenuHost, implemented by the window) and what the window asks of the menu
// (SystemMenuHandler, implemented by SystemMenuCommands and set by the composition root).
// Everything runs on the window's thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/main_window/common_dialogs.h"
#include "platform/core/clock.h"
#include "platform/ui/types.h"

class Logger;

namespace velmora::desktop {
class VirtualDisplay;
}  // namespace velmora::desktop

namespace velmora::app {

class CQZJXSClientEx;
struct JxsSettings;

class SystemMenuHost : public CommonDialogHost {
 public:
  // ---- What the menu reads ----
  // The window the popup and its message boxes belong to.
  virtual platform::Hwnd MainWindow() = 0;
  // The receiver's SDK object; null while there is none.
  virtual CQZJXSClientEx* Client() = 0;
  // The jxs.ini values the menu shows and changes; a change is written with WriteJxsIniValue.
  virtual JxsSettings& SettingValues() = 0;
  // A failed write is logged, and told to the user once a run.
  virtual void WriteJxsIniValue(const std::string& key, const std::string& value) = 0;
  // The path of jxs.ini, handed to the profile dialogs as their data folder.
  virtual std::string SettingsPath() = 0;
  // The program's own folder (the token maker and the user guide are beside it).
  virtual std::string ProgramFolder() const = 0;
  virtual int OsVersionCode() const = 0;
  virtual Logger& ClientLog() = 0;
  virtual platform::Clock& Clock() = 0;
  // Waits `length` on Clock() while the window keeps running (its messages, timers and
  // painting); false when the program's end came meanwhile (a quit, the exit's steps, the
  // window gone): the step that paused goes no further.
  virtual bool PauseStep(platform::Clock::Duration length) = 0;
  virtual bool IsLargeUI() const = 0;
  virtual bool IsSendAudioOn() const = 0;
  virtual bool IsMediaRepeatOn() const = 0;
  // The window's own login code may be shown (it logs in to a receiver showing one).
  virtual bool ShowsOwnLoginCode() const = 0;
  // Address (network order) and code of the last login.
  virtual uint32_t ServerIp() const = 0;
  virtual std::string LoginCode() const = 0;
  // Position of the running image play as last started (0 full screen, 1 to 4 split), and of
  // the last play button used.
  virtual int ImagePlayPosition() const = 0;
  virtual int SelectedPlayPosition() const = 0;

  // ---- Projection quality and source ----
  // A projection start or a quality change runs: the menu does not open meanwhile.
  virtual bool IsStartingProjection() const = 0;
  virtual void MarkStartingProjection(bool starting) = 0;
  // The image play could not be started again: the stopped look.
  virtual void ShowImagePlayStopped() = 0;
  virtual bool StartProjection(int position) = 0;
  virtual bool StopProjection() = 0;
  virtual void ApplyLargeLayout() = 0;
  // The window's own display changes while the source switches are not a display change.
  virtual void IgnoreDisplayChanges(bool ignore) = 0;
  // Null without the virtual display's driver.
  virtual desktop::VirtualDisplay* VirtualDisplay() = 0;
  // The capture library's switches.
  virtual void SetCaptureAccel(int level) = 0;
  virtual void SetCaptureDirectDraw(bool on) = 0;
  virtual void EnableLayerCapture() = 0;
  virtual void DisableLayerCapture() = 0;
  virtual void SetLayeredOpaque() = 0;
  virtual void ClearLayered() = 0;

  // ---- Sound ----
  // Looks for the virtual audio cable (the "Detect VAC" notice when missing); true when found.
  virtual bool FindVirtualAudio() = 0;
  // The send-audio switch, in the window, the settings and jxs.ini.
  virtual void SetSendAudio(bool on) = 0;
  virtual void SetVolume() = 0;
  virtual void MuteLocalVolumed(bool mute) = 0;
  // The repeat of the media play, in the SDK and on the media buttons.
  virtual void ToggleMediaRepeat() = 0;

  // ---- The receiver and the program ----
  virtual void ShowLoginCode() = 0;
  virtual void ResetConnection() = 0;
  // Back to the compact disconnected look, logged out, and the start-up search again.
  virtual void DisconnectAndSearchAgain() = 0;
  virtual void UsePresentationPowerScheme(bool on) = 0;
  // Records the network in use and deletes the fixed profile for it (nothing without Wi-Fi).
  virtual void DeleteFixedWifiProfile(const std::string& profile_name) = 0;
  // The exit command, and whether its question is left out (a send-audio change ends the run).
  virtual void OnExit() = 0;
  virtual bool IsExitConfirmSkipped() const = 0;
  virtual void SkipExitConfirm() = 0;
  // The interface-size and profile-count commands; false for any other id.
  virtual bool OnLayoutSizeCommand(int id) = 0;
};

class SystemMenuHandler {
 public:
  virtual ~SystemMenuHandler() = default;
  // Shows the menu and returns when it closes; the chosen command arrives as a WM_COMMAND.
  virtual void BuildSystemMenu(SystemMenuHost& host) = 0;
  // WM_COMMAND 2001-2042 and 2047-2059.
  virtual void OnMenuCommand(SystemMenuHost& host, int id) = 0;
};

}  // namespace velmora::app
