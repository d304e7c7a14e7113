// Logging in to the receiver held by the main window's SDK object: through the login dialog or,
// for a receiver that needs no code, without it; the three connection flows that end in a login
// (typed address, server list, stored profile) and the full-screen start that follows.
//
// UI thread only. The SDK requests made here pump the window's messages while they wait.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "JXSClientSDK/JXPClient/DeviceRecord.h"
#include "app/login/login_host.h"
#include "app/login/receiver_dialogs.h"

namespace velmora::app {

// What the login flows use besides the window.
struct LoginEnvironment {
  ReceiverDialogs* dialogs = nullptr;
  // The PC's user name for a receiver that needs no code; required.
  std::function<std::string()> login_name;
  // The capture library's SetDXEMode.
  std::function<void(int mode)> set_dxe_mode;
};

// The login dialog loop, or the login without a code; `address` (dotted text, may be null) is
// the address the dialog opens with.
bool LoginWithDialog(LoginHost& host, const LoginEnvironment& env, const char* address);
// Copies a receiver's data into the window's SDK object.
void ApplyDeviceRecord(LoginHost& host, const DeviceRecord& record);
// The media and split flags of the window's SDK object from the receiver's feature text.
void ParseDeviceFeatures(LoginHost& host, std::string_view feature_text);

// The connection flows; true when connected.
bool ConnectByDialog(LoginHost& host, const LoginEnvironment& env);
bool ConnectWithProfile(LoginHost& host, const LoginEnvironment& env);

// The quality menu command the setting names (best or normal), and the virtual-screen step
// (when the setting is on: 2000 ms, then the menu's virtual-screen command).
void ApplyLoginQuality(LoginHost& host);
void VirtualScreenStep(LoginHost& host);
// The message for an SDK error code, through the window's error message.
void ShowSdkErrorOn(LoginHost& host, int code);
// "Cannot establish connection ..." under "Warning".
void ShowCannotConnect(LoginHost& host);

}  // namespace velmora::app
