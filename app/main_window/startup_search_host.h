// What the start-up search needs of the main window besides the receiver search and the login
// (implemented by the window). UI thread unless a comment names another.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window/common_dialogs.h"
#include "app/receiver_search/receiver_search_host.h"

namespace velmora::app {

class StartupSearchHost : public ReceiverSearchHost {
 public:
  // ---- When a step may run ----
  // False while the UI thread is inside something a step must not run in: the window's set-up,
  // a pause of another step, a command file's action, an SDK wait, the exit's question.
  virtual bool CanRunStartupStep() = 0;

  // ---- The window's looks ----
  virtual void SetStatusImages(int status_look) = 0;
  virtual void ApplyPanelMode(int panel_mode) = 0;
  virtual void RedrawIfIdle() = 0;

  // ---- Profiles ----
  // The picker (mode 15) with the window's look, data folder, Wi-Fi setting and receiver.
  virtual std::unique_ptr<ProfilePicker> PrepareProfilePicker() = 0;
  // The picked profile becomes the current one, used by the next Wi-Fi switch and connect.
  virtual void UseProfile(const dialogs::ProfileRecord& profile) = 0;
  virtual bool UsesProfile() const = 0;

  // ---- The Wi-Fi switch ----
  // Starts the switch on its worker and returns at once: true when the worker runs and will call
  // `finished` as its last act (on its own thread: it only posts). False when there is nothing
  // to wait for. Either way FinishWifiSwitch then gives the switch's ApConnectResult.
  virtual bool StartWifiSwitch(std::function<void()> finished) = 0;
  virtual int FinishWifiSwitch() = 0;
  // A switch's worker still runs (the Wi-Fi library is its alone).
  virtual bool IsWifiSwitchRunning() = 0;
  // Asks the Wi-Fi library whether a Wi-Fi service manages the card and Windows lets it.
  virtual bool IsWifiServiceOn() = 0;
  // "Windows does not manage the Wi-Fi card", then Auto WiFi off.
  virtual void ShowNoWifiServiceMessage() = 0;

  // ---- The connection flows the window's ReceiverConnection carries out ----
  virtual bool ConnectWithCurrentProfile() = 0;
  virtual bool LoginWithDialogAt(const std::string& address) = 0;
  // The end of the search whose discovery found `found` (none: this sequence made no search, as
  // one was running already), then the server list and the login.
  virtual void ConnectFromServerList(std::optional<std::vector<DeviceRecord>> found) = 0;
  virtual void ApplyLoginQuality() = 0;
  virtual void RunVirtualScreenStep() = 0;
  virtual void ShowLoginFailure() = 0;
};

}  // namespace velmora::app
