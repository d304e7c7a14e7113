// Audio routing with fakes: a scripted device list, a registry file, a recording launcher, the
// outside programs' windows in-process, and a copy of a harmless program standing in for the relay.
#include "desktop/audio_routing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/scripted_audio_output_devices.h"
#include "platform/system/process.h"
#include "tests/support/clock_pusher.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

namespace velmora::desktop {
namespace {

using namespace std::chrono_literals;
using platform::AudioOutputDevice;
using platform::FileRegistry;
using platform::ManualClock;
using platform::RegistryStatus;
using platform::ScriptedAudioOutputDevices;
using platform::WindowsVersionFields;
using platform::testing::HeadlessUi;
using platform::testing::RecordingWindow;
using platform::testing::TopLevel;

// The tests use this version where the outside programs are expected to start and the relay's
// device to be chosen; for 16, 17 and 18 they expect no start at all.
constexpr int kXpSp2 = 14;

// Polls (real time) until `done` holds; false after ten seconds.
bool WaitFor(const std::function<bool()>& done) {
  // The steady clock is not moved by changes to the system time. The condition is tested before
  // the deadline, so one that already holds returns true without a sleep.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}
constexpr int kWindows7 = 17;

// One recorded start. The defaulted comparison covers the program and its arguments in order, so
// whole lists of starts can be compared at once, and GoogleTest finds PrintTo by argument lookup
// and prints a readable command line when such a comparison fails.
struct Launch {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const Launch&) const = default;
  friend void PrintTo(const Launch& l, std::ostream* os) {
    *os << l.program;
    for (const std::string& a : l.args)
      *os << " " << a;
  }
};

// Writes starts down instead of running anything. The mutex is needed because the audio thread may
// call Launch while the test thread polls Launches.
class RecordingLauncher : public platform::ProgramLauncher {
 public:
  int Launch(const std::string& program, const std::vector<std::string>& args) override {
    std::lock_guard lock(mutex_);
    // The start is recorded before an empty path is refused, so failed starts show up in the list
    // too; MissingKeysAndValuesFailSilently counts them.
    launches_.push_back({program, args});
    return program.empty() ? -EINVAL : 0;
  }
  // Returns a copy made under the lock, so the caller can look through it while further starts are
  // recorded. The type is written as struct Launch because inside this class the plain name means
  // the method.
  std::vector<struct Launch> Launches() {
    std::lock_guard lock(mutex_);
    return launches_;
  }

 private:
  std::mutex mutex_;
  std::vector<struct Launch> launches_;
};

class AudioRoutingTest : public ::testing::Test {
 protected:
  // Fills the services with pointers to the fixture's members, so the result must not outlive the
  // fixture or the clock passed in. The folder and file name set here reappear in the first entry
  // of AllThree, as the path of AudioPick.exe and as its argument.
  AudioRoutingServices Services(platform::Clock& clock) {
    AudioRoutingServices s;
    s.registry = &registry_;
    s.devices = &devices_;
    s.launcher = &launcher_;
    s.clock = &clock;
    s.program_folder = "/opt/velmora3/bin";
    s.program_file_name = "Velmora3";
    return s;
  }
  // The keys and values an installation of the outside programs leaves.
  void InstallOutsidePrograms() {
    registry_.CreateKey(kAudioProgramsKey);
    registry_.CreateKey(kAudioRelayKey);
    registry_.SetString(kAudioProgramsKey, "audiorelay", "/opt/sndx/audiorelay.exe");
    registry_.SetString(kAudioProgramsKey, "VolumeAgent", "/opt/sndx/VolumeAgent");
  }
  // Yields nullopt unless the query succeeds, which keeps a value that was never written apart
  // from one written as an empty string.
  std::optional<std::string> OutputDeviceName() {
    std::string name;
    if (registry_.QueryString(kAudioRelayKey, "OutputDeviceName", 260, &name) !=
        RegistryStatus::kOk)
      return std::nullopt;
    return name;
  }
  // The expected starts in their order. VolumeAgent comes before the relay, although
  // InstallOutsidePrograms writes the two values the other way round.
  std::vector<Launch> AllThree() {
    return {{"/opt/velmora3/bin/AudioPick.exe", {"Velmora3"}},
            {"/opt/sndx/VolumeAgent", {}},
            {"/opt/sndx/audiorelay.exe", {}}};
  }

