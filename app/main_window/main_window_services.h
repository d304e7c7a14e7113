// Everything the main window uses from outside itself, handed in by the composition root
// (app/startup) or by a test built from fakes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window/common_dialogs.h"
#include "app/main_window/receiver_connection.h"
#include "app/main_window/sdk_client_factory.h"
#include "app/settings/main_settings.h"
#include "app/system_menu/system_menu_host.h"
#include "app/wifi_connection/wifi_connection.h"
#include "desktop/audio_routing.h"
#include "platform/capture/display_modes.h"
#include "platform/core/clock.h"
#include "platform/power/keep_awake.h"
#include "platform/power/power_backend.h"
#include "platform/system/termination_signals.h"
#include "platform/wifi/wlan_join.h"

namespace velmora::desktop {
class ExtendedDisplayConfiguration;
class MediaInfoLibrary;
}  // namespace velmora::desktop

namespace velmora::app {

// Only the composition root picks the system's services; nothing below it falls back to one.
// Required (the window refuses to be made without them): the clock, the settings' registry and
// current folder, the Wi-Fi backend, the Wi-Fi switch's services, the SDK objects' maker, the
// MediaInfo library, the version code, the program starter and the three parts built on top of
// the window. An empty one of the others leaves its step out.
struct MainWindowServices {
  platform::Clock* clock = nullptr;
  // Also where the window finds its program folder (`settings.app_folder`: the executable's).
  SettingsEnvironment settings;
  std::shared_ptr<platform::WlanBackend> wlan;
  // The Wi-Fi switch's dialogs, address watch, LAN probe and clock.
  WifiConnectionServices wifi;
  platform::PowerBackend* power = nullptr;
  platform::PresentationKeepAwake* keep_awake = nullptr;
  platform::DisplayModeList* display_modes = nullptr;
  desktop::ExtendedDisplayConfiguration* extended_display = nullptr;
  // Starts a program at an absolute path, hidden, without waiting for it; 0 or -errno.
  std::function<int(const std::string& path, const std::vector<std::string>& args)> spawn;
  // Lets the program through the firewall (result ignored by the window).
  std::function<int(const std::string& app_name, const std::string& program_path)> open_firewall;
  // The capture library's switches.
  std::function<void(int level)> set_accel;
  std::function<void(bool on)> set_direct_draw;
  std::function<void()> restore_display_settings;
  std::function<int()> os_version_code;
  std::function<bool(const std::string& face)> font_installed;
  // The name logins go out with when nobody typed one (the system's user name).
  std::function<std::string()> login_user_name;
  // The MediaInfo library that probes a chosen video (null: the video goes unchecked).
  std::function<std::shared_ptr<desktop::MediaInfoLibrary>()> media_info;
  // What the sound routing's outside programs use; unset: they are never started.
  const desktop::AudioRoutingServices* audio = nullptr;
  // Where the audio mixer's folder is looked for.
  std::string program_files_folder = desktop::kProgramFilesFolder;
  SdkClientFactory sdk;
  // The parts built on top of the window; the window needs all three.
  CommonDialogs* dialogs = nullptr;
  ReceiverConnection* connection = nullptr;
  SystemMenuHandler* system_menu = nullptr;
  // SIGTERM, SIGINT and SIGHUP: the window runs its exit on each (null: they are not heard).
  const platform::TerminationSignals* termination_signals = nullptr;
  // This start left switches in the command file (no copy was running to take them): the window
  // carries them out once it is set up.
  bool read_command_file_at_start = false;
};

}  // namespace velmora::app
