// The login, receiver search and reconnection the main window starts. They are built in
// app/login and app/receiver_search on top of the window (they read and change its state), so
// the window reaches them through this interface, set by the composition root
// (ReceiverConnectionFlows).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "JXSClientSDK/JXPClient/DeviceRecord.h"

namespace velmora::platform {
class ThreadStop;
}

namespace velmora::app {

class ReceiverSearchHost;

class ReceiverConnection {
 public:
  virtual ~ReceiverConnection() = default;

  // Connects to the receiver of the current profile (or its fallbacks); true when logged in.
  virtual bool ConnectWithProfile(ReceiverSearchHost& host) = 0;
  // Logs in to `address` through the login dialog; true when logged in.
  virtual bool LoginWithDialog(ReceiverSearchHost& host, const std::string& address) = 0;
  // After the start-up search's discovery found `found` (none: it made no search, as one was
  // running already): the end of that search, the server list and the login to the receiver
  // picked in it.
  virtual void ConnectFromServerList(ReceiverSearchHost& host,
                                     std::optional<std::vector<DeviceRecord>> found) = 0;
  // Called on the UI thread when timer 173 fires: the body of the reconnect worker, which then
  // runs on a worker the window owns. What the body needs from the window is copied here, on the
  // UI thread; empty starts no worker.
  virtual std::function<void(platform::ThreadStop&)> MakeAutoReconnect(
      ReceiverSearchHost& host) = 0;
  // The "Auto Reconnecting" notice, modal on the UI thread until the reconnection closes it or
  // the user cancels it (which stops the reconnect worker first).
  virtual void ShowReconnectDialog(ReceiverSearchHost& host) = 0;
  // The reconnect button and menu command 2032.
  virtual void StartReconnect(ReceiverSearchHost& host) = 0;
  virtual void ResetConnection(ReceiverSearchHost& host) = 0;
  // Menu command 2001 and the login-code button: the code of the receiver in use, large, for
  // ten seconds; and its end.
  virtual void ShowLoginCode(ReceiverSearchHost& host) = 0;
  virtual void HideLoginCodeOsd(ReceiverSearchHost& host) = 0;
  virtual void ShowLoginFailure(ReceiverSearchHost& host) = 0;
  // After a dialog login: the quality setting and, when the receiver is free, the virtual
  // screen step.
  virtual void ApplyLoginQuality(ReceiverSearchHost& host) = 0;
  virtual void VirtualScreenStep(ReceiverSearchHost& host) = 0;
};

}  // namespace velmora::app
