/*
 * Holds the English texts in one constant array sorted by id and answers lookups by binary search.
 * LoadTranslatedString in i18n/translation.cpp feeds the text found here to gettext as the key, so
 * changing even one character of an entry cuts it off from its translation until the catalogues
 * change with it. Nothing is built at start-up and nothing is modified later, so both functions
 * can be called from several threads without a lock.
 */
#include "i18n/string_table.h"

#include <algorithm>
#include <iterator>

namespace velmora::i18n {
namespace {

// The pointer refers to a string literal, which lives as long as the program; this also lets the
// whole array be a compile-time constant. Long texts are written as adjacent literals that the
// compiler joins without adding anything, so the space between two words at a break has to stand
// inside the quotes.
struct Entry {
  int id;
  const char* text;
};

// Ascending by id.
constexpr Entry kStrings[] = {
    {51208, "Exit"},
    {65206, "Close"},
    {65207, "Menu"},
    {65208, "Minimize"},
    {65209, "Open"},
    {65210, "Pause"},
    {65212, "Presentation Mode"},
    {65213, "Video Mode"},
    {65214, "Play"},
    {65215, "Stop"},
    {65216, "Refresh"},
    {65217, "Play"},
    {65218, "Mute"},
    {65220, "Connecting"},
    {65222, "Login"},
    {65223, "Searching"},
    {65226, "Show Login Code"},
    {65227, "Web Admin"},
    {65228, "Search Server"},
    {65229, "Magnifier Option"},
    {65230, "4:3  (320 * 240 pixels)"},
    {65231, "16:9 (355 * 220 pixels)"},
    {65232, "Projection Quality"},
    {65233, "Best"},
    {65234, "Normal"},
    {65235, "Projection Source"},
    {65236, "Main Screen"},
    {65237, "Virtual Extended Screen"},
    {65238, "Connection Profile"},
    {65239, "Save current as.."},
    {65240, "Manage Profile"},
    {65241, "Auto WiFi Connect"},
    {65242, "Auto Power Manager"},
    {65243, "Hide UI"},
    {65244, "Advanced Screen Capture"},
    {65245, "Repeat"},
    {65246, "Copy Application to Desktop"},
    {65247, "Make TkR Token"},
    {65248, "About"},
    {65249, "Exit"},
    {65252, "SSID"},
    {65259, "Please enter the %s Key"},
    {65260, "%s Key:"},
    {65264, "IP Address"},
    {65265, "Device Name"},
    {65270, "Login Code"},
    {65272, "Incorrect or Missing LOGIN CODE - Please re-enter."},
    {65273,
     "Cannot establish connection with wireless projection device.\nPlease make your personal "
     "firewall to let this application pass through."},
    {65274,
     "The receiver shows %d x %d pixels.\nDo you want to change the resolution of this computer "
     "to match it?"},
    {65275, "System is busy now. Please retry later!"},
    {65278, "Profile"},
    {65291, "Info"},
    {65292, "Warning"},
    {65295, "Unsupported file format!"},
    {65298, "Project stop fail."},
    {65299, "Server disconnected."},
    {65300,
     "This projector is under the control of a Moderator who is controlling \n which of the "
     "LAN-connected computers display."},
    {65303,
     "Due to your firewall setting, the client application cannot establish connection for video "
     "streaming. Please check firewall settings to allow this application to be able to "
     "communicate with the server! (Inbound TCP 1041)"},
    {65304,
     "Failed to stream the selected file.\n\nPlease check the following possible problems:\n1. "
     "Poor wireless network performance\n2. Network is busy\n3. File format not support or this "
     "file might be damaged."},
    {65305, "Projecting!!\nAre you sure you want to close this application?"},
    {65306, "Please install the Magnifier component first and try again later!"},
    {65312, "Profile Name, Server IP and User Name can't be empty!"},
    {65314, "%s already existed, do you want to replace it?"},
    {65315,
     "Advanced Screen Capture also captures layered windows such as menus and tooltips. The "
     "screen may flicker slightly while it is on."},
    {65316, "The user interface is hidden. Show it again to use Advanced Screen Capture?"},
    {65317, "Advanced Screen Capture is on. Turn it off to hide the user interface?"},
    {65318, "The virtual extended screen component is not installed."},
    {65319, "The virtual extended screen is not supported on this version of the system."},
    {65320,
     "The system does not manage the wireless network adapter. Auto WiFi Connect has been turned "
     "off."},
    {65321, "Video"},
    {65330, "Internal error - no start function."},
    {65331, "Internal error - no stop function."},
    {65333, "Send Audio to Display"},
    {65334, "Yes"},
    {65335, "No"},
    {65336,
     "Selecting this item will route your computer audio to the %s display device. Normal "
     "projection quality is required for Display Audio and will be automatically selected. "
     "\n\nThe Virtual Audio Codec (VAC.exe) must be installed for this to work. You must restart "
     "this %s application to complete this change."},
    {65337, "You must restart this %s application to complete this change."},
    {65338, "Play 1"},
    {65339, "Play 2"},
    {65340, "Play 3"},
    {65341, "Play 4"},
    {65343, "Power"},
    {65346,
     "For audio projection, you should install Virtual Audio Cable driver (VAC.exe) first. "},
    {65348, "Reset Connection"},
    {65351, "Auto Change PC Resolution"},
    {65352, "Yes"},
    {65353, "No"},
    {65354, "Prompt"},
    {65355, "Auto Profile Connect"},
    {65356, "Yes"},
    {65357, "No"},
    {65419, "UI Size"},
    {65420, "Large"},
    {65421, "Number of Profiles to Display"},
    // The program's own messages, numbered on from 65500, clear of the ids above.
    {65500, "The setting could not be saved: %s"},
    {65501, "The profile could not be saved."},
    {65502,
     "The web page could not be opened. Please make sure that xdg-open (package xdg-utils) is "
     "installed."},
    {65503, "This receiver does not allow split-screen projection."},
    {65504, "The settings could not be read: %s"},
    {65505, "The profiles could not be read; profile.ini is left as it is: %s"},
};

}  // namespace

// Placeholders such as %s and %d come back unfilled, and the caller must supply arguments that
// match them in number and type: 65274 takes two integers, 65336 two strings. The result is the
// caller's own copy. Different ids may share a text, as 51208 and 65249 do with "Exit", and they
// then share one translation as well.
std::string StringTableText(int id) {
  // Finds the first entry whose id is not below the wanted one. This relies on the ascending order
  // of the array: an entry added out of place could be missed, or could hide others, with no error
  // to show for it.
  const auto found = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                      [](const Entry& e, int key) { return e.id < key; });
  // The search stops at the next higher id when the wanted one is absent: 65211 lands on 65212,
  // and 1 lands on 51208, so the ids must be compared. An id above the last, such as 65506, gives
  // the end position, which must be ruled out before found is read.
  if (found == std::end(kStrings) || found->id != id) {
    return {};
  }
  return found->text;
}

// Builds a fresh vector on each call. Nothing is sorted here: the order is that of the array,
// starting 51208, 65206, 65207, so it stays ascending only while the array does.
std::vector<int> StringTableIds() {
  std::vector<int> ids;
  for (const Entry& e : kStrings) {
    ids.push_back(e.id);
  }
  return ids;
}

}  // namespace velmora::i18n
