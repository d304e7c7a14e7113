/*
 * Starts, stops and detects the outside programs that carry sound over a virtual cable.
 * AudioPrograms runs StartAudioPrograms on its own thread, which picks an output device, launches
 * programs and posts window commands, with pauses that a stop request cuts short. The registry,
 * devices, launcher and clock come in through AudioRoutingServices, while windows and processes
 * are reached directly through platform calls. Stop joins the thread before it runs
 * StopAudioPrograms, and that order has to stay.
 */
#include "desktop/audio_routing.h"

#include <strings.h>
#include <unistd.h>

#include <filesystem>

#include "platform/system/process.h"
#include "platform/system/special_folders.h"
#include "platform/ui/user.h"

namespace velmora::desktop {
namespace {

// The registry values are read into buffers of this many characters.
constexpr size_t kPathBufferChars = 260;

constexpr const char* kAudioPickProgram = "AudioPick.exe";
constexpr const char* kRelayImageName = "audiorelay.exe";
constexpr const char* kCardSwitcherTitle = "CardSwitcher";
constexpr const char* kMixerAgentTitle = "MixerAgent";

constexpr platform::Clock::Duration kAfterAudioPick{1500};
constexpr platform::Clock::Duration kAfterCardSwitcher{4000};
constexpr platform::Clock::Duration kAfterVolumeAgent{1000};

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The comparison is bounded by prefix.size(), so the view needs no terminating null.
bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         ::strncasecmp(text.c_str(), prefix.data(), prefix.size()) == 0;
}

bool IsWindowsXpOr2003(const platform::WindowsVersionFields& v) {
  return v.platform_id == platform::WindowsVersionFields::kWindowsNt && v.major == 5 &&
         (v.minor == 1 || v.minor == 2);
}

// Posts a command to the top-level window with this title; nothing when there is none.
bool PostCommandToWindow(const std::string& title, int command) {
  const platform::Hwnd window = platform::FindWindow(nullptr, &title);
  if (!window)
    return false;
  // The command is queued, so true means it was posted, not that the program has acted on it yet.
  return platform::PostMessage(window, platform::WM_COMMAND, static_cast<platform::WParam>(command),
                               0);
}

// Execute permission on a folder is the right to enter it. The folder check is needed as well,
// since access with X_OK also succeeds for an executable file.
bool IsEnterableFolder(const std::string& path) {
  return platform::FolderExists(path) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

SystemAudioServices::SystemAudioServices() {
  services_.registry = &platform::FileRegistry::User();
  services_.devices = &devices_;
  services_.launcher = &launcher_;
  services_.clock = &platform::RealClock::Instance();
  services_.program_folder = platform::ProgramFolder().string();
  services_.program_file_name =
      std::filesystem::path(platform::ProgramExecutablePath()).filename().string();
}

bool CapturesSoundDirectly(int version_code) {
  return version_code >= 16 && version_code <= 18;
}

bool SelectAudioOutputDevice(platform::Registry& registry, platform::AudioOutputDevices& devices,
                             int version_code) {
  const bool key_open = registry.OpenKey(kAudioRelayKey) == platform::RegistryStatus::kOk;
  std::vector<platform::AudioOutputDevice> list;
  devices.List(&list);
  for (const platform::AudioOutputDevice& device : list) {
    if (!device.reports_position)
      continue;
    // The name test depends on the version code. At 17 the driver's name may stand anywhere in the
    // device name; at 15 the device name must start with "Virtual Cable ", trailing space
    // included, in any letter case, so "virtual cable 1" is skipped.
    const bool is_cable = CapturesSoundDirectly(version_code)
                              ? device.name.find("Virtual Audio Driver") != std::string::npos
                              : StartsWithIgnoringCase(device.name, "Virtual Cable ");
    if (is_cable)
      continue;
    // The first fitting device settles the result: when the key is not open or the write fails,
    // false is returned without trying later devices.
    return key_open && registry.SetString(kAudioRelayKey, "OutputDeviceName", device.name) ==
                           platform::RegistryStatus::kOk;
  }
  return false;
}

void RunHidden(platform::ProgramLauncher& launcher, const std::string& program,
               const std::vector<std::string>& args) {
  launcher.Launch(program, args);
}

// List order decides between several matches. `path` may be null, and is left untouched when
// nothing matches.
pid_t FindProcessByPath(const std::vector<ProcessImage>& processes, const std::string& name,
                        std::string* path) {
  for (const ProcessImage& process : processes) {
    if (process.path.empty() || process.path.find(name) == std::string::npos)
      continue;
    if (path)
      *path = process.path;
    return process.pid;
  }
  return 0;
}

pid_t FindProcessByPath(const std::string& name, std::string* path) {
  std::vector<ProcessImage> processes;
  for (const pid_t pid : platform::ListProcessIds())
    processes.push_back({pid, platform::ProcessImagePath(pid)});
  return FindProcessByPath(processes, name, path);
}

bool HasVirtualAudioCable(platform::AudioOutputDevices& devices,
                          const platform::WindowsVersionFields& version) {
  const std::string_view prefix =
      IsWindowsXpOr2003(version) ? "Virtual Cable" : "Line 1 (Virtual Audio Driver)";
  std::vector<platform::AudioOutputDevice> list;
  devices.List(&list);
  for (const platform::AudioOutputDevice& device : list) {
    if (StartsWith(device.name, prefix))
      return true;
  }
  return false;
}

bool IsVirtualAudioCablePresent(platform::AudioOutputDevices& devices) {
  return HasVirtualAudioCable(devices, platform::CurrentWindowsVersionProvider().Fields());
}

int CheckMixerInstalled(const std::string& program_files_folder, int version_code,
                        const std::function<void()>& show_detect_vac) {
  // Whether the folders can be entered is asked directly: changing the current folder to find
  // out would move it under every other thread's relative paths.
  const bool found = IsEnterableFolder(program_files_folder + "/SNDX/BlendHub") ||
                     IsEnterableFolder(program_files_folder + " (x86)/SNDX/BlendHub");
  // The || binds tighter than the ?:, so either condition gives 0. With no folder found, version
  // code 17 gives 0 and 15 gives -1.
  const int missing = found || CapturesSoundDirectly(version_code) ? 0 : -1;
  if (missing == -1 && show_detect_vac)
    show_detect_vac();
  return missing;
}

void StartAudioPrograms(const AudioRoutingServices& services, int version_code,
                        platform::ThreadStop& stop) {
  SelectAudioOutputDevice(*services.registry, *services.devices, version_code);
  if (stop.requested())
    return;
  RunHidden(*services.launcher, services.program_folder + "/" + kAudioPickProgram,
            {services.program_file_name});
  if (!stop.WaitFor(kAfterAudioPick))
    return;
  // The pause is taken only when the command was posted; without a CardSwitcher window the steps
  // go straight on.
  if (PostCommandToWindow(kCardSwitcherTitle, kCardSwitcherStart) &&
      !stop.WaitFor(kAfterCardSwitcher))
    return;
  // Both program paths come from this key, so without it neither the volume agent nor the relay is
  // started.
  if (services.registry->OpenKey(kAudioProgramsKey) != platform::RegistryStatus::kOk)
    return;
  std::string relay, volume_agent;
  services.registry->QueryString(kAudioProgramsKey, "audiorelay", kPathBufferChars, &relay);
  services.registry->QueryString(kAudioProgramsKey, "VolumeAgent", kPathBufferChars, &volume_agent);
  RunHidden(*services.launcher, volume_agent);
  if (!stop.WaitFor(kAfterVolumeAgent))
    return;
  RunHidden(*services.launcher, relay);
}

void StopAudioPrograms(const AudioRoutingServices& services) {
  // The relay is looked up before the windows get their stop commands and ended after them; 0
  // means no match was found.
  const pid_t relay = FindProcessByPath(kRelayImageName, nullptr);
  PostCommandToWindow(kMixerAgentTitle, kMixerAgentStop);
  PostCommandToWindow(kCardSwitcherTitle, kCardSwitcherStop);
  if (relay != 0)
    platform::TerminateProcess(relay, services.terminate_grace, *services.clock);
}

AudioPrograms::AudioPrograms(AudioRoutingServices services, int version_code)
    : services_(std::move(services)), version_code_(version_code) {}

AudioPrograms::~AudioPrograms() {
  // The thread's function reaches services_ and version_code_ through `this`, so it must have
  // ended before they are destroyed.
  JoinAudioThread();
}

bool AudioPrograms::StartAudioThread(bool send_audio) {
  // started_ stays true after the start steps have finished, until Stop clears it, so it does not
  // tell whether the thread is still running. If the thread fails to start it stays false, and a
  // later call may try again.
  if (started_ || CapturesSoundDirectly(version_code_) || !send_audio)
    return false;
  started_ = thread_.Start(
      "vm-audio",
      [this](platform::ThreadStop& stop) { StartAudioPrograms(services_, version_code_, stop); },
      *services_.clock);
  return started_;
}

void AudioPrograms::Stop() {
  if (!started_)
    return;
  JoinAudioThread();
  StopAudioPrograms(services_);
  started_ = false;
}

void AudioPrograms::JoinAudioThread() {
  // The request has to come first: it cuts the pauses short, while Join alone would wait for the
  // remaining steps.
  thread_.RequestStop();
  thread_.Join();
}

}  // namespace velmora::desktop
