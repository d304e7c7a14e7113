/*
 * Opens the system menu from a snapshot of the window's state and carries out the command chosen
 * in it. ReadState gathers the snapshot, BuildSystemMenuModel turns it into items and the track
 * callback shows them; OnMenuCommand later maps the chosen id to its handler. The handlers share
 * the host's JxsSettings, which the next snapshot reads again, and keep jxs.ini in step through
 * Write. A quality change runs between two MarkStartingProjection calls and a source change
 * between two IgnoreDisplayChanges calls, so a return added inside such a stretch has to end it
 * first.
 */
#include "app/system_menu/system_menu_commands.h"

#include <errno.h>

#include "app/main_window/ui_state.h"
#include "app/sdk_client/CQZJXSClientEx.h"
#include "app/settings/main_settings.h"
#include "app/system_menu/menu_dialogs.h"
#include "app/system_menu/outside_launcher.h"
#include "app/system_menu/system_menu_popup.h"
#include "desktop/virtual_display.h"
#include "i18n/translation.h"
#include "platform/ui/dialog_service.h"
#include "platform/ui/user.h"

namespace velmora::app {
namespace {

namespace vp = platform;
namespace mc = menu_cmd;
namespace mode = menu_dialog_mode;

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

const char* TrueFalse(bool on) {
  return on ? "true" : "false";
}

// Codes 16 to 18 switch the sound while the program runs; with other codes the two send-audio
// commands ask in a dialog and then end the program.
bool IsVistaToEight(int code) {
  return code >= 16 && code <= 18;
}

// Asked twice by OnSourceVirtualScreen: for the host's code, which decides whether the command
// goes on, and for the driver's own code, which decides whether the driver is given a display
// mode.
bool HasVirtualDisplay(int code) {
  return code >= 12 && code <= 18;
}

// A missing client reads as disconnected, so a caller that finds SDK_STATE_IMAGE here also knows
// that Client() is not null.
int SdkState(SystemMenuHost& host) {
  CQZJXSClientEx* client = host.Client();
  return client ? client->GetState() : SDK_STATE_DISCONNECTED;
}

std::string Text(int id) {
  return i18n::LoadTranslatedString(id);
}

// Questions are decided either by the answer (Enter confirms) or by the modal result (Enter
// leaves with Cancel); each command reads the one it is decided by.
DialogOutcome Ask(SystemMenuHost& host, int dialog_mode, int icon, int title, int text) {
  return host.ShowMessage(dialog_mode, icon, Text(title), Text(text));
}

// A failed write is the window's to report.
void Write(SystemMenuHost& host, const char* key, const std::string& value) {
  host.WriteJxsIniValue(key, value);
}

}  // namespace

SystemMenuCommands::SystemMenuCommands(SystemMenuServices services)
    : services_(std::move(services)) {
  // An empty std::function throws when it is called, so the default is put in here and
  // BuildSystemMenu can call track without a test.
  if (!services_.track)
    services_.track = [](SystemMenuHost& host, const SystemMenuModel& model) {
      TrackSystemMenu(host.MainWindow(), model);
    };
}

// Takes the values afresh on each opening of the menu. Without a client the login code and the
// media flag keep the defaults of SystemMenuState, and the state is the disconnected one.
SystemMenuState SystemMenuCommands::ReadState(SystemMenuHost& host) {
  const JxsSettings& v = host.SettingValues();
  SystemMenuState s;
  s.sdk_state = SdkState(host);
  if (const CQZJXSClientEx* client = host.Client()) {
    s.login_code = client->m_strLoginCode;
    s.media_supported = client->m_bMediaSupported != 0;
  }
  s.built_in_login_code = v.built_in_login_code;
  s.send_audio = host.IsSendAudioOn();
  s.large_ui = host.IsLargeUI();
  s.quality_best = v.m_bQualityBest;
  s.virtual_screen = v.m_bVirtualScreen;
  s.change_display = v.m_nChangeDisplay;
  s.auto_profile_connect = v.m_bAutoProfileConnect;
  s.profile_list_size = v.m_nProfileListSize;
  s.auto_wifi = v.m_bAutoWifi;
  s.auto_power_manager = v.m_bAutoPowerManager;
  s.layered_dialogs = v.m_bLayeredDialogs;
  s.cap_layer = v.m_bCapLayer;
  s.repeat = host.IsMediaRepeatOn();
  s.os_version_code = host.OsVersionCode();
  s.token_maker_installed = IsProgramInstalled(host.ProgramFolder(), kTokenMakerProgram);
  return s;
}

void SystemMenuCommands::BuildSystemMenu(SystemMenuHost& host) {
  // A projection start or a quality change is running.
  if (host.IsStartingProjection())
    return;
  const SystemMenuModel model = BuildSystemMenuModel(ReadState(host));
  // The model only reports that layer capture is forced; the setting is changed here, before the
  // menu shows, because ApplyCaptureMode and the two layer commands go by m_bCapLayer. Nothing is
  // written to jxs.ini at this point.
  if (model.forces_cap_layer)
    host.SettingValues().m_bCapLayer = true;
  services_.track(host, model);
}

void SystemMenuCommands::OnMenuCommand(SystemMenuHost& host, int id) {
  switch (id) {
    case mc::kShowLoginCode:
      return OnShowLoginCode(host);
    case mc::kWebAdmin:
      return OnWebAdmin(host);
    case mc::kSearchServer:
      return OnSearchServer(host);
    case mc::kAutoPowerManager:
      return OnAutoPowerManager(host);
    case mc::kHideUi:
      return OnHideUI(host);
    case mc::kAdvancedScreenCapture:
      return OnAdvancedScreenCapture(host);
    case mc::kRepeat:
      return OnRepeat(host);
    case mc::kMakeToken:
      return OnMakeToken(host);
    case mc::kCopyToDesktop:
      return OnCopyToDesktop(host);
    case mc::kAbout:
      return OnAbout(host, mode::kAbout);
    case mc::kSysInfo:
      return OnAbout(host, mode::kInfo);
    case mc::kExit:
      return host.OnExit();
    case mc::kQualityNormal:
      return OnQualityNormal(host);
    case mc::kQualityBest:
      return OnQualityBest(host);
    case mc::kSourceMainScreen:
      return OnSourceMainScreen(host);
    case mc::kSourceVirtualScreen:
      return OnSourceVirtualScreen(host);
    case mc::kSaveProfile:
      return OnProfileDialog(host, mode::kSaveProfile);
    case mc::kManageProfiles:
      return OnProfileDialog(host, mode::kManageProfiles);
    case mc::kAutoWifi:
      return OnAutoWifi(host);
    case mc::kDeviceInfo:
      return OnDeviceInfo(host);
    case mc::kSendAudioYes:
      return OnSendAudioDisplayYes(host);
    case mc::kSendAudioNo:
      return OnSendAudioDisplayNo(host);
    case mc::kResetConnection:
      return host.ResetConnection();
    // The stored choice is 0 for yes, 1 for no and 2 for the prompt; BuildSystemMenuModel compares
    // against the same numbers to place the check mark.
    case mc::kChangeDisplayYes:
      return OnChangeDisplay(host, 0);
    case mc::kChangeDisplayNo:
      return OnChangeDisplay(host, 1);
    case mc::kChangeDisplayPrompt:
      return OnChangeDisplay(host, 2);
    case mc::kAutoProfileConnectYes:
      return OnAutoProfileConnect(host, true);
    case mc::kAutoProfileConnectNo:
      return OnAutoProfileConnect(host, false);
    case mc::kHelp:
      return OnHelp(host);
    case mc::kDeleteFixedProfile:
      return OnDeleteFixedProfile(host);
    default:
      // The interface-size and profile-count commands restart the program.
      host.OnLayoutSizeCommand(id);
      return;
  }
}

void SystemMenuCommands::OnShowLoginCode(SystemMenuHost& host) {
  if (host.ShowsOwnLoginCode())
    host.ShowLoginCode();
}

void SystemMenuCommands::OnWebAdmin(SystemMenuHost& host) {
  if (!host.Client() || !services_.launcher)
    return;
  const int rc = services_.launcher->OpenWebAdmin(host.Client()->m_dwReceiverIp);
  // Without a receiver address there is no page; any other failure is the browser's opener.
  if (rc != 0 && rc != -EINVAL)
    host.ShowErrorMessage(Text(kWarningTitle), Text(kNoBrowserText));
}

void SystemMenuCommands::OnSearchServer(SystemMenuHost& host) {
  // Only states from SDK_STATE_IMAGE to SDK_STATE_MEDIA_PAUSED bring up the question. In other
  // states the && stops before Ask, and the search starts at once.
  const int state = SdkState(host);
  if (state >= SDK_STATE_IMAGE && state <= SDK_STATE_MEDIA_PAUSED &&
      Ask(host, mode::kQuestion, 0, 65291, 65305).answer != 1)
    return;
  host.DisconnectAndSearchAgain();
}

void SystemMenuCommands::OnAutoWifi(SystemMenuHost& host) {
  // The reference makes the toggle act on the host's settings themselves, so the value written
  // next is already the new one.
  bool& on = host.SettingValues().m_bAutoWifi;
  on = !on;
  Write(host, "AutoWifi", TrueFalse(on));
}

void SystemMenuCommands::OnChangeDisplay(SystemMenuHost& host, int choice) {
  host.SettingValues().m_nChangeDisplay = choice;
  Write(host, "ChangeDisplay", std::to_string(choice));
}

void SystemMenuCommands::OnAutoProfileConnect(SystemMenuHost& host, bool on) {
  host.SettingValues().m_bAutoProfileConnect = on;
  Write(host, "AutoProfileConnect", TrueFalse(on));
}

void SystemMenuCommands::OnAutoPowerManager(SystemMenuHost& host) {
  bool& on = host.SettingValues().m_bAutoPowerManager;
  on = !on;
  Write(host, "AutoPowerManager", TrueFalse(on));
  // Applied at once with the new value, so the power scheme follows the check mark without a
  // restart.
  host.UsePresentationPowerScheme(on);
}

void SystemMenuCommands::OnRepeat(SystemMenuHost& host) {
  host.ToggleMediaRepeat();
}

// Layered dialogs and layer capture exclude each other: this command and OnAdvancedScreenCapture
// each switch the other one off before switching their own on. The UIVisible key follows
// m_bLayeredDialogs, so "true" stands for layered dialogs on. With capture on and the question
// confirmed, CapLayer becomes "false" first and UIVisible "true" after it.
void SystemMenuCommands::OnHideUI(SystemMenuHost& host) {
  JxsSettings& v = host.SettingValues();
  if (v.m_bLayeredDialogs) {
    host.ClearLayered();
    v.m_bLayeredDialogs = false;
    Write(host, "UIVisible", "false");
    return;
  }
  if (v.m_bCapLayer) {
    if (Ask(host, mode::kQuestion, kIconQuestion, 65292, 65317).modal_result != vp::IDOK)
      return;
    host.DisableLayerCapture();
    v.m_bCapLayer = false;
    Write(host, "CapLayer", "false");
  }
  host.SetLayeredOpaque();
  v.m_bLayeredDialogs = true;
  Write(host, "UIVisible", "true");
}

// Switching off needs no question. Switching on shows the explanation, which only IDCANCEL
// refuses, and then, if the dialogs are layered, a question that needs IDOK. Both come before the
// first change, so a refusal leaves window and settings as they were.
void SystemMenuCommands::OnAdvancedScreenCapture(SystemMenuHost& host) {
  JxsSettings& v = host.SettingValues();
  if (v.m_bCapLayer) {
    host.DisableLayerCapture();
    v.m_bCapLayer = false;
    Write(host, "CapLayer", "false");
    return;
  }
  if (Ask(host, mode::kExplanation, kIconInformation, 65291, 65315).modal_result == vp::IDCANCEL)
    return;
  if (v.m_bLayeredDialogs) {
    if (Ask(host, mode::kQuestion, kIconQuestion, 65292, 65316).modal_result != vp::IDOK)
      return;
    host.ClearLayered();
    v.m_bLayeredDialogs = false;
    Write(host, "UIVisible", "false");
  }
  host.EnableLayerCapture();
  v.m_bCapLayer = true;
  Write(host, "CapLayer", "true");
}

void SystemMenuCommands::OnMakeToken(SystemMenuHost& host) {
  QZ_LOG(&host.ClientLog(), LOG_DEBUG, "%s", "OnMakeToken");
  // The menu greys this item while the token maker is missing.
  if (services_.launcher)
    services_.launcher->RunProgram(host.ProgramFolder(), kTokenMakerProgram,
                                   {services_.program_name});
}

// Starts the same program as OnMakeToken; the prefix in the argument tells the two requests apart.
// With the default program name the argument is "CopyDeskTop@Velmora3".
void SystemMenuCommands::OnCopyToDesktop(SystemMenuHost& host) {
  if (services_.launcher)
    services_.launcher->RunProgram(host.ProgramFolder(), kTokenMakerProgram,
                                   {"CopyDeskTop@" + services_.program_name});
}

void SystemMenuCommands::OnAbout(SystemMenuHost& host, int dialog_mode) {
  QZ_LOG(&host.ClientLog(), LOG_DEBUG, "%s", dialog_mode == mode::kAbout ? "OnAbout" : "OnSysInfo");
  if (services_.dialogs)
    services_.dialogs->ShowDeviceDialog(dialog_mode, host.DialogLook(), host.Client());
}

void SystemMenuCommands::OnProfileDialog(SystemMenuHost& host, int dialog_mode) {
  if (!services_.dialogs)
    return;
  ProfileDialogSetup setup;
  setup.look = host.DialogLook();
  setup.data_folder = host.SettingsPath();
  setup.device = host.Client();
  setup.auto_wifi = host.SettingValues().m_bAutoWifi;
  services_.dialogs->ShowProfileDialog(dialog_mode, setup);
}

void SystemMenuCommands::OnDeviceInfo(SystemMenuHost& host) {
  if (services_.dialogs)
    services_.dialogs->ShowReceiverPage(host.DialogLook(), vp::FormatIpv4(host.ServerIp()),
                                        host.LoginCode());
}

void SystemMenuCommands::OnHelp(SystemMenuHost& host) {
  if (!services_.launcher)
    return;
  // The tag is fetched once, so OpenHelp and the HelpFilePath check below look for the same guide.
  // When no guide exists, HelpFilePath gives nullopt and no message is shown.
  const std::string tag = services_.language_tag ? services_.language_tag() : "en";
  // A guide that is there but does not open is the browser opener's failure.
  if (services_.launcher->OpenHelp(host.ProgramFolder(), tag) != 0 &&
      HelpFilePath(host.ProgramFolder(), tag))
    host.ShowErrorMessage(Text(kWarningTitle), Text(kNoBrowserText));
}

void SystemMenuCommands::OnDeleteFixedProfile(SystemMenuHost& host) {
  if (Ask(host, mode::kQuestion, kIconQuestion, 65355, 65356).modal_result != vp::IDOK)
    return;
  host.DeleteFixedWifiProfile(kFixedProfileName);
}

// ---- Projection quality and source ----------------------------------------------------------

bool SystemMenuCommands::RestartImagePlay(SystemMenuHost& host) {
  // Position 0 is passed on as PLAY_POSITION_FULL, other positions keep their number. The client
  // is used without a test, so callers make sure there is one.
  const int position =
      host.ImagePlayPosition() == 0 ? PLAY_POSITION_FULL : host.ImagePlayPosition();
  if (host.Client()->StartPlayImage(static_cast<PlayPosition>(position)) >= 0)
    return true;
  host.ShowImagePlayStopped();
  return false;
}

// Stops the picture, changes the coding and starts the picture again if one was running.
// OnSendAudioDisplayYes calls this too, and the conditions further down serve that use.
void SystemMenuCommands::OnQualityNormal(SystemMenuHost& host) {
  if (!host.Client())
    return;
  host.MarkStartingProjection(true);
  // Read before StopPlayImage, so that it tells whether there was a picture to bring back.
  const bool was_streaming = SdkState(host) == SDK_STATE_IMAGE;
  host.Client()->StopPlayImage();
  // JPEG is preferred and gets a quality of 85; a receiver without it gets LZO with an enlarge
  // factor of 10.
  if (host.Client()->SupportsJpegCoding()) {
    host.Client()->SetJpegQuality(kJpegQuality);
    host.Client()->SetImageCoding(IMAGE_CODING_JPEG);
  } else {
    host.Client()->SetImageCoding(IMAGE_CODING_LZO);
    host.Client()->SetEnlargeFactor(kLzoEnlargeFactor);
  }
  host.SettingValues().m_bQualityBest = false;
  // The exit question is skipped when a sound change is about to end the program, and then the
  // picture stays stopped.
  if (was_streaming && !host.IsExitConfirmSkipped())
    RestartImagePlay(host);
  // "1" stands for normal quality and "0" for best. While the sound is sent nothing is stored, so
  // a change to normal that the sound brought about does not replace the stored choice.
  if (!host.IsSendAudioOn())
    Write(host, "ProjectQualityOption", "1");
  host.MarkStartingProjection(false);
}

void SystemMenuCommands::OnQualityBest(SystemMenuHost& host) {
  if (!host.Client())
    return;
  host.MarkStartingProjection(true);
  const bool was_streaming = SdkState(host) == SDK_STATE_IMAGE;
  host.Client()->StopPlayImage();
  host.Client()->SetImageCoding(IMAGE_CODING_LZO);
  host.SettingValues().m_bQualityBest = true;
  // Gives the new coding 200 ms before the picture restarts. The window goes on handling messages
  // meanwhile, and the starting mark keeps the menu from opening during the wait.
  if (!host.PauseStep(vp::Clock::Duration(kQualityBestSettleMs))) {
    // The program ends: the choice is kept, the picture is not started again.
    Write(host, "ProjectQualityOption", "0");
    host.MarkStartingProjection(false);
    return;
  }
  if (was_streaming)
    RestartImagePlay(host);
  // Best quality and sent sound exclude each other. The menu greys the best entry while the sound
  // is on; a command that arrives all the same switches the sound off here.
  if (host.IsSendAudioOn())
    host.SetSendAudio(false);
  Write(host, "ProjectQualityOption", "0");
  host.MarkStartingProjection(false);
}

// Brings the capture switches in line with m_bCapLayer: on gives level 0 and direct draw on, off
// gives level 5 and direct draw off. With set_accel false the level stays untouched. Callers have
// checked the client.
void SystemMenuCommands::ApplyCaptureMode(SystemMenuHost& host, bool set_accel) {
  // Desktop composition has no switch on X11; the capture library's switches remain.
  const bool layer = host.SettingValues().m_bCapLayer;
  host.Client()->SetCapLayer(layer);
  if (set_accel)
    host.SetCaptureAccel(layer ? 0 : 5);
  host.SetCaptureDirectDraw(layer);
}

void SystemMenuCommands::RestartProjectionAtPosition(SystemMenuHost& host) {
  host.Client()->StopPlayImage();
  // Positions 0 to 4 are started again as they were. Another value, such as -1, gets the large
  // layout and a full-screen start at 0.
  if (host.ImagePlayPosition() >= 0 && host.ImagePlayPosition() <= 4) {
    host.StartProjection(host.ImagePlayPosition());
  } else {
    host.ApplyLargeLayout();
    host.StartProjection(0);
  }
}

void SystemMenuCommands::OnSourceMainScreen(SystemMenuHost& host) {
  if (!host.Client())
    return;
  host.IgnoreDisplayChanges(true);
  const vp::Rect screen = vp::GetDesktopRect();
  const vp::Rect window = vp::GetWindowRect(host.MainWindow());
  // A window that begins beyond the desktop's width is fetched back before the virtual display is
  // switched off. On a desktop 1920 wide, a left edge of 2000 moves it and one of 1900 does not.
  // It lands centred across, with a third of the free height above it.
  if (window.left > screen.Width()) {
    const int w =
        host.IsLargeUI() ? main_window_size::kLargeWidth : main_window_size::kCompactWidth;
    const int h =
        host.IsLargeUI() ? main_window_size::kLargeHeight : main_window_size::kCompactHeight;
    vp::MoveWindow(host.MainWindow(),
                   vp::Rect::FromXywh((screen.Width() - w) / 2, (screen.Height() - h) / 3, w, h),
                   true);
  }
  // 1 means that the last virtual-screen command found an extended display attached, and that
  // display is left active. With 0, which is also the starting value, the virtual display is
  // switched off.
  if (m_nAttachedDisplay != 1) {
    if (desktop::VirtualDisplay* display = host.VirtualDisplay())
      display->DeactivateVirtualDisplay();
    host.SettingValues().m_bVirtualScreen = false;
  }
  host.Client()->SetScreenCapture(0);
  if (SdkState(host) == SDK_STATE_IMAGE) {
    // With codes 16 to 18 the acceleration level is set before the restart; with other codes it
    // waits for the call after it, which sets it whether or not a picture runs.
    ApplyCaptureMode(host, IsVistaToEight(host.OsVersionCode()));
    RestartProjectionAtPosition(host);
  }
  ApplyCaptureMode(host, true);
  Write(host, "ProjectMode", "0");
  host.SettingValues().m_bVirtualScreen = false;
  host.IgnoreDisplayChanges(false);
}

void SystemMenuCommands::OnSourceVirtualScreen(SystemMenuHost& host) {
  if (!host.Client())
    return;
  const int code = host.OsVersionCode();
  if (!HasVirtualDisplay(code)) {
    host.ShowErrorMessage(Text(65291), Text(65319));
    return;
  }
  desktop::VirtualDisplay* display = host.VirtualDisplay();
  if (!display || !display->DetectVirtualDisplay()) {
    host.ShowErrorMessage(Text(65291), Text(65318));
    return;
  }
  // Set only after the checks above, which can therefore return without undoing it. The returns
  // from here on have to switch it off again.
  host.IgnoreDisplayChanges(true);
  const vp::Rect screen = vp::GetDesktopRect();
  int width = screen.Width();
  int height = screen.Height();
  // The size is cut only when both sides are large enough: 1920 x 1080 becomes 1280 x 960, while
  // 1366 x 768 stays as it is because 768 is below 960.
  if (width >= kVirtualModeWidth && height >= kVirtualModeHeight) {
    width = kVirtualModeWidth;
    height = kVirtualModeHeight;
  }
  const int driver_code = display->os_version_code();
  if (display->IsDriverLibraryLoaded() && HasVirtualDisplay(driver_code)) {
    display->SetDriverDisplayMode(width, height);
    // The colour depth goes only to drivers with codes 12 to 17; code 18 gets the display mode
    // alone.
    if (driver_code <= 17 && services_.screen_bits_per_pixel)
      display->SetDriverBitCount(services_.screen_bits_per_pixel());
  }
  m_nAttachedDisplay = display->FindExtendedDisplay() == 1 ? 1 : 0;
  // With code 17 or 18 and an extended display already attached, activation is skipped. In other
  // cases ActivateVirtualDisplay runs and must not fail: code 16 activates even when the display
  // is attached.
  if (!((code == 17 || code == 18) && m_nAttachedDisplay == 1) &&
      display->ActivateVirtualDisplay() == desktop::kResultFail) {
    host.ShowErrorMessage(Text(65291), Text(code == 18 ? 65319 : 65318));
    host.IgnoreDisplayChanges(false);
    return;
  }
  const int device = display->GetVirtualDisplayNumber();
  if (device < 0) {
    vp::MessageBox(host.MainWindow(), "nDeviceNo < 0", "", vp::MB_OK);
    host.IgnoreDisplayChanges(false);
    return;
  }
  host.Client()->SetScreenCapture(device);
  if (SdkState(host) == SDK_STATE_IMAGE)
    RestartProjectionAtPosition(host);
  // Source and setting are recorded only once a device is found, so after a failed switch the menu
  // still checks the previous source.
  Write(host, "ProjectMode", "1");
  host.SettingValues().m_bVirtualScreen = true;
  host.IgnoreDisplayChanges(false);
}

// ---- Sending the sound --------------------------------------------------------------------------

void SystemMenuCommands::OnSendAudioDisplayYes(SystemMenuHost& host) {
  if (host.IsSendAudioOn())
    return;
  QZ_LOG(&host.ClientLog(), LOG_DEBUG, "%s", "OnSendAudioDisplayYes");
  if (!host.FindVirtualAudio())
    return;
  // Switched on before OnQualityNormal runs, because that method reads the switch to decide
  // whether to store the quality.
  host.SetSendAudio(true);
  if (IsVistaToEight(host.OsVersionCode())) {
    host.SetVolume();
    host.MuteLocalVolumed(true);
    // Only a full-screen picture is taken to normal quality here. The sound beam starts after
    // OnQualityNormal, which has by then set the coding and tried to restart the picture.
    if (SdkState(host) == SDK_STATE_IMAGE && host.SelectedPlayPosition() == 0) {
      OnQualityNormal(host);
      host.Client()->StartSoundBeamForJpeg();
    }
    return;
  }
  // Without a dialog service the answer counts as Cancel, so the switch set above is taken back
  // and the program keeps running.
  const int result = services_.dialogs ? services_.dialogs->ShowDeviceDialog(
                                             mode::kSendAudioOn, host.DialogLook(), host.Client())
                                       : vp::IDCANCEL;
  if (result != vp::IDOK) {
    host.SetSendAudio(false);
    return;
  }
  // The sound starts with the next start of the program.
  host.SkipExitConfirm();
  host.SetSendAudio(true);
  // With the exit question already skipped, this call stops the picture, sets the coding and does
  // not start the picture again; with the sound on, it leaves the stored quality alone.
  OnQualityNormal(host);
  host.OnExit();
}

void SystemMenuCommands::OnSendAudioDisplayNo(SystemMenuHost& host) {
  if (!host.IsSendAudioOn())
    return;
  QZ_LOG(&host.ClientLog(), LOG_DEBUG, "%s", "OnSendAudioDisplayNo");
  if (IsVistaToEight(host.OsVersionCode())) {
    host.SetSendAudio(false);
    if (host.Client())
      host.Client()->StopSoundBeamStream();
    host.MuteLocalVolumed(false);
    return;
  }
  const int result = services_.dialogs ? services_.dialogs->ShowDeviceDialog(
                                             mode::kSendAudioOff, host.DialogLook(), host.Client())
                                       : vp::IDCANCEL;
  // Nothing has been changed yet on this path, so a refusal needs no undoing, unlike in
  // OnSendAudioDisplayYes.
  if (result != vp::IDOK)
    return;
  host.SkipExitConfirm();
  host.SetSendAudio(false);
  // The projection is stopped before the logout, and both come before OnExit, which then runs
  // without its question.
  host.StopProjection();
  if (host.Client())
    host.Client()->Logout();
  host.OnExit();
}

}  // namespace velmora::app
