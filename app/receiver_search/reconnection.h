// Getting a dropped receiver back: the reconnect worker that timer 173 starts (attempts for 20 s
// on the window's clock, one second apart), the restart of the projection that was running, the
// "Auto Reconnecting" notice, and the reconnect button and menu command.
//
// The worker only calls the SDK object and changes the window's atomic state; every step that
// touches the window is posted to the UI thread.
#pragma once

#include <functional>
#include <string>

#include "app/login/receiver_dialogs.h"
#include "app/main_window/owned_workers.h"

class JXSClient;

namespace velmora::app {

class ReceiverSearchHost;

inline constexpr int kReconnectSeconds = 20;
inline constexpr int kReconnectPauseMs = 1000;
inline constexpr const char* kReconnectNoticeTitle = "Auto Reconnecting";

// The worker's body, made on the UI thread: it copies the receiver's address, the user name and
// the login code now, so clearing them on the UI thread later changes nothing it uses.
std::function<void(platform::ThreadStop&)> MakeAutoReconnect(ReceiverSearchHost& host,
                                                             std::string user_name);

// On the reconnect worker: starts again the picture play that ran before the drop (a media play
// is not restarted: the media buttons show stopped). False when a restart failed.
bool RestartPreviousPlay(ReceiverSearchHost& host, JXSClient& client);
// UI thread: closes every window titled "Auto Reconnecting".
void CloseReconnectWindows();
// UI thread: the notice, modal until the reconnection closes it. A cancel stops the reconnect
// worker (and a reconnection not started yet) before anything else.
void ShowReconnectDialog(ReceiverSearchHost& host, ReceiverDialogs& dialogs);
// The reconnect button: disconnect, then the search-and-connect flow again.
void StartReconnect(ReceiverSearchHost& host);
// Menu 2032: the picture stopped and started again at the last play button's position.
void ResetConnection(ReceiverSearchHost& host);

}  // namespace velmora::app
