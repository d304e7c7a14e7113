#include "app/system_menu/system_menu_commands.h"

#include <errno.h>

#include "app/main_window/CQZinMainDlg.h"
#include "app/settings/main_settings.h"
#include "app/system_menu/menu_dialogs.h"
#include "app/system_menu/outside_launcher.h"
#include "app/system_menu/system_menu_popup.h"
#include "desktop/presentation_power_scheme.h"
#include "desktop/virtual_display.h"
#include "i18n/translation.h"
#include "platform/gfx/region.h"
#include "platform/ui/dialog_service.h"
#include "platform/ui/user.h"

namespace velmora::app {
namespace {

namespace vp = platform;
namespace mc = menu_cmd;
namespace mode = menu_dialog_mode;

constexpr const char* kPowerSchemeName = "Velmora3";
constexpr const char* kFixedProfileName = "norbeqxt";
constexpr int kJpegQuality = 85;
constexpr int kLzoEnlargeFactor = 10;
constexpr int kQualityBestSettleMs = 200;
constexpr int kIconInformation = 2;
constexpr int kIconQuestion = 4;
constexpr int kWarningTitle = 65292;   // "Warning"
constexpr int kNoBrowserText = 65502;  // the page could not be opened: xdg-open
constexpr int kVirtualModeWidth = 1280;
constexpr int kVirtualModeHeight = 960;
constexpr uint32_t kDisconnectedMask = ui_state::kImageStopped | ui_state::kMediaStopped;

const char* TrueFalse(bool on) {
  return on ? "true" : "false";
}

bool IsVistaToEight(int code) {
  return code >= 16 && code <= 18;
}

bool HasVirtualDisplay(int code) {
  return code >= 12 && code <= 18;
}

int SdkState(const CQZinMainDlg& dlg) {
  return dlg.m_pClient ? dlg.m_pClient->GetState() : SDK_STATE_DISCONNECTED;
}

std::string Text(int id) {
  return i18n::LoadTranslatedString(id);
}

CommonDialogLook Look(CQZinMainDlg& dlg) {
  return {dlg.settings().values().m_bLayeredDialogs, dlg.m_strAppFolder, dlg.m_strFontName};
}

// Questions are decided either by the answer (Enter confirms) or by the modal result (Enter
// leaves with Cancel); each command reads the one it is decided by.
DialogOutcome Ask(CQZinMainDlg& dlg, int dialog_mode, int icon, int title, int text) {
  return dlg.services().dialogs->ShowMessage(dialog_mode, icon, Text(title), Text(text), Look(dlg));
}

// A failed write is the window's to report.
void Write(CQZinMainDlg& dlg, const char* key, const std::string& value) {
  dlg.WriteJxsIniValue(key, value);
}

}  // namespace

SystemMenuCommands::SystemMenuCommands(SystemMenuServices services)
    : services_(std::move(services)) {
  if (!services_.track)
    services_.track = [](CQZinMainDlg& dlg, const SystemMenuModel& model) {
      TrackSystemMenu(dlg.hwnd(), model);
    };
}

SystemMenuState SystemMenuCommands::ReadState(CQZinMainDlg& dlg) {
  const JxsSettings& v = dlg.settings().values();
  SystemMenuState s;
  s.sdk_state = SdkState(dlg);
  if (dlg.m_pClient) {
    s.login_code = dlg.m_pClient->m_strLoginCode;
    s.media_supported = dlg.m_pClient->m_bMediaSupported != 0;
  }
  s.built_in_login_code = v.built_in_login_code;
  s.send_audio = dlg.m_bSendAudio.load() != 0;
  s.large_ui = dlg.m_bLargeUI != 0;
  s.quality_best = v.m_bQualityBest;
  s.virtual_screen = v.m_bVirtualScreen;
  s.change_display = v.m_nChangeDisplay;
  s.auto_profile_connect = v.m_bAutoProfileConnect;
  s.profile_list_size = v.m_nProfileListSize;
  s.auto_wifi = v.m_bAutoWifi;
  s.auto_power_manager = v.m_bAutoPowerManager;
  s.layered_dialogs = v.m_bLayeredDialogs;
  s.cap_layer = v.m_bCapLayer;
  s.repeat = dlg.m_bRepeat != 0;
  s.os_version_code = dlg.m_nOSCode;
  s.token_maker_installed = IsProgramInstalled(dlg.m_strAppFolder, kTokenMakerProgram);
  return s;
}

void SystemMenuCommands::BuildSystemMenu(CQZinMainDlg& dlg) {
  // A projection start or a quality change is running.
  if (dlg.m_bStartingProjection == 1)
    return;
  const SystemMenuModel model = BuildSystemMenuModel(ReadState(dlg));
  if (model.forces_cap_layer)
    dlg.settings().values().m_bCapLayer = true;
  services_.track(dlg, model);
}

void SystemMenuCommands::OnMenuCommand(CQZinMainDlg& dlg, int id) {
  switch (id) {
    case mc::kShowLoginCode:
      return OnShowLoginCode(dlg);
    case mc::kWebAdmin:
      return OnWebAdmin(dlg);
    case mc::kSearchServer:
      return OnSearchServer(dlg);
    case mc::kAutoPowerManager:
      return OnAutoPowerManager(dlg);
    case mc::kHideUi:
      return OnHideUI(dlg);
    case mc::kAdvancedScreenCapture:
      return OnAdvancedScreenCapture(dlg);
    case mc::kRepeat:
      return OnRepeat(dlg);
    case mc::kMakeToken:
      return OnMakeToken(dlg);
    case mc::kCopyToDesktop:
      return OnCopyToDesktop(dlg);
    case mc::kAbout:
      return OnAbout(dlg, mode::kAbout);
    case mc::kSysInfo:
      return OnAbout(dlg, mode::kInfo);
    case mc::kExit:
      return dlg.OnExit();
    case mc::kQualityNormal:
      return OnQualityNormal(dlg);
    case mc::kQualityBest:
      return OnQualityBest(dlg);
    case mc::kSourceMainScreen:
      return OnSourceMainScreen(dlg);
    case mc::kSourceVirtualScreen:
      return OnSourceVirtualScreen(dlg);
    case mc::kSaveProfile:
      return OnProfileDialog(dlg, mode::kSaveProfile);
    case mc::kManageProfiles:
      return OnProfileDialog(dlg, mode::kManageProfiles);
    case mc::kAutoWifi:
      return OnAutoWifi(dlg);
    case mc::kDeviceInfo:
      return OnDeviceInfo(dlg);
    case mc::kSendAudioYes:
      return OnSendAudioDisplayYes(dlg);
    case mc::kSendAudioNo:
      return OnSendAudioDisplayNo(dlg);
    case mc::kResetConnection:
      return dlg.services().connection->ResetConnection(dlg);
    case mc::kChangeDisplayYes:
      return OnChangeDisplay(dlg, 0);
    case mc::kChangeDisplayNo:
      return OnChangeDisplay(dlg, 1);
    case mc::kChangeDisplayPrompt:
      return OnChangeDisplay(dlg, 2);
    case mc::kAutoProfileConnectYes:
      return OnAutoProfileConnect(dlg, true);
    case mc::kAutoProfileConnectNo:
      return OnAutoProfileConnect(dlg, false);
    case mc::kHelp:
      return OnHelp(dlg);
    case mc::kDeleteFixedProfile:
      return OnDeleteFixedProfile(dlg);
    default:
      // The interface-size and profile-count commands restart the program.
      dlg.OnLayoutSizeCommand(id);
      return;
  }
}

void SystemMenuCommands::OnShowLoginCode(CQZinMainDlg& dlg) {
  if (dlg.ShowsOwnLoginCode())
    dlg.services().connection->ShowLoginCode(dlg);
}

void SystemMenuCommands::OnWebAdmin(CQZinMainDlg& dlg) {
  if (!dlg.m_pClient || !services_.launcher)
    return;
  const int rc = services_.launcher->OpenWebAdmin(dlg.m_pClient->m_dwReceiverIp);
  // Without a receiver address there is no page; any other failure is the browser's opener.
  if (rc != 0 && rc != -EINVAL)
    dlg.ShowErrorMessage(Text(kWarningTitle), Text(kNoBrowserText));
}

void SystemMenuCommands::OnSearchServer(CQZinMainDlg& dlg) {
  const int state = SdkState(dlg);
  if (state >= SDK_STATE_IMAGE && state <= SDK_STATE_MEDIA_PAUSED &&
      Ask(dlg, mode::kQuestion, 0, 65291, 65305).answer != 1)
    return;
  dlg.RedrawIfIdle();
  const vp::Hwnd hwnd = dlg.hwnd();
  vp::SetWindowRgn(
      hwnd, vp::Region::RoundRect({0, 0, CQZinMainDlg::kCompactWidth, CQZinMainDlg::kCompactHeight},
                                  18, 18));
  const vp::Rect now = vp::GetWindowRect(hwnd);
  vp::MoveWindow(hwnd,
                 vp::Rect::FromXywh(now.left, now.top, CQZinMainDlg::kCompactWidth,
                                    CQZinMainDlg::kCompactHeight),
                 true);
  vp::InvalidateRect(hwnd, nullptr, true);
  dlg.m_dwUIState.store(kDisconnectedMask);
  dlg.RefreshUI();
  dlg.RedrawIfIdle();
  dlg.m_bFromServerList = 0;
  dlg.m_bVideoMode = 0;
  dlg.DisconnectReceiverSteps();
  vp::SetTimer(hwnd, IDT_APSEARCH, kApSearchMs);
}

void SystemMenuCommands::OnAutoWifi(CQZinMainDlg& dlg) {
  bool& on = dlg.settings().values().m_bAutoWifi;
  on = !on;
  Write(dlg, "AutoWifi", TrueFalse(on));
}

void SystemMenuCommands::OnChangeDisplay(CQZinMainDlg& dlg, int choice) {
  dlg.settings().values().m_nChangeDisplay = choice;
  Write(dlg, "ChangeDisplay", std::to_string(choice));
}

void SystemMenuCommands::OnAutoProfileConnect(CQZinMainDlg& dlg, bool on) {
  dlg.settings().values().m_bAutoProfileConnect = on;
  Write(dlg, "AutoProfileConnect", TrueFalse(on));
}

void SystemMenuCommands::OnAutoPowerManager(CQZinMainDlg& dlg) {
  bool& on = dlg.settings().values().m_bAutoPowerManager;
  on = !on;
  Write(dlg, "AutoPowerManager", TrueFalse(on));
  desktop::PresentationPowerScheme* scheme = dlg.m_pPowerScheme.get();
  if (!scheme)
    return;
  if (on) {
    scheme->ActivatePresentationPowerScheme(kPowerSchemeName);
  } else {
    scheme->RestoreSavedPowerScheme();
    scheme->RestorePowerScheme();
  }
}

void SystemMenuCommands::OnRepeat(CQZinMainDlg& dlg) {
  // The SDK's repeat and the mask's bit both follow the new value: playing and disconnecting
  // clear the bit while the SDK keeps its flag, so the bit alone cannot tell which way to go.
  dlg.m_bRepeat = dlg.m_bRepeat ? 0 : 1;
  const bool on = dlg.m_bRepeat != 0;
  if (dlg.m_pClient)
    dlg.m_pClient->SetVideoFileRepeat(on);
  if (on)
    dlg.m_dwUIState.fetch_or(ui_state::kMediaRepeat);
  else
    dlg.m_dwUIState.fetch_and(~ui_state::kMediaRepeat);
}

void SystemMenuCommands::OnHideUI(CQZinMainDlg& dlg) {
  JxsSettings& v = dlg.settings().values();
  if (v.m_bLayeredDialogs) {
    dlg.ClearLayered();
    v.m_bLayeredDialogs = false;
    Write(dlg, "UIVisible", "false");
    return;
  }
  if (v.m_bCapLayer) {
    if (Ask(dlg, mode::kQuestion, kIconQuestion, 65292, 65317).modal_result != vp::IDOK)
      return;
    dlg.DisableLayerCapture();
    v.m_bCapLayer = false;
    Write(dlg, "CapLayer", "false");
  }
  dlg.SetLayeredOpaque();
  v.m_bLayeredDialogs = true;
  Write(dlg, "UIVisible", "true");
}

void SystemMenuCommands::OnAdvancedScreenCapture(CQZinMainDlg& dlg) {
  JxsSettings& v = dlg.settings().values();
  if (v.m_bCapLayer) {
    dlg.DisableLayerCapture();
    v.m_bCapLayer = false;
    Write(dlg, "CapLayer", "false");
    return;
  }
  if (Ask(dlg, mode::kExplanation, kIconInformation, 65291, 65315).modal_result == vp::IDCANCEL)
    return;
  if (v.m_bLayeredDialogs) {
    if (Ask(dlg, mode::kQuestion, kIconQuestion, 65292, 65316).modal_result != vp::IDOK)
      return;
    dlg.ClearLayered();
    v.m_bLayeredDialogs = false;
    Write(dlg, "UIVisible", "false");
  }
  dlg.EnableLayerCapture();
  v.m_bCapLayer = true;
  Write(dlg, "CapLayer", "true");
}

void SystemMenuCommands::OnMakeToken(CQZinMainDlg& dlg) {
  QZ_LOG(&dlg.client_log(), LOG_DEBUG, "%s", "OnMakeToken");
  // The menu greys this item while the token maker is missing.
  if (services_.launcher)
    services_.launcher->RunProgram(dlg.m_strAppFolder, kTokenMakerProgram,
                                   {services_.program_name});
}

void SystemMenuCommands::OnCopyToDesktop(CQZinMainDlg& dlg) {
  if (services_.launcher)
    services_.launcher->RunProgram(dlg.m_strAppFolder, kTokenMakerProgram,
                                   {"CopyDeskTop@" + services_.program_name});
}

void SystemMenuCommands::OnAbout(CQZinMainDlg& dlg, int dialog_mode) {
  QZ_LOG(&dlg.client_log(), LOG_DEBUG, "%s", dialog_mode == mode::kAbout ? "OnAbout" : "OnSysInfo");
  if (services_.dialogs)
    services_.dialogs->ShowDeviceDialog(dialog_mode, Look(dlg), dlg.m_pClient.get());
}

void SystemMenuCommands::OnProfileDialog(CQZinMainDlg& dlg, int dialog_mode) {
  if (!services_.dialogs)
    return;
  ProfileDialogSetup setup;
  setup.look = Look(dlg);
  setup.data_folder = dlg.settings().m_strSettingsPath();
  setup.device = dlg.m_pClient.get();
  setup.auto_wifi = dlg.settings().values().m_bAutoWifi;
  services_.dialogs->ShowProfileDialog(dialog_mode, setup);
}

void SystemMenuCommands::OnDeviceInfo(CQZinMainDlg& dlg) {
  if (services_.dialogs)
    services_.dialogs->ShowReceiverPage(Look(dlg), vp::FormatIpv4(dlg.m_dwServerIp),
                                        dlg.m_strLoginCode);
}

void SystemMenuCommands::OnHelp(CQZinMainDlg& dlg) {
  if (!services_.launcher)
    return;
  const std::string tag = services_.language_tag ? services_.language_tag() : "en";
  // A guide that is there but does not open is the browser opener's failure.
  if (services_.launcher->OpenHelp(dlg.m_strAppFolder, tag) != 0 &&
      HelpFilePath(dlg.m_strAppFolder, tag))
    dlg.ShowErrorMessage(Text(kWarningTitle), Text(kNoBrowserText));
}

void SystemMenuCommands::OnDeleteFixedProfile(CQZinMainDlg& dlg) {
  if (Ask(dlg, mode::kQuestion, kIconQuestion, 65355, 65356).modal_result != vp::IDOK ||
      !dlg.m_pWlanJoin)
    return;
  dlg.m_strCurrentAP = dlg.m_pWlanJoin->GetCurrrentWlanJoinName();
  dlg.m_pWlanJoin->DeleteFixProfile(kFixedProfileName, dlg.m_strCurrentAP);
}

// ---- Projection quality and source ----------------------------------------------------------

bool SystemMenuCommands::RestartImagePlay(CQZinMainDlg& dlg) {
  const int position = dlg.m_nPlayPosition == 0 ? PLAY_POSITION_FULL : dlg.m_nPlayPosition;
  if (dlg.m_pClient->StartPlayImage(static_cast<PlayPosition>(position)) >= 0)
    return true;
  dlg.m_dwUIState.store(ui_state::kImageStopped);
  dlg.m_bSending = 0;
  dlg.ApplyPanelMode(kPanelPresentation);
  dlg.RefreshUI();
  return false;
}

void SystemMenuCommands::OnQualityNormal(CQZinMainDlg& dlg) {
  if (!dlg.m_pClient)
    return;
  dlg.m_bStartingProjection = 1;
  const bool was_streaming = SdkState(dlg) == SDK_STATE_IMAGE;
  dlg.m_pClient->StopPlayImage();
  if (dlg.m_pClient->SupportsJpegCoding()) {
    dlg.m_pClient->SetJpegQuality(kJpegQuality);
    dlg.m_pClient->SetImageCoding(IMAGE_CODING_JPEG);
  } else {
    dlg.m_pClient->SetImageCoding(IMAGE_CODING_LZO);
    dlg.m_pClient->SetEnlargeFactor(kLzoEnlargeFactor);
  }
  dlg.settings().values().m_bQualityBest = false;
  if (was_streaming && dlg.m_bSkipExitConfirm == 0)
    RestartImagePlay(dlg);
  if (dlg.m_bSendAudio.load() != 1)
    Write(dlg, "ProjectQualityOption", "1");
  dlg.m_bStartingProjection = 0;
}

void SystemMenuCommands::OnQualityBest(CQZinMainDlg& dlg) {
  if (!dlg.m_pClient)
    return;
  dlg.m_bStartingProjection = 1;
  const bool was_streaming = SdkState(dlg) == SDK_STATE_IMAGE;
  dlg.m_pClient->StopPlayImage();
  dlg.m_pClient->SetImageCoding(IMAGE_CODING_LZO);
  dlg.settings().values().m_bQualityBest = true;
  dlg.services().clock->SleepFor(vp::Clock::Duration(kQualityBestSettleMs));
  if (was_streaming)
    RestartImagePlay(dlg);
  if (dlg.m_bSendAudio.load() == 1) {
    Write(dlg, "SendAudioDisplayOption", "0");
    dlg.m_bSendAudio.store(0);
    dlg.settings().values().m_bSendAudio = false;
  }
  Write(dlg, "ProjectQualityOption", "0");
  dlg.m_bStartingProjection = 0;
}

void SystemMenuCommands::ApplyCaptureMode(CQZinMainDlg& dlg, bool set_accel) {
  // Desktop composition has no switch on X11; the capture library's switches remain.
  const bool layer = dlg.settings().values().m_bCapLayer;
  MainWindowServices& services = dlg.services();
  dlg.m_pClient->SetCapLayer(layer);
  if (set_accel && services.set_accel)
    services.set_accel(layer ? 0 : 5);
  if (services.set_direct_draw)
    services.set_direct_draw(layer);
}

void SystemMenuCommands::RestartProjectionAtPosition(CQZinMainDlg& dlg) {
  dlg.m_pClient->StopPlayImage();
  if (dlg.m_nPlayPosition >= 0 && dlg.m_nPlayPosition <= 4) {
    dlg.StartProjection(dlg.m_nPlayPosition);
  } else {
    dlg.ApplyLargeLayout();
    dlg.StartProjection(0);
  }
}

void SystemMenuCommands::OnSourceMainScreen(CQZinMainDlg& dlg) {
  if (!dlg.m_pClient)
    return;
  dlg.m_bIgnoreDisplayChange = 1;
  const vp::Rect screen = vp::GetDesktopRect();
  const vp::Rect window = vp::GetWindowRect(dlg.hwnd());
  if (window.left > screen.Width()) {
    const int w = dlg.m_bLargeUI ? CQZinMainDlg::kLargeWidth : CQZinMainDlg::kCompactWidth;
    const int h = dlg.m_bLargeUI ? CQZinMainDlg::kLargeHeight : CQZinMainDlg::kCompactHeight;
    vp::MoveWindow(dlg.hwnd(),
                   vp::Rect::FromXywh((screen.Width() - w) / 2, (screen.Height() - h) / 3, w, h),
                   true);
  }
  if (m_nAttachedDisplay != 1) {
    if (dlg.m_pVirtualDisplay)
      dlg.m_pVirtualDisplay->DeactivateVirtualDisplay();
    dlg.settings().values().m_bVirtualScreen = false;
  }
  dlg.m_pClient->SetScreenCapture(0);
  if (SdkState(dlg) == SDK_STATE_IMAGE) {
    ApplyCaptureMode(dlg, IsVistaToEight(dlg.m_nOSCode));
    RestartProjectionAtPosition(dlg);
  }
  ApplyCaptureMode(dlg, true);
  Write(dlg, "ProjectMode", "0");
  dlg.settings().values().m_bVirtualScreen = false;
  dlg.m_bIgnoreDisplayChange = 0;
}

void SystemMenuCommands::OnSourceVirtualScreen(CQZinMainDlg& dlg) {
  if (!dlg.m_pClient)
    return;
  const int code = dlg.services().os_version_code ? dlg.services().os_version_code() : 0;
  if (!HasVirtualDisplay(code)) {
    dlg.ShowErrorMessage(Text(65291), Text(65319));
    return;
  }
  desktop::VirtualDisplay* display = dlg.m_pVirtualDisplay.get();
  if (!display || !display->DetectVirtualDisplay()) {
    dlg.ShowErrorMessage(Text(65291), Text(65318));
    return;
  }
  dlg.m_bIgnoreDisplayChange = 1;
  const vp::Rect screen = vp::GetDesktopRect();
  int width = screen.Width();
  int height = screen.Height();
  if (width >= kVirtualModeWidth && height >= kVirtualModeHeight) {
    width = kVirtualModeWidth;
    height = kVirtualModeHeight;
  }
  const int driver_code = display->os_version_code();
  if (display->IsDriverLibraryLoaded() && HasVirtualDisplay(driver_code)) {
    display->SetDriverDisplayMode(width, height);
    if (driver_code <= 17 && services_.screen_bits_per_pixel)
      display->SetDriverBitCount(services_.screen_bits_per_pixel());
  }
  m_nAttachedDisplay = display->FindExtendedDisplay() == 1 ? 1 : 0;
  if (!((code == 17 || code == 18) && m_nAttachedDisplay == 1) &&
      display->ActivateVirtualDisplay() == desktop::kResultFail) {
    dlg.ShowErrorMessage(Text(65291), Text(code == 18 ? 65319 : 65318));
    dlg.m_bIgnoreDisplayChange = 0;
    return;
  }
  const int device = display->GetVirtualDisplayNumber();
  if (device < 0) {
    vp::MessageBox(dlg.hwnd(), "nDeviceNo < 0", "", vp::MB_OK);
    dlg.m_bIgnoreDisplayChange = 0;
    return;
  }
  dlg.m_pClient->SetScreenCapture(device);
  if (SdkState(dlg) == SDK_STATE_IMAGE)
    RestartProjectionAtPosition(dlg);
  Write(dlg, "ProjectMode", "1");
  dlg.settings().values().m_bVirtualScreen = true;
  dlg.m_bIgnoreDisplayChange = 0;
}

// ---- Sending the sound --------------------------------------------------------------------------

void SystemMenuCommands::OnSendAudioDisplayYes(CQZinMainDlg& dlg) {
  if (dlg.m_bSendAudio.load() == 1)
    return;
  QZ_LOG(&dlg.client_log(), LOG_DEBUG, "%s", "OnSendAudioDisplayYes");
  dlg.DetectVirtualAudio();
  if (dlg.m_nVacMissing == -1)
    return;
  auto set_send_audio = [&dlg](bool on) {
    dlg.m_bSendAudio.store(on ? 1 : 0);
    dlg.settings().values().m_bSendAudio = on;
    Write(dlg, "SendAudioDisplayOption", on ? "1" : "0");
  };
  set_send_audio(true);
  if (IsVistaToEight(dlg.m_nOSCode)) {
    dlg.SetVolume();
    dlg.MuteLocalVolumed(true);
    if (SdkState(dlg) == SDK_STATE_IMAGE && dlg.m_nSelectedPosition == 0) {
      OnQualityNormal(dlg);
      dlg.m_pClient->StartSoundBeamForJpeg();
    }
    return;
  }
  const int result = services_.dialogs ? services_.dialogs->ShowDeviceDialog(
                                             mode::kSendAudioOn, Look(dlg), dlg.m_pClient.get())
                                       : vp::IDCANCEL;
  if (result != vp::IDOK) {
    set_send_audio(false);
    return;
  }
  // The sound starts with the next start of the program.
  dlg.m_bSkipExitConfirm = 1;
  set_send_audio(true);
  OnQualityNormal(dlg);
  dlg.OnExit();
}

void SystemMenuCommands::OnSendAudioDisplayNo(CQZinMainDlg& dlg) {
  if (dlg.m_bSendAudio.load() == 0)
    return;
  QZ_LOG(&dlg.client_log(), LOG_DEBUG, "%s", "OnSendAudioDisplayNo");
  auto clear_send_audio = [&dlg] {
    dlg.m_bSendAudio.store(0);
    dlg.settings().values().m_bSendAudio = false;
    Write(dlg, "SendAudioDisplayOption", "0");
  };
  if (IsVistaToEight(dlg.m_nOSCode)) {
    clear_send_audio();
    if (dlg.m_pClient)
      dlg.m_pClient->StopSoundBeamStream();
    dlg.MuteLocalVolumed(false);
    return;
  }
  const int result = services_.dialogs ? services_.dialogs->ShowDeviceDialog(
                                             mode::kSendAudioOff, Look(dlg), dlg.m_pClient.get())
                                       : vp::IDCANCEL;
  if (result != vp::IDOK)
    return;
  dlg.m_bSkipExitConfirm = 1;
  clear_send_audio();
  dlg.StopProjection();
  if (dlg.m_pClient)
    dlg.m_pClient->Logout();
  dlg.OnExit();
}

}  // namespace velmora::app
