// What an opener gives a common dialog before it runs (CommonDlgSetup: the mode, the look shared by
// every mode, and the setup of the mode's page) and what it reads once the dialog has closed
// (CommonDlgOutcome). The dialog has no other way in or out.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "dialogs/common_dialog/server_list_entry.h"
#include "dialogs/profile_store/profile_record.h"
#include "platform/ui/types.h"
#include "platform/wifi/wlan_join.h"

namespace velmora::dialogs {

class CommonDlgDevice;

// How every dialog of a window looks: see-through or not, the program folder its pictures and
// catalogues come from, and the skin's font.
struct CommonDlgLook {
  bool layered = false;
  std::string program_folder;
  std::string font_name;
};

// Messages and questions (modes 8 to 12): the texts and the picture (1-5: stop, information,
// people, question, warning; 0 none).
struct MessageSetup {
  std::string title;
  std::string text;
  int icon = 0;
};

// The access-point list (mode 1): the Wi-Fi library its refresh lists with (null: a refresh finds
// nothing) and the access points it starts with.
struct AccessPointListSetup {
  velmora::platform::CWlanJoin* wlan = nullptr;
  std::vector<velmora::platform::SAPInfo> access_points;
};

// The key entry (mode 4): the network, its security (1 WEP, 2 WPA, 3 WPA2) and the text both key
// edits start with.
struct AccessPointKeySetup {
  std::string ap_name;
  int security = 0;
  std::string key;
};

// The login (mode 6): the address it starts with (network order).
struct LoginSetup {
  uint32_t server_ip = 0;
};

// The receiver list (mode 2): its entries and the row chosen so far.
struct ServerListSetup {
  std::vector<ServerListEntry> entries;
  int selected = 0;
};

// The profile dialogs (modes 7, 13, 14, 15).
struct ProfileSetup {
  // Automatic Wi-Fi on: a profile's access point and key may be edited.
  bool allow_ssid_edit = false;
  // The profile form: 0 from the current connection, 1 edits `current`, 2 adds one.
  int form_kind = 0;
  // The profile being edited, by its group and name ("" when none is).
  std::string edit_group;
  std::string edit_name;
  // The profiles the opening list showed.
  std::vector<ProfileRecord> shown_profiles;
  ProfileRecord current;
  // The key form's start text.
  std::string entered_key;
};

// The reconnect notice (mode 16): the window it lies over (the main window).
struct ReconnectNoticeSetup {
  velmora::platform::Hwnd over;
};

// The receiver's own page (mode 17): the receiver's dotted address.
struct ReceiverPageSetup {
  std::string address;
};

// The setup of the mode's page; a mode whose page takes none (About, the notices) leaves it empty,
// and a page given another family's setup starts as if given none.
using CommonDlgPageSetup = std::variant<std::monostate, MessageSetup, AccessPointListSetup,
                                        AccessPointKeySetup, LoginSetup, ServerListSetup,
                                        ProfileSetup, ReconnectNoticeSetup, ReceiverPageSetup>;

struct CommonDlgSetup {
  int mode = 0;  // common_dlg_mode
  CommonDlgLook look;
  // The receiver the dialog describes (may be null).
  CommonDlgDevice* device = nullptr;
  // The folder of jxs.ini and profile.ini; "" to choose it from Install_Path, the start folder and
  // the local application data.
  std::string data_folder;
  // The window disabled while this dialog runs (the opening dialog of a nested one).
  velmora::platform::Hwnd modal_owner;
  CommonDlgPageSetup page;
};

// How a dialog ended and what its page collected. Each opener reads the fields of its mode.
struct CommonDlgOutcome {
  // IDOK or IDCANCEL; -1 while the dialog is open or when it could not be made.
  int result = -1;
  // 1 confirmed, 2 cancelled, 0 none. Enter in a question closes it with IDCANCEL but answers 1,
  // so each opener reads the one its question is decided by.
  int answer = 0;
  // The chosen row of a list; -1 when the list was confirmed without one.
  int selected = 0;
  // Mode 1: the chosen access point (an empty ssid when none is).
  velmora::platform::SAPInfo access_point;
  // Mode 4: the key the user typed (twice).
  std::string key;
  // Mode 6: the address (network order), user name, login code and extra field as typed.
  uint32_t server_ip = 0;
  std::string user_name;
  std::string login_code;
  std::string login_extra;
  // Mode 2: the entries the list held when it closed (a refresh may have replaced them).
  std::vector<ServerListEntry> servers;
  // The profile dialogs: the current profile and the key typed in the key form.
  ProfileRecord profile;
  std::string entered_key;
};

}  // namespace velmora::dialogs
