// The system menu as data: its compiled-in table of rows and the pure builder that turns the
// window's state into the items shown (checks, greyed items, which submenus are there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"

namespace velmora::app {

// Command ids of the menu's rows and entries.
namespace menu_cmd {
inline constexpr int kShowLoginCode = 2001;
inline constexpr int kWebAdmin = 2002;
inline constexpr int kSearchServer = 2003;
inline constexpr int kMagnifierOption = 2004;
inline constexpr int kProjectionQuality = 2005;
inline constexpr int kProjectionSource = 2006;
inline constexpr int kConnectionProfile = 2007;
inline constexpr int kAutoPowerManager = 2008;
inline constexpr int kHideUi = 2009;
inline constexpr int kAdvancedScreenCapture = 2010;
inline constexpr int kRepeat = 2011;
inline constexpr int kMakeToken = 2012;
inline constexpr int kCopyToDesktop = 2013;
inline constexpr int kAbout = 2014;
inline constexpr int kExit = 2015;
inline constexpr int kMagnifier43 = 2016;
inline constexpr int kMagnifier169 = 2017;
inline constexpr int kQualityNormal = 2018;
inline constexpr int kQualityBest = 2019;
inline constexpr int kSourceMainScreen = 2020;
inline constexpr int kSourceVirtualScreen = 2021;
inline constexpr int kSaveProfile = 2022;
inline constexpr int kManageProfiles = 2023;
inline constexpr int kSeparator = 2024;
inline constexpr int kAutoWifi = 2025;
inline constexpr int kDeviceInfo = 2026;
inline constexpr int kSendAudio = 2027;
inline constexpr int kSendAudioYes = 2028;
inline constexpr int kSendAudioNo = 2029;
inline constexpr int kResetConnection = 2032;
inline constexpr int kSysInfo = 2033;
inline constexpr int kChangeDisplay = 2034;
inline constexpr int kChangeDisplayYes = 2035;
inline constexpr int kChangeDisplayNo = 2036;
inline constexpr int kChangeDisplayPrompt = 2037;
inline constexpr int kAutoProfileConnect = 2038;
inline constexpr int kAutoProfileConnectYes = 2039;
inline constexpr int kAutoProfileConnectNo = 2040;
inline constexpr int kHelp = 2041;
inline constexpr int kDeleteFixedProfile = 2042;
inline constexpr int kUiSize = 2046;
inline constexpr int kUiSizeNormal = 2047;
inline constexpr int kUiSizeLarge = 2048;
inline constexpr int kProfilesShown = 2049;
inline constexpr int kProfilesShownFirst = 2050;  // "2"; 2059 is "20"
inline constexpr int kProfilesShownLast = 2059;
}  // namespace menu_cmd

// One row of the compiled-in table: a command id and the string id of its text (-1 for a
// separator). The table ends with a row of command id 0.
struct SystemMenuRow {
  int32_t command;
  int32_t string_id;
};
extern const SystemMenuRow kSystemMenuTable[27];

// What the menu's state follows, read from the window when the menu opens.
struct SystemMenuState {
  int sdk_state = 200;  // JXSClient::GetState; 200: not connected
  std::string login_code;
  std::string built_in_login_code;
  bool media_supported = false;
  bool send_audio = false;
  bool large_ui = false;
  bool quality_best = false;
  bool virtual_screen = false;
  int change_display = 2;
  bool auto_profile_connect = false;
  int profile_list_size = 0;
  bool auto_wifi = false;
  bool auto_power_manager = false;
  bool layered_dialogs = false;
  bool cap_layer = false;
  bool repeat = false;
  int os_version_code = 0;
  // The token maker the two token items start is in the program folder.
  bool token_maker_installed = false;
};

// An item as shown: a command, a separator or a popup with its entries. Its text is the string
// `string_id` translated, or `text` as it stands when string_id is -1, with "..." after it when
// `ellipsis` is set.
struct SystemMenuItem {
  int command = 0;
  int string_id = -1;
  std::string text;
  bool ellipsis = false;
  bool separator = false;
  bool checked = false;
  bool greyed = false;  // disabled and greyed
  bool popup = false;
  std::vector<SystemMenuItem> entries;
};

struct SystemMenuModel {
  std::vector<SystemMenuItem> items;
  // Where the popup opens, in the main window's client coordinates.
  platform::Point popup_point;
  // Version code 18 always captures with the layer switch: the window's flag is set to 1 when the
  // menu opens.
  bool forces_cap_layer = false;
};

SystemMenuModel BuildSystemMenuModel(const SystemMenuState& state);

// The item of `command` at any depth, or nullptr.
const SystemMenuItem* FindMenuItem(const SystemMenuModel& model, int command);

}  // namespace velmora::app