  // Must stay declared before registry_, whose initializer uses this folder's path. Members are
  // destroyed in reverse order, so the folder also outlives the registry kept in it.
  testing::TempDir dir_;
  FileRegistry registry_{(dir_.path() / "registry").string()};
  ScriptedAudioOutputDevices devices_;
  RecordingLauncher launcher_;
};

TEST_F(AudioRoutingTest, TheRelayGetsTheFirstCapableDeviceThatIsNotTheCable) {
  // The flag tells whether the device can report its play position. Only the old card lacks it, so
  // only that one is passed over for a reason other than its name.
  const AudioOutputDevice cable{"Virtual Cable 1", true}, card{"Sound Card", true},
      slow{"Old Card", false}, driver{"Line 1 (Virtual Audio Driver)", true};
  struct Case {
    const char* what;
    int version;
    std::vector<AudioOutputDevice> devices;
    std::optional<std::string> written;
  };
  // Which name counts as the cable depends on the version. For 14, {cable, card} skips "Virtual
  // Cable 1" and writes "Sound Card"; for 17 the same list writes "Virtual Cable 1", because there
  // only the newer driver's name is skipped.
  const Case cases[] = {
      {"XP: the cable first, then the card", kXpSp2, {cable, card}, "Sound Card"},
      {"XP: the cable's name in any case", kXpSp2, {{"VIRTUAL CABLE 2", true}, card}, "Sound Card"},
      {"XP: a device without its play position does not count", kXpSp2, {slow, card}, "Sound Card"},
      {"XP: the newer driver's name is a device like any other",
       kXpSp2,
       {driver, card},
       "Line 1 (Virtual Audio Driver)"},
      {"7: the driver is skipped", kWindows7, {driver, card}, "Sound Card"},
      {"7: the old cable's name is a device like any other",
       kWindows7,
       {cable, card},
       "Virtual Cable 1"},
      {"no device qualifies", kXpSp2, {cable, slow}, std::nullopt},
      {"no device at all", kXpSp2, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new registry for each case, so that a name written by an earlier case cannot pass for the
    // result of this one.
    testing::TempDir dir;
    FileRegistry registry((dir.path() / "registry").string());
    registry.CreateKey(kAudioRelayKey);
    devices_.SetDevices(c.devices);
    // The return value has to agree with the registry: true exactly when a name was written.
    EXPECT_EQ(SelectAudioOutputDevice(registry, devices_, c.version), c.written.has_value())
        << c.what;
    std::string name;
    const bool has =
        registry.QueryString(kAudioRelayKey, "OutputDeviceName", 260, &name) == RegistryStatus::kOk;
    EXPECT_EQ(has ? std::optional(name) : std::nullopt, c.written) << c.what;
  }
}

TEST_F(AudioRoutingTest, WithoutTheRelayKeyNothingIsWrittenAndNoKeyIsMade) {
  devices_.SetDevices({{"Sound Card", true}});
  EXPECT_FALSE(SelectAudioOutputDevice(registry_, devices_, kXpSp2));
  // The failed selection must not have created the key as a side effect.
  EXPECT_EQ(registry_.OpenKey(kAudioRelayKey), RegistryStatus::kNotFound);
  // A sound server that does not answer writes nothing either.
  registry_.CreateKey(kAudioRelayKey);
  // The key and a capable device are both in place now, so only the server's status can explain
  // the false result.
  devices_.SetStatus(platform::kAudioServerUnavailable);
  EXPECT_FALSE(SelectAudioOutputDevice(registry_, devices_, kXpSp2));
  EXPECT_EQ(OutputDeviceName(), std::nullopt);
}

TEST_F(AudioRoutingTest, TheVirtualCableIsKnownByTheNameOfItsVersion) {
  // Versions 5.1 and 5.2 go with the old cable's name, 6 and Windows 7 with the newer driver's
  // name. The cases below hold references to these variables, so they have to live as long as the
  // table.
  WindowsVersionFields xp, server2003, vista;
  xp.platform_id = server2003.platform_id = vista.platform_id = WindowsVersionFields::kWindowsNt;
  xp.major = server2003.major = 5;
  xp.minor = 1;
  server2003.minor = 2;
  vista.major = 6;
  const WindowsVersionFields seven = platform::Windows7Fields();
  struct Case {
    const WindowsVersionFields& version;
    const char* device;
    bool present;
  };
  // Unlike the selection of the relay's device, this comparison minds upper and lower case. Text
  // after the driver's name, such as the " 2" in the Windows 7 case, does not prevent a match.
  const Case cases[] = {
      {xp, "Virtual Cable 1", true},
      {server2003, "Virtual Cable 2", true},
      {xp, "virtual cable 1", false},  // compared with case
      {xp, "Line 1 (Virtual Audio Driver)", false},
      {vista, "Line 1 (Virtual Audio Driver)", true},
      {seven, "Line 1 (Virtual Audio Driver) 2", true},
      {seven, "Virtual Cable 1", false},
      {seven, "Speakers", false},
  };
  for (const Case& c : cases) {
    // The device in question stands second and cannot report its play position, so a match shows
    // that neither its place in the list nor that flag matters for mere presence.
    devices_.SetDevices({{"Speakers", true}, {c.device, false}});
    EXPECT_EQ(HasVirtualAudioCable(devices_, c.version), c.present) << c.device;
  }
  devices_.SetDevices({{"Line 1 (Virtual Audio Driver)", true}});
  EXPECT_TRUE(IsVirtualAudioCablePresent(devices_));  // the version in use is Windows 7
}

TEST_F(AudioRoutingTest, TheRelayIsFoundByItsImagePathSkippingUnreadableEntries) {
  const std::vector<ProcessImage> processes = {
      {10, "/usr/bin/bash"},
      {11, ""},  // another user's process whose image cannot be read
      {12, "/opt/sndx/audiorelay.exe"},
      {13, "/opt/other/audiorelay.exe"},
  };
  std::string path;
  // Both 12 and 13 carry the file name; the earlier entry wins, and the path returned belongs to
  // that same entry.
  EXPECT_EQ(FindProcessByPath(processes, "audiorelay.exe", &path), 12);
  EXPECT_EQ(path, "/opt/sndx/audiorelay.exe");
  EXPECT_EQ(FindProcessByPath(processes, "AudioRelay.exe", &path), 0);  // compared with case
  // An empty name must not match the entry whose image path is empty. The result 0 means that no
  // process was found.
  EXPECT_EQ(FindProcessByPath({{11, ""}}, "", &path), 0);
}

TEST_F(AudioRoutingTest, TheMixerFolderIsLookedForInBothProgramFolders) {
  struct Case {
    const char* what;
    const char* made;  // relative to the program-files folder's parent; nullptr: nothing
    int version;
    int missing;
  };
  // The check is handed only the "pf" path, yet a folder under its neighbour "pf (x86)" counts as
  // well. The vendor folder without BlendHub inside is not enough.
  const Case cases[] = {
      {"neither folder", nullptr, kXpSp2, -1},
      {"the folder", "pf/SNDX/BlendHub", kXpSp2, 0},
      {"the x86 folder", "pf (x86)/SNDX/BlendHub", kXpSp2, 0},
      {"only the parent", "pf/SNDX", kXpSp2, -1},
      {"Windows 7 never misses it", nullptr, kWindows7, 0},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    if (c.made)
      std::filesystem::create_directories(dir.path() / c.made);
    int notices = 0;
    EXPECT_EQ(CheckMixerInstalled((dir.path() / "pf").string(), c.version, [&] { ++notices; }),
              c.missing)
        << c.what;
    // The notice is given exactly once when the folder is missing and not at all otherwise, so the
    // result and the callback cannot disagree.
    EXPECT_EQ(notices, c.missing == -1 ? 1 : 0) << c.what;
  }
}

TEST_F(AudioRoutingTest, StartRunsTheProgramsInOrderWithTheirPauses) {
  InstallOutsidePrograms();
  devices_.SetDevices({{"Virtual Cable 1", true}, {"Sound Card", true}});
  // The two totals differ by 4000 ms, the pause that is spent only when the card switcher's window
  // exists: 6500 ms with it, 2500 ms without it.
  struct Case {
    const char* what;
    bool card_switcher;
    std::chrono::milliseconds paused;
  };
  for (const Case& c :
       {Case{"with the card switcher", true, 6500ms}, Case{"without it", false, 2500ms}}) {
    // The user interface and the window are made anew in each pass, so the window of the first
    // pass is gone when the second one looks for it. The window is declared later and therefore
    // destroyed first.
    HeadlessUi ui;
    RecordingWindow card_switcher;
    if (c.card_switcher) {
      ASSERT_TRUE(card_switcher.Create(TopLevel({0, 0, 10, 10}, "Switcher", "CardSwitcher")));
    }
    // A launcher for this pass alone; with the fixture's launcher the second pass would also see
    // the starts of the first.
    RecordingLauncher launcher;
    // With auto-advance the pauses move this clock instead of taking real time, so the difference
    // between two readings is the sum of the pauses.
    ManualClock clock(/*auto_advance=*/true);
    AudioRoutingServices services = Services(clock);
    services.launcher = &launcher;
    const auto start = clock.Now();
    platform::ThreadStop stop(clock);
    StartAudioPrograms(services, kXpSp2, stop);
    EXPECT_EQ(launcher.Launches(), AllThree()) << c.what;
    EXPECT_EQ(clock.Now() - start, c.paused) << c.what;
    // Messages waiting for the window are handled here, before the recorded commands are read.
    ui.Pump();
    const auto commands = card_switcher.Of({platform::WM_COMMAND});
    // An assertion rather than an expectation, because the next check indexes the first command.
    ASSERT_EQ(commands.size(), c.card_switcher ? 1u : 0u) << c.what;
    if (c.card_switcher) {
      EXPECT_EQ(commands[0].w, 1032u);
    }
  }
  // Both passes wrote to the fixture's registry. The cable stands first in the list and was passed
  // over.
  EXPECT_EQ(OutputDeviceName(), "Sound Card");
}

TEST_F(AudioRoutingTest, MissingKeysAndValuesFailSilently) {
  ManualClock clock(/*auto_advance=*/true);
  platform::ThreadStop stop(clock);
  // No key: the steps end after the card switcher.
  StartAudioPrograms(Services(clock), kXpSp2, stop);
  // AudioPick.exe is started from the program's own folder and needs no registry value, so it runs
  // even without the key.
  EXPECT_EQ(launcher_.Launches(), (std::vector<Launch>{AllThree()[0]}));
  // The key without values: two starts of an empty path, both failing.
  registry_.CreateKey(kAudioProgramsKey);
  StartAudioPrograms(Services(clock), kXpSp2, stop);
  const auto launches = launcher_.Launches();
  // One start from the first call and three from the second: index 1 is AudioPick.exe again, 2 and
  // 3 are the two programs whose values are missing. The launcher answers -EINVAL to those, and
  // the steps carry on after the first failure.
  ASSERT_EQ(launches.size(), 4u);
  EXPECT_EQ(launches[2].program, "");
  EXPECT_EQ(launches[3].program, "");
}

TEST_F(AudioRoutingTest, NothingStartsOnVersionsThatCaptureDirectlyOrWithoutSendAudio) {
  InstallOutsidePrograms();
  devices_.SetDevices({{"Sound Card", true}});
  ManualClock clock(/*auto_advance=*/true);
  // The last pair uses the version on which programs do start, so there the refusal can only come
  // from send_audio being false.
  for (const auto& [version, send_audio] :
       {std::pair{kWindows7, true}, {16, true}, {18, true}, {kXpSp2, false}}) {
    AudioPrograms programs(Services(clock), version);
    EXPECT_FALSE(programs.StartAudioThread(send_audio)) << version;
    EXPECT_FALSE(programs.started());
    // Stop is called although no thread was started, and must return without starting or writing
    // anything.
    programs.Stop();
  }
  EXPECT_TRUE(launcher_.Launches().empty());
  // The refusal comes before any work: the devices were not even listed.
  EXPECT_EQ(devices_.ListCount(), 0);
  EXPECT_EQ(OutputDeviceName(), std::nullopt);
}

TEST_F(AudioRoutingTest, StopTellsTheWindowsAndEndsTheRelay) {
  HeadlessUi ui;
  RecordingWindow mixer_agent, card_switcher;
  ASSERT_TRUE(mixer_agent.Create(TopLevel({0, 0, 10, 10}, "Mixer", "MixerAgent")));
  ASSERT_TRUE(card_switcher.Create(TopLevel({0, 0, 10, 10}, "Switcher", "CardSwitcher")));
  // Collects the command ids a window has received so far, in order, so that comparing with a
  // one-element list also rules out extra commands.
  const auto commands = [&](RecordingWindow& w) {
    std::vector<platform::WParam> ids;
    for (const auto& r : w.Of({platform::WM_COMMAND}))
      ids.push_back(r.w);
    return ids;
  };

  // Without a relay the windows still hear of the stop.
  StopAudioPrograms(Services(platform::RealClock::Instance()));
  ui.Pump();
  // Each window has its own stop command: 1034 for the mixer's agent, 1033 for the card switcher,
  // which gets 1032 at the start.
  EXPECT_EQ(commands(mixer_agent), std::vector<platform::WParam>{1034});
  EXPECT_EQ(commands(card_switcher), std::vector<platform::WParam>{1033});

  // A running relay (a copy of sleep under the relay's name) is ended and reaped.
  const auto relay = dir_.path() / "audiorelay.exe";
  // A real copy is needed because the relay is found by its image path; a symbolic link would
  // leave the process with the path of sleep itself.
  std::filesystem::copy_file("/bin/sleep", relay);
  platform::BackgroundLauncher launcher;
  ASSERT_EQ(launcher.Launch(relay.string(), {"60"}), 0);
  ASSERT_EQ(launcher.Running().size(), 1u);
  // Taken before the stop, since the launcher's list is expected to be empty afterwards and the
  // process could no longer be looked up there.
  const pid_t pid = launcher.Running()[0];
  std::string path;
  // The new image may appear in the process list a little later than Launch returns, so the lookup
  // is repeated.
  ASSERT_TRUE(WaitFor([&] { return FindProcessByPath("audiorelay.exe", &path) != 0; }));
  EXPECT_EQ(FindProcessByPath("audiorelay.exe", &path), pid);
  EXPECT_EQ(path, relay.string());
  StopAudioPrograms(Services(platform::RealClock::Instance()));
  EXPECT_FALSE(platform::IsProcessAlive(pid));
  EXPECT_TRUE(launcher.Running().empty());
  // The path may be left out when only the process id is wanted.
  EXPECT_EQ(FindProcessByPath("audiorelay.exe", nullptr), 0);
}

TEST_F(AudioRoutingTest, AnExitDuringThePausesStartsNothingAfterTheStop) {
  InstallOutsidePrograms();
  // No auto-advance here: the audio thread stays in its first pause until the clock is moved,
  // which gives the test a fixed point at which to stop it.
  ManualClock clock;
  {
    // The inner scope makes the destructor run before the final check, so that check covers
    // everything the object could have started.
    AudioPrograms programs(Services(clock), kXpSp2);
    ASSERT_TRUE(programs.StartAudioThread(true));
    EXPECT_FALSE(programs.StartAudioThread(true));  // one audio thread
    // The thread has started AudioPick.exe and pauses after it.
    ASSERT_TRUE(WaitFor([&] { return launcher_.Launches().size() == 1 && clock.Sleepers() == 1; }));
    // The stop is requested while the thread still sleeps, so the request is already there when
    // the pause ends.
    programs.RequestStop();
    {
      // This thread is busy inside Stop and cannot move the manual clock itself, so the pusher
      // does it meanwhile; its scope ends as soon as Stop has returned.
      testing::ClockPusher pusher(clock, 20ms);
      programs.Stop();
    }
    EXPECT_FALSE(programs.started());
    // However long the program goes on running, every pause is over at once.
    clock.SetAutoAdvance(true);
  }
  EXPECT_EQ(launcher_.Launches(), (std::vector<Launch>{AllThree()[0]}));
}

}  // namespace
}  // namespace velmora::desktop
