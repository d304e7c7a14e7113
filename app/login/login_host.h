// What the login flows need of the main window they log in for (implemented by the window).
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/main_window/common_dialogs.h"
#include "platform/core/clock.h"
#include "platform/ui/types.h"

namespace velmora::app {

class CQZJXSClientEx;
struct JxsSettings;

class LoginHost : public CommonDialogHost {
 public:
  // ---- What the flows read ----
  virtual platform::Hwnd MainWindow() = 0;
  // The window's SDK object; the flows run only while there is one.
  virtual CQZJXSClientEx* Client() = 0;
  virtual JxsSettings& SettingValues() = 0;
  virtual platform::Clock& Clock() = 0;
  // Waits `length` on Clock() while the window keeps running (its messages, timers and
  // painting); false when the program's end came meanwhile (a quit, the exit's steps, the
  // window gone): the step that paused goes no further.
  virtual bool PauseStep(platform::Clock::Duration length) = 0;
  // The exit is under way: no dialog opens any more.
  virtual bool IsExitConfirming() const = 0;
  // The receiver was chosen in the server list.
  virtual bool IsFromServerList() const = 0;
  virtual void SetFromServerList(bool from_list) = 0;
  // The profile the picker handed over; null when none.
  virtual const dialogs::ProfileRecord* CurrentProfile() const = 0;
  // Whether the next Wi-Fi switch takes the current profile's network.
  virtual void SetUseProfile(bool use) = 0;

  // ---- What a login records ----
  // The SDK object's events go to the window.
  virtual void TakeClientEvents() = 0;
  // Address (network order) and user name of the login, and its code.
  virtual void RecordLogin(uint32_t server_ip, const std::string& user_name) = 0;
  virtual void RecordLoginCode(const std::string& code) = 0;
  // The network a lost connection joins again.
  virtual void RememberReceiverNetwork(const std::string& ssid) = 0;
  // The state mask, stored without a refresh (the flows refresh when they are done).
  virtual void SetUIStateMask(uint32_t mask) = 0;
  // A projector command through the receiver's serial line.
  virtual void SendUartCommand(int command, const uint8_t* data, int length) = 0;
  // The receiver's Advanced Screen Capture setting applied again.
  virtual void ReapplyCaptureLayer() = 0;

  // ---- The window's looks and projection ----
  virtual void ShowLoginLook() = 0;
  virtual void ShowLoginFailureLook() = 0;
  // The connected look on the presentation panel; `set_panel_mode` records the panel first.
  virtual void ShowConnectedPanel(bool set_panel_mode) = 0;
  virtual void SetClientDisplay() = 0;
  virtual void ApplyLargeLayout() = 0;
  virtual bool StartProjection(int position) = 0;
  virtual void RefreshUI() = 0;
  // The system menu's quality command (best or normal) and its virtual-screen command.
  virtual void ApplyQuality(bool best) = 0;
  virtual void SwitchToVirtualScreen() = 0;
};

}  // namespace velmora::app
