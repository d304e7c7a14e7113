// Routing the computer's sound to a receiver on systems whose sound projection cannot capture it
// directly (version codes below 16): a virtual audio cable and a set of outside programs of the
// product family (the sound-card selection program AudioPick.exe, a volume agent, an audio relay,
// and the windows "CardSwitcher" and "MixerAgent" they open). This unit starts and stops those
// programs, chooses the output device the relay plays to, detects the virtual audio cable and
// checks for the audio mixer folder. Missing programs, windows, keys and values fail silently.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_output_devices.h"
#include "platform/audio/pulse_audio_output_devices.h"
#include "platform/core/clock.h"
#include "platform/core/owned_thread.h"
#include "platform/system/program_launcher.h"
#include "platform/system/registry.h"
#include "platform/system/windows_version.h"

namespace velmora::desktop {

// The registry key with the outside programs' paths ("audiorelay", "VolumeAgent"), and the key
// the chosen output device is written to ("OutputDeviceName"; never created here).
inline constexpr const char* kAudioProgramsKey = "HKEY_CURRENT_USER\\SOFTWARE\\QZELM";
inline constexpr const char* kAudioRelayKey = "HKEY_CURRENT_USER\\SOFTWARE\\QZELM\\AudioRelay";
// Commands to the outside programs' windows (WM_COMMAND ids).
inline constexpr int kCardSwitcherStart = 1032;
inline constexpr int kCardSwitcherStop = 1033;
inline constexpr int kMixerAgentStop = 1034;
// Where installed programs live on this system (the mixer folder is looked for under it).
inline constexpr const char* kProgramFilesFolder = "/opt";

// Everything the routing touches outside itself, so tests can use fakes and virtual time.
struct AudioRoutingServices {
  platform::Registry* registry = nullptr;
  platform::AudioOutputDevices* devices = nullptr;
  platform::ProgramLauncher* launcher = nullptr;
  platform::Clock* clock = nullptr;
  // The program's own folder: AudioPick.exe is started from there.
  std::string program_folder;
  // The program's own executable file name, handed to AudioPick.exe.
  std::string program_file_name;
  // How long a relay asked to end may take before it is ended by force.
  platform::Clock::Duration terminate_grace{2000};
};

// The services of this system: the user's registry, the default sound server, programs started
// in the background, the real clock, this program's folder and file name. Owns what the services
// point to, so it must outlive every user of services().
class SystemAudioServices {
 public:
  SystemAudioServices();
  SystemAudioServices(const SystemAudioServices&) = delete;
  SystemAudioServices& operator=(const SystemAudioServices&) = delete;
  const AudioRoutingServices& services() const { return services_; }

 private:
  platform::PulseAudioOutputDevices devices_;
  platform::BackgroundLauncher launcher_;
  AudioRoutingServices services_;
};

// Version codes 16 to 18 capture the sound without the outside programs.
bool CapturesSoundDirectly(int version_code);

// Writes the first output device fit for the relay as "OutputDeviceName" of kAudioRelayKey, when
// that key exists. A device fits when it reports its play position and is not the virtual cable
// itself. Returns whether a name was written.
bool SelectAudioOutputDevice(platform::Registry& registry, platform::AudioOutputDevices& devices,
                             int version_code);

// Starts a program hidden without waiting for it; failures are silent.
void RunHidden(platform::ProgramLauncher& launcher, const std::string& program,
               const std::vector<std::string>& args = {});

struct ProcessImage {
  pid_t pid = 0;
  std::string path;  // empty when the process's image could not be read
};

// The first process whose image path contains `name` (case-sensitive); 0 when none. Entries whose
// path could not be read are skipped.
pid_t FindProcessByPath(const std::vector<ProcessImage>& processes, const std::string& name,
                        std::string* path);
// The same over the processes of this system.
pid_t FindProcessByPath(const std::string& name, std::string* path);

// True when an output device is the virtual audio cable: on Windows XP and 2003 (NT 5.1 and 5.2)
// a name starting with "Virtual Cable", on other versions "Line 1 (Virtual Audio Driver)".
bool HasVirtualAudioCable(platform::AudioOutputDevices& devices,
                          const platform::WindowsVersionFields& version);
// The same for the version in use.
bool IsVirtualAudioCablePresent(platform::AudioOutputDevices& devices);

// -1 when the audio mixer folder (SNDX/BlendHub under the program-files folder or its " (x86)"
// twin) is missing, else 0; always 0 for version codes 16 to 18. When it is -1,
// `show_detect_vac` opens the "Detect VAC" notice (its answer is not used).
int CheckMixerInstalled(const std::string& program_files_folder, int version_code,
                        const std::function<void()>& show_detect_vac);

// The start steps, on the audio thread: the output device, AudioPick.exe, the card switcher, the
// volume agent and the relay, with the pauses the programs need. A raised `stop` ends the steps
// at once, also in the middle of a pause.
void StartAudioPrograms(const AudioRoutingServices& services, int version_code,
                        platform::ThreadStop& stop);
// The stop steps: the "MixerAgent" and "CardSwitcher" windows are told to stop and the relay
// process is ended.
void StopAudioPrograms(const AudioRoutingServices& services);

// The window's audio programs: one audio thread that starts them, stopped and joined before they
// are stopped, so a quick exit never starts a relay after the stop.
class AudioPrograms {
 public:
  AudioPrograms(AudioRoutingServices services, int version_code);
  // Stops and joins the audio thread (the programs are left as they are).
  ~AudioPrograms();
  AudioPrograms(const AudioPrograms&) = delete;
  AudioPrograms& operator=(const AudioPrograms&) = delete;

  // Starts the audio thread unless the version captures the sound directly or sending audio is
  // off. Returns whether it was started; a second start does nothing.
  bool StartAudioThread(bool send_audio);
  bool started() const { return started_; }
  // Asks the audio thread to end at its next step or pause, without waiting for it.
  void RequestStop() { thread_.RequestStop(); }
  // When started: stops the audio thread, waits for it, then runs the stop steps.
  void Stop();

 private:
  void JoinAudioThread();

  const AudioRoutingServices services_;
  const int version_code_;
  bool started_ = false;
  platform::OwnedThread thread_;
};

}  // namespace velmora::desktop
