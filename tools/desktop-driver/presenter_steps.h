// The presenter's first steps with the main program, as a person at the desk takes them: the
// common dialogs on the way (by window title and the layout table of their mode) and the login
// through the start-up search's server list and the login dialog.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "tools/desktop-driver/skin_places.h"
#include "tools/desktop-driver/x_desktop_driver.h"

namespace velmora::desktop_driver {

inline constexpr const char* kMainWindowTitle = "Velmora3";
inline constexpr const char* kServerListTitle = "Available Server List";
inline constexpr int kServerListMode = 2;
inline constexpr int kServerListOk = 10020;
inline constexpr const char* kLoginTitle = "Login";
inline constexpr int kLoginMode = 6;
inline constexpr int kLoginCodeEdit = 1004;
inline constexpr int kLoginOk = 10203;
// The Wi-Fi step before the start-up search: a warning where no Wi-Fi service manages the card,
// the access-point list where one does.
inline constexpr const char* kWifiWarningTitle = "Warrning";
inline constexpr int kWifiWarningMode = 12;
inline constexpr int kWifiWarningOk = 10218;
inline constexpr const char* kAccessPointsTitle = "Connect to a Access Point";
inline constexpr int kAccessPointsMode = 1;
inline constexpr int kAccessPointsSkip = 10262;
// The main window's full-screen projection button.
inline constexpr int kFullScreenButton = 10034;

// Clicks the element of the common dialog titled `title` at its place in the mode's table; an
// empty text, or what is missing.
std::string ClickInDialog(XDesktopDriver& desk, const std::string& title, int mode, int ctrl_id,
                          std::chrono::milliseconds wait = std::chrono::seconds(10));
// Clicks the element of the main window.
std::string ClickInMainWindow(XDesktopDriver& desk, int ctrl_id);

// Clicks row `index` of an open menu: the system menu at depth 0, the submenu opened from it at
// depth 1. `rows` are the menu's rows as the program builds them; a menu whose height tells other
// rows is not clicked. An empty text, or what is wrong.
std::string ClickMenuRow(XDesktopDriver& desk, size_t depth, const MenuRows& rows, size_t index,
                         std::chrono::milliseconds wait = std::chrono::seconds(10));

// The server list of the start-up search, once the Wi-Fi step before it is passed: its warning
// confirmed, or its access-point list skipped (the receivers of these runs are on the loopback
// network).
std::optional<TopLevel> ServerListAfterWifiStep(XDesktopDriver& desk,
                                                std::chrono::milliseconds timeout);

// Passes the Wi-Fi step, picks the server list's chosen row (OK), types the code into the login
// dialog and confirms it; an empty text once the login dialog has gone, or the step that went
// wrong.
std::string LogInThroughDialogs(XDesktopDriver& desk, const std::string& code,
                                std::chrono::milliseconds wait = std::chrono::seconds(30));

}  // namespace velmora::desktop_driver
