// Control ids of the common dialog's skin buttons, as the layout tables give them.
#pragma once

namespace velmora::dialogs {

namespace common_dlg_button {
inline constexpr int kServerExit = 10019;
inline constexpr int kServerOk = 10020;
inline constexpr int kServerCancel = 10021;
inline constexpr int kServerRefresh = 10223;
inline constexpr int kLoginCancel = 10091;
inline constexpr int kLoginExit = 10202;
inline constexpr int kLoginOk = 10203;
inline constexpr int kMessageCancel = 10212;  // mode 8: leaves the answer at 0
inline constexpr int kMessageExit = 10217;
inline constexpr int kMessageOk = 10218;
inline constexpr int kMessageCancel2 = 10245;
inline constexpr int kProfileExit = 10242;
inline constexpr int kProfileConnect = 10243;
inline constexpr int kProfileKey = 10247;
inline constexpr int kProfileKeyOk = 10248;  // modes 13 and 14
inline constexpr int kProfileCancel = 10253;
inline constexpr int kProfileSave = 10254;  // mode 7
inline constexpr int kApRefresh = 10258;
inline constexpr int kApExit = 10260;
inline constexpr int kApConnect = 10261;
inline constexpr int kApSkip = 10262;
inline constexpr int kApOk = 10266;
inline constexpr int kApCancel = 10267;
inline constexpr int kProfileAdd = 10269;
inline constexpr int kProfileSubtract = 10270;
inline constexpr int kProfileEdit = 10271;         // mode 13: edit the selected profile
inline constexpr int kProfileManagerOpen = 10272;  // mode 15: open the profile manager
inline constexpr int kProfileSkip = 10273;
inline constexpr int kReconnectCancel = 10275;
inline constexpr int kAudioExit = 10289;
inline constexpr int kAudioCancel = 10292;
inline constexpr int kAudioExit2 = 10295;
inline constexpr int kAudioCancel2 = 10298;
inline constexpr int kDetectVacOk = 10308;
}  // namespace common_dlg_button

}  // namespace velmora::dialogs
