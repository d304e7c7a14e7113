// The kinds of common dialog (CommonDlgMode) and what each mode fixes before any element exists:
// its title and its window size.
#pragma once

#include <optional>
#include <string>

#include "platform/gfx/geometry.h"

namespace velmora::dialogs {

namespace common_dlg_mode {
inline constexpr int kAccessPoints = 1;
inline constexpr int kServerList = 2;
inline constexpr int kNetworkSecurity = 4;
inline constexpr int kAbout = 5;
inline constexpr int kLogin = 6;
inline constexpr int kProfileForm = 7;
inline constexpr int kReplaceQuestion = 8;
inline constexpr int kYesNo = 9;
inline constexpr int kError = 10;
inline constexpr int kNotice = 12;
inline constexpr int kProfileManager = 13;
inline constexpr int kProfileKey = 14;
inline constexpr int kProfileConnect = 15;
inline constexpr int kReconnecting = 16;
inline constexpr int kReceiverPage = 17;
inline constexpr int kAudioOn = 18;
inline constexpr int kAudioOff = 19;
inline constexpr int kDetectVac = 22;
inline constexpr int kInfo = 24;
}  // namespace common_dlg_mode

// The size of the dialog template, kept by modes 13 and 15 when the layout size is not one of 2,
// 4, ..., 20, and given to modes without an entry of their own.
inline constexpr velmora::platform::Size kCommonDlgTemplateSize{368, 266};

// The English title of a mode ("" for modes without one); mode 6 takes string-table text 65222.
std::string CommonDlgModeTitleText(int mode);
// True for mode 6, whose title is a string-table text rather than a catalogue key.
bool CommonDlgTitleFromStringTable(int mode);

// The window size of a mode; nullopt for modes 13 and 15 when the layout size is not one of 2,
// 4, ..., 20 (the window keeps its template size and position then).
std::optional<velmora::platform::Size> CommonDlgWindowSize(int mode, int layout_size,
                                                           int os_version_code);

// Message boxes (modes 8 to 12) get no taskbar entry.
bool IsCommonDlgMessageMode(int mode);

}  // namespace velmora::dialogs
