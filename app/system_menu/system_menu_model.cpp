/*
 * Turns a SystemMenuState into the list of items the popup shows, with no access to the window or
 * the settings. BuildSystemMenuModel walks kSystemMenuTable in order, and for each row its switch
 * sets the flags, swaps in a submenu or leaves the row out. The result depends only on the state
 * passed in, so a change shows when the model is built again. FindMenuItem looks up a command in
 * the finished model.
 */
#include "app/system_menu/system_menu_model.h"

namespace velmora::app {

// The order here is the order on screen. The row {0, 0} ends the loop in BuildSystemMenuModel, so
// new rows go before it, and the array size of 27 counts it.
const SystemMenuRow kSystemMenuTable[27] = {
    {2001, 65226}, {2027, 65333}, {2002, 65227}, {2032, 65348}, {2003, 65228}, {2046, 65419},
    {2024, -1},    {2004, 65229}, {2005, 65232}, {2006, 65235}, {2034, 65351}, {2038, 65355},
    {2007, 65238}, {2049, 65421}, {2024, -1},    {2025, 65241}, {2008, 65242}, {2009, 65243},
    {2010, 65244}, {2011, 65245}, {2024, -1},    {2012, 65247}, {2013, 65246}, {2024, -1},
    {2014, 65248}, {2015, 65249}, {0, 0},
};

namespace {

namespace mc = menu_cmd;

constexpr int kDisconnected = 200;
constexpr int kLargeMenuX = 577;
constexpr int kCompactMenuX = 264;
constexpr int kMenuY = 18;
constexpr int kAlwaysLayerCaptureCode = 18;

SystemMenuItem Entry(int command, int string_id, bool checked = false, bool ellipsis = false) {
  SystemMenuItem item;
  item.command = command;
  item.string_id = string_id;
  item.checked = checked;
  item.ellipsis = ellipsis;
  return item;
}

// Returns a new item with default flags. Where it replaces the row's item, greyed or checked must
// be set after the assignment, as the magnifier row does.
SystemMenuItem Popup(const SystemMenuRow& row, std::vector<SystemMenuItem> entries) {
  SystemMenuItem item = Entry(row.command, row.string_id);
  item.popup = true;
  item.entries = std::move(entries);
  return item;
}

std::vector<SystemMenuItem> ProfileCountEntries(int shown) {
  std::vector<SystemMenuItem> entries;
  for (int command = mc::kProfilesShownFirst; command <= mc::kProfilesShownLast; ++command) {
    // Counts go up in twos: the first command stands for 2, the second for 4, the third for 6. The
    // number itself is the text, hence the string id of -1. A size that matches no count leaves
    // the entries unchecked.
    const int count = 2 * (command - mc::kProfilesShownFirst + 1);
    SystemMenuItem item = Entry(command, -1, count == shown);
    item.text = std::to_string(count);
    entries.push_back(std::move(item));
  }
  return entries;
}

}  // namespace

SystemMenuModel BuildSystemMenuModel(const SystemMenuState& s) {
  const bool connected = s.sdk_state != kDisconnected;
  const bool code18 = s.os_version_code == kAlwaysLayerCaptureCode;
  SystemMenuModel model;
  // The large position needs both the large interface and a state from 0 to 3. Disconnected is
  // 200, so even a large interface then gets x = 264.
  const bool large_anchor = s.large_ui && s.sdk_state >= 0 && s.sdk_state <= 3;
  model.popup_point = {large_anchor ? kLargeMenuX : kCompactMenuX, kMenuY};
  model.forces_cap_layer = code18;
  // Under code 18 the capture item shows as checked even when the setting passed in is still off.
  const bool cap_layer = s.cap_layer || code18;

  for (const SystemMenuRow* row = kSystemMenuTable; row->command != 0; ++row) {
    SystemMenuItem item = Entry(row->command, row->string_id);
    switch (row->command) {
      case mc::kShowLoginCode:
        // Greyed when there is no code, no connection, or the code is merely the built-in one.
        item.greyed = s.login_code.empty() || !connected || s.login_code == s.built_in_login_code;
        break;
      case mc::kSendAudio:
        item = Popup(*row, {Entry(mc::kSendAudioYes, 65334, s.send_audio),
                            Entry(mc::kSendAudioNo, 65335, !s.send_audio)});
        break;
      case mc::kWebAdmin:
      case mc::kSearchServer:
        item.ellipsis = true;
        item.greyed = !connected;
        break;
      case mc::kResetConnection:
        item.greyed = !connected;
        break;
      case mc::kUiSize:
        item = Popup(*row, {Entry(mc::kUiSizeNormal, 65234, !s.large_ui),
                            Entry(mc::kUiSizeLarge, 65420, s.large_ui)});
        break;
      case mc::kSeparator:
        item.separator = true;
        break;
      case mc::kMagnifierOption:
        // Always greyed, so its submenu never opens.
        item = Popup(*row, {Entry(mc::kMagnifier43, 65230), Entry(mc::kMagnifier169, 65231)});
        item.greyed = true;
        break;
      case mc::kProjectionQuality: {
        // The continue belongs to the for loop and jumps past push_back, so without a connection
        // the row is missing rather than greyed.
        if (!connected)
          continue;
        SystemMenuItem best = Entry(mc::kQualityBest, 65233, s.quality_best);
        best.greyed = s.send_audio;
        item = Popup(*row, {Entry(mc::kQualityNormal, 65234, !s.quality_best), best});
        break;
      }
      case mc::kProjectionSource:
        if (!connected)
          continue;
        item = Popup(*row, {Entry(mc::kSourceMainScreen, 65236, !s.virtual_screen),
                            Entry(mc::kSourceVirtualScreen, 65237, s.virtual_screen)});
        break;
      case mc::kChangeDisplay:
        item = Popup(*row, {Entry(mc::kChangeDisplayYes, 65352, s.change_display == 0),
                            Entry(mc::kChangeDisplayNo, 65353, s.change_display == 1),
                            Entry(mc::kChangeDisplayPrompt, 65354, s.change_display == 2)});
        break;
      case mc::kAutoProfileConnect:
        item = Popup(*row, {Entry(mc::kAutoProfileConnectYes, 65356, s.auto_profile_connect),
                            Entry(mc::kAutoProfileConnectNo, 65357, !s.auto_profile_connect)});
        break;
      case mc::kConnectionProfile:
        item = Popup(*row, {Entry(mc::kSaveProfile, 65239, false, true),
                            Entry(mc::kManageProfiles, 65240, false, true)});
        break;
      case mc::kProfilesShown:
        item = Popup(*row, ProfileCountEntries(s.profile_list_size));
        break;
      case mc::kAutoWifi:
        item.checked = s.auto_wifi;
        break;
      case mc::kAutoPowerManager:
        item.checked = s.auto_power_manager;
        break;
      case mc::kHideUi:
        // Hiding the interface would require layer capture to be switched off, and code 18 forces
        // it on, so this item and the capture item are both greyed.
        item.greyed = code18;
        item.checked = s.layered_dialogs;
        break;
      case mc::kAdvancedScreenCapture:
        item.greyed = code18;
        item.checked = cap_layer;
        break;
      case mc::kRepeat:
        if (!s.media_supported)
          continue;
        item.greyed = !connected;
        item.checked = s.repeat;
        break;
      case mc::kMakeToken:
      case mc::kCopyToDesktop:
        item.ellipsis = true;
        item.greyed = !s.token_maker_installed;
        break;
      default:
        break;
    }
    model.items.push_back(std::move(item));
  }
  return model;
}

// Searches in menu order, each item before its own entries. Separators are passed over because
// they share one command id. The pointer leads into the model and holds only while the model lives
// unchanged; a row that was left out, such as the quality row without a connection, gives nullptr.
const SystemMenuItem* FindMenuItem(const SystemMenuModel& model, int command) {
  for (const SystemMenuItem& item : model.items) {
    if (!item.separator && item.command == command)
      return &item;
    for (const SystemMenuItem& entry : item.entries)
      if (entry.command == command)
        return &entry;
  }
  return nullptr;
}

}  // namespace velmora::app
