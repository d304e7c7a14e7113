/*
 * Builds the desktop services the main window needs, wires them together and runs the window until
 * it closes. The services are locals of one function and are handed on as pointers, references and
 * callbacks, so their order of declaration is also their order of dependence: the window comes
 * last and is destroyed first. The dialog services are filled first because the dialog adapter is
 * built from them, and the connection flows and the system menu are built in turn on that adapter.
 */
#include "app/startup/composition_root.h"

#include "app/login/login_text.h"
#include "app/main_window/CQZinMainDlg.h"
#include "app/main_window/common_dialog_adapter.h"
#include "app/receiver_search/receiver_connection_flows.h"
#include "app/system_menu/menu_dialogs.h"
#include "app/system_menu/outside_launcher.h"
#include "app/system_menu/system_menu_commands.h"
#include "base/system_info/font_faces.h"
#include "base/system_info/os_version_code.h"
#include "desktop/audio_routing.h"
#include "desktop/display_config_extended_display.h"
#include "desktop/dynamic_media_info_library.h"
#include "dialogs/common_dialog/environment_login_name.h"
#include "dialogs/common_dialog/receiver_page.h"
#include "platform/audio/pulse_audio_output_devices.h"
#include "platform/capture/display_switches.h"
#include "platform/display/DisplayConfig.h"
#include "platform/net/address_watcher.h"
#include "platform/power/linux_power_backend.h"
#include "platform/system/program_launcher.h"
#include "platform/system/registry.h"
#include "platform/system/secret_box.h"
#include "platform/system/special_folders.h"
#include "platform/wifi/wlan_join.h"

using velmora::dialogs::CommonDlgServices;
using velmora::dialogs::EnvironmentLoginName;
using velmora::dialogs::EnvironmentMessageLocale;
using velmora::dialogs::LanguageTagFromLocale;
using velmora::dialogs::XdgOpenLauncher;

namespace velmora::app {
namespace {

// What an SDK object takes from this desktop: the X display of $DISPLAY for remote input, the
// installed SoundBeam, the program's version code and the sound server's outputs.
SdkClientEnvironment ThisDesktopForSdkObjects(platform::Clock& clock) {
  // The audio and version entries are callbacks, so those questions are put to the system when
  // they are called, not while the environment is built. The output device object lives for one
  // call only.
  SdkClientEnvironment environment;
  environment.input = QzRdpPlatform::X11Desktop(clock);
  environment.os_version_code = [] { return base::GetOSVersionCode(); };
  environment.is_virtual_audio_cable_present = [] {
    platform::PulseAudioOutputDevices devices;
    return desktop::IsVirtualAudioCablePresent(devices);
  };
  return environment;
}

}  // namespace

// Blocks until the window ends and returns the result of its DoModal. The window system and the
// signals object, when there is one, belong to the caller and must outlive the call.
int RunMainWindowOnSystem(platform::WindowSystem& windows, bool read_command_file,
                          const platform::TerminationSignals* signals) {
  // A reference to the window system's own clock, so the window, the Wi-Fi services and the SDK
  // objects all go by the same time source.
  platform::Clock& clock = windows.clock();
  platform::LinuxPowerBackend power;
  platform::LinuxPresentationKeepAwake keep_awake;
  platform::XRandrDisplayModeList display_modes;
  desktop::DisplayConfigExtendedDisplay extended_display;
  desktop::SystemAudioServices audio;
  // Shared by the outside launcher and the window's spawn callback; it must be declared before
  // both, as they refer to it.
  platform::BackgroundLauncher children;
  // Kept for the whole run, so that every xdg-open it starts is reaped.
  XdgOpenLauncher browser;
  // One backend for the dialogs and the window, held by shared ownership.
  const std::shared_ptr<platform::WlanBackend> wlan = platform::DefaultWlanBackend();
  CommonDlgServices dialog_services;
  dialog_services.secret_box = &platform::SecretBox::User();
  dialog_services.wlan = wlan;
  dialog_services.registry = &platform::FileRegistry::User();
  dialog_services.url_launcher = &browser;
  dialog_services.local_app_data = platform::LocalAppDataFolder();
  // The start has already moved to the folder its command line named.
  dialog_services.start_folder = platform::CurrentDirectory();
  // The locale is read once here, while the login name below and the menu's language tag are
  // worked out at each call.
  dialog_services.locale = EnvironmentMessageLocale();
  dialog_services.login_name = [] { return EnvironmentLoginName(); };
  // The dialog services have to be complete by this line; a field set later might not reach the
  // adapter.
  CommonDialogAdapter dialogs(dialog_services);
  CommonDlgReceiverDialogs receiver_dialogs(dialogs, [] { return LoginUserName(); });
  // The flows show their dialogs through receiver_dialogs, which in turn uses the adapter, so
  // these three objects have to be built in this order.
  ReceiverConnectionFlows connection(
      receiver_dialogs, [](int mode) { SetDXEMode(mode); }, [] { return LoginUserName(); });
  OutsideLauncher outside(browser, children);
  CommonDlgMenuDialogs menu_dialogs(dialogs);
  SystemMenuServices menu_services;
  menu_services.launcher = &outside;
  menu_services.dialogs = &menu_dialogs;
  menu_services.language_tag = [] { return LanguageTagFromLocale(EnvironmentMessageLocale()); };
  menu_services.screen_bits_per_pixel = [] {
    int width = 0, height = 0, bits = 0, x = 0, y = 0;
    // Asks about display 0. Only a result of 1 makes the reported depth usable; otherwise 32 bits
    // per pixel is assumed, so the caller does not get the 0 that bits starts with.
    return GetDisplayDeviceInfo(0, width, height, bits, x, y) == 1 ? bits : 32;
  };
  // menu_services is moved from here and must not be used afterwards. Its launcher and dialogs are
  // plain pointers to the locals above, which outlive the menu.
  SystemMenuCommands system_menu(std::move(menu_services));

  MainWindowServices services;
  services.clock = &clock;
  services.settings = SettingsEnvironment::System();
  services.wlan = wlan;
  services.wifi.dialogs = dialog_services;
  services.wifi.make_watcher = [] { return std::make_unique<platform::NetlinkAddressWatcher>(); };
  services.wifi.lan_connected = [] { return platform::HasLanIpv4Address(); };
  services.wifi.clock = &clock;
  services.power = &power;
  services.keep_awake = &keep_awake;
  services.display_modes = &display_modes;
  services.extended_display = &extended_display;
  // Captures the launcher by reference, so the callback must not be kept beyond this function.
  services.spawn = [&children](const std::string& path, const std::vector<std::string>& args) {
    return children.Launch(path, args);
  };
  // No firewall of the Windows kind exists here; the program needs no exception to send.
  services.open_firewall = [](const std::string&, const std::string&) { return 0; };
  services.set_accel = [](int level) { SetAccel(level); };
  services.set_direct_draw = [](bool on) { SetDirectDraw(on); };
  services.restore_display_settings = [] { RestoreAllDispSetting(); };
  services.os_version_code = [] { return base::GetOSVersionCode(); };
  services.font_installed = [](const std::string& face) { return base::IsFontInstalled(face); };
  services.login_user_name = [] { return LoginUserName(); };
  services.media_info = [] { return desktop::SharedMediaInfoLibrary(); };
  // A factory and not an object: each call gives a new SDK client with its own environment, while
  // the clock is shared.
  services.sdk.make = [&clock] {
    return std::make_unique<CQZJXSClientEx>(ThisDesktopForSdkObjects(clock));
  };
  services.dialogs = &dialogs;
  services.connection = &connection;
  services.system_menu = &system_menu;
  // Points into the audio object above, which therefore has to stay alive as long as the window.
  services.audio = &audio.services();
  services.read_command_file_at_start = read_command_file;
  services.termination_signals = signals;

  // Built only after the last field of services is set, and declared last, so that it is destroyed
  // while the objects it points to still exist.
  CQZinMainDlg dialog(services);
  // The result is kept in a variable so that the clean-up below can run between the end of the
  // window and the return.
  const int result = dialog.DoModal();
  // The settings must come back even when the window ended without its exit command.
  keep_awake.Restore();
  return result;
}

}  // namespace velmora::app
