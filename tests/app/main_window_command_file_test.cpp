// What the main window does with the command file a second start leaves (its own SDK objects per
// receiver, one read at a time), with the media-file choice and with the layout-size commands
// that restart the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/command_file/command_file_writer.h"
#include "platform/system/ini_file.h"
#include "tests/app/main_window_fixture.h"
#include "tests/desktop/fake_media_info_library.h"

namespace main_window_test {
namespace {

namespace fs = std::filesystem;
using velmora::app::CommandFileLines;
using velmora::app::CommandFilePath;
using velmora::app::CommandFileText;
using Kind = velmora::desktop::MediaStreamKind;

// An SDK object of the window; the first one made is the window's own, the others are the
// command file's ("c1", "c2", ...).
class NamedClient final : public velmora::app::CQZJXSClientEx {
 public:
  // The hook is held by reference, so a test may set it after this object is made and the next
  // Login still finds it. The log and the hook belong to the fixture and have to outlive every
  // call made on this object.
  NamedClient(CallLog& log, std::string name, std::function<void()>& during_login)
      : velmora::app::CQZJXSClientEx(TestClientEnvironment()),
        log_(log),
        name_(std::move(name)),
        during_login_(during_login) {}
  SdkState GetState() override { return state; }
  int ConnectToDeviceThruIP(velmora::platform::Ipv4Net address, DeviceRecord* record,
                            int timeout_s) override {
    Add("ConnectToDeviceThruIP " + vp::FormatIpv4(address) + " " + std::to_string(timeout_s));
    if (unreachable)
      return -1;
    // The record is filled in only on success; an unreachable receiver leaves it as the caller
    // passed it.
    record->address = address;
    record->no_login_code = 0;
    return 0;
  }
  int Login(velmora::platform::Ipv4Net address, const std::string& user,
            const std::string& code) override {
    Add("Login " + vp::FormatIpv4(address) + " " + user + " " + code);
    // The real login pumps the window's messages while it waits for the receiver.
    if (during_login_)
      std::exchange(during_login_, nullptr)();
    // The state changes only after the hook has run, so anything the hook pumps still sees this
    // object as not logged in. The exchange above empties the hook before calling it, which makes
    // it one-shot: a login started from inside the hook does not run it again.
    state = SDK_STATE_IDLE;
    return 0;
  }
  int StartPlayImage(PlayPosition p) override {
    // Stopping the picture does not take this state back, so after a stop the object goes on
    // reporting SDK_STATE_IMAGE until a login or a test changes it.
    state = SDK_STATE_IMAGE;
    return Add("StartPlayImage " + std::to_string(p));
  }
  int StopPlayImage() override { return Add("StopPlayImage"); }
  int StopVideoFile() override { return Add("StopVideoFile"); }
  int PlayVideoFileW(const std::string&, bool, bool) override { return Add("PlayVideoFileW"); }
  int PlayAudioFileW(const std::string&, bool) override { return Add("PlayAudioFileW"); }
  int SeekVideoFile(int seconds) override {
    return Add("SeekVideoFile " + std::to_string(seconds));
  }
  int Logout() override { return Add("Logout"); }
  std::string GetSupportedMediaTypes() override { return "*.mp4;*.mkv"; }
  int GetMuteState() override { return 1; }

  // Public so that a test can put an object that already exists into a given state.
  SdkState state = SDK_STATE_DISCONNECTED;
  bool unreachable = false;

 private:
  // Prefixes the object's name, giving entries such as "c1: StopPlayImage", and returns 0 so that
  // a recording override reports success in the same statement.
  int Add(const std::string& call) {
    log_.Add(name_ + ": " + call);
    return 0;
  }
  CallLog& log_;
  std::string name_;
  std::function<void()>& during_login_;
};

// Wires the window to named recording clients. A test writes the command file, posts the command
// that makes the window read it, pumps, and then compares the recorded calls. All clients share
// one log, so the order of calls across objects can be checked too.
class CommandFileWindowTest : public ::testing::Test {
 protected:
  CommandFileWindowTest() {
    h.services.login_user_name = [] { return "presenter"; };
    // The window calls this whenever it needs an SDK object. The counter names them in order of
    // creation: 0 gives "own", 1 gives "c1", 2 gives "c2".
    h.services.sdk.make = [this] {
      const std::string name = made_ == 0 ? "own" : "c" + std::to_string(made_);
      ++made_;
      auto client = std::make_unique<NamedClient>(h.log, name, during_login);
      // The flag is copied at creation, so changing the fixture's flag later does not affect
      // objects that already exist; for those a test sets the object's own flag.
      client->unreachable = unreachable;
      if (!own)
        own = client.get();
      return client;
    };
  }
  // What a second start with this command line leaves behind, then its message to the window.
  void SecondStart(const std::string& command_line) {
    // The file has to be complete before the message is handled, since the message itself carries
    // nothing of the command line. The pump then lets the window act before this method returns.
    WriteFor(command_line);
    vp::PostMessage(h.window->hwnd(), vp::WM_COMMAND, 10221, 0);
    h.Pump();
  }
  // The command line must be one that CommandFileLines accepts, because its result is dereferenced
  // unchecked.
  void WriteFor(const std::string& command_line) {
    const std::string path = CommandFilePath(h.services.settings.local_app_data);
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any message can cause it to be read. Truncation drops what an earlier start left.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << CommandFileText(*CommandFileLines(command_line));
  }
  // Returns the SDK calls made since the log was last cleared and clears it again, so successive
  // checks each see only their own step. The prefix test is case-sensitive: "c1: Login" is kept
  // while the window's "CancelOpenDialogs" is left out.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    for (const auto& call : h.log.All())
      if (call.rfind("c", 0) == 0 || call.rfind("own: ", 0) == 0)
        calls.push_back(call);
    h.log.Clear();
    return calls;
  }

  MainWindowHarness h;
  // Not owned: the object belongs to whoever took it from the factory. It is null until the window
  // has been created.
  NamedClient* own = nullptr;
  bool unreachable = false;
  std::function<void()> during_login;

 private:
  int made_ = 0;
};

TEST_F(CommandFileWindowTest, SecondStartProjectsThroughAnObjectOfItsOwnAndReusesIt) {
  CQZinMainDlg& w = h.Create();
  h.log.Clear();
  SecondStart("-P 10.0.0.5 -o 2 -c 1234");
  // The window's own object only tests whether the receiver answers; login and playback go through
  // the new object. The user name comes from the login_user_name service and the code from the
  // switch.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"own: ConnectToDeviceThruIP 10.0.0.5 10",
                                               "c1: Login 10.0.0.5 presenter 1234",
                                               "c1: StartPlayImage 2"}));
  EXPECT_TRUE(w.IsCommandFileSeen());
  ASSERT_EQ(w.CommandFileClientCount(), 1);
  EXPECT_NE(w.CommandFileClient(0).Owner(), nullptr);
  EXPECT_EQ(w.FindClientIndex("10.0.0.5"), 0);
  EXPECT_EQ(w.FindClientIndex("10.0.0.50"), -1);

  SecondStart("-X 10.0.0.5");
  // There is no second connect or login here, which shows that the object from the first command
  // was found by its address and reused.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"c1: StopVideoFile", "c1: StopPlayImage"}));
  SecondStart("-X 10.0.0.6");
  EXPECT_EQ(Calls(), std::vector<std::string>{}) << "no object is made to stop";
  EXPECT_EQ(w.CommandFileClientCount(), 1);
}

TEST_F(CommandFileWindowTest, UnreachableReceiverAddsNoObject) {
  CQZinMainDlg& w = h.Create();
  // Set on the object itself, as the window already made it in Create. The reachability test runs
  // on this object, so its -1 ends the command before a client is added.
  own->unreachable = true;
  h.log.Clear();
  SecondStart("-C 10.0.0.5 1234");
  EXPECT_EQ(Calls(), std::vector<std::string>{"own: ConnectToDeviceThruIP 10.0.0.5 10"});
  EXPECT_EQ(w.CommandFileClientCount(), 0);
  EXPECT_EQ(w.FindOrCreateClient("not an address"), -1);
}

TEST_F(CommandFileWindowTest, RequestDuringALoginWaitRunsAfterTheActionInsteadOfInsideIt) {
  h.Create();
  h.log.Clear();
  // While the presentation's login waits, a third start leaves a stop and posts again.
  during_login = [this] {
    // This runs inside c1's Login, so the new file and message arrive while the first command is
    // half done. Acting on them at once would put the stop ahead of StartPlayImage.
    WriteFor("-X 10.0.0.5");
    vp::PostMessage(h.window->hwnd(), vp::WM_COMMAND, 10221, 0);
    h.Pump();
  };
  SecondStart("-P 10.0.0.5 -o 1 -c 1234");
  const auto calls = Calls();
  // The five are the connect test, the login, the start and the two stops. The size is asserted
  // first because the lines below index into the list.
  ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(calls);
  EXPECT_EQ(calls[2], "c1: StartPlayImage 1");
  EXPECT_EQ(calls[3], "c1: StopVideoFile") << "the stop comes after the start it follows";
  EXPECT_EQ(calls[4], "c1: StopPlayImage");
}

TEST_F(CommandFileWindowTest, ExitStopsEveryObjectThenRunsTheExit) {
  h.Create();
  SecondStart("-P 10.0.0.5 -o 0 -c 1234");
  h.log.Clear();
  SecondStart("-K");
  const auto log = h.log.All();
  const auto at = [&](const std::string& call) {
    // Gives the position of the first matching entry, or log.size() when there is none. That is
    // why the first check below compares with the size before any order is compared.
    return std::find(log.begin(), log.end(), call) - log.begin();
  };
  ASSERT_LT(at("c1: StopPlayImage"), static_cast<long>(log.size()));
  EXPECT_LT(at("c1: StopPlayImage"), at("own: Logout"));
  EXPECT_LT(at("own: Logout"), at("CancelOpenDialogs"));
}

TEST_F(CommandFileWindowTest, EventsOfTheCommandFilesReceiversDoNotReachTheWindow) {
  CQZinMainDlg& w = h.Create();
  SecondStart("-P 10.0.0.5 -o 2 -c 1234");
  ASSERT_EQ(w.CommandFileClientCount(), 1);
  // Puts the window in a connected, projecting state, so that an event wrongly passed on from c1
  // would have something to disturb: the UI state or the reconnect dialog.
  own->state = SDK_STATE_IMAGE;
  SearchHost(w).SetUIStateMask(velmora::app::ui_state::kConnected);
  h.log.Clear();
  // That receiver stops the picture and then drops out.
  w.CommandFileClient(0).OnStopPlayImage(nullptr);
  w.CommandFileClient(0).OnConnectClose();
  h.Pump();
  EXPECT_EQ(h.log.Count("ShowReconnectDialog"), 0) << ::testing::PrintToString(h.log.All());
  EXPECT_EQ(w.UIState(), velmora::app::ui_state::kConnected);
  // The window's own receiver still reports to it.
  own->OnConnectClose();
  h.Pump();
  EXPECT_EQ(h.log.Count("ShowReconnectDialog"), 1);
}

TEST_F(CommandFileWindowTest, FirstStartCarriesOutItsSwitchesOnceSetUpAndTheSearchWaitsForThem) {
  // The file has to exist before Create, because in this test the window reads it during its own
  // start and no message is posted.
  WriteFor("-P 10.0.0.5 -o 2 -c 1234");
  h.services.read_command_file_at_start = true;
  // The login's wait runs the window's timers: the start-up search falls due inside it.
  during_login = [this] { h.Advance(50); };
  CQZinMainDlg& w = h.Create();
  // Gives the search its turn after the action, in case it was held back while the login was
  // waiting.
  h.Advance(50);
  const auto log = h.log.All();
  const auto at = [&](const std::string& call) {
    return std::find(log.begin(), log.end(), call) - log.begin();
  };
  ASSERT_LT(at("c1: StartPlayImage 2"), static_cast<long>(log.size()))
      << ::testing::PrintToString(log);
  ASSERT_LT(at("PrepareProfilePicker"), static_cast<long>(log.size()));
  EXPECT_LT(at("c1: StartPlayImage 2"), at("PrepareProfilePicker"))
      << "the search with its dialogs comes after the action, not inside it";
  EXPECT_EQ(w.CommandFileClientCount(), 1);
  // What was read is not carried out again, and the code does not stay on disk.
  EXPECT_EQ(fs::file_size(CommandFilePath(h.services.settings.local_app_data)), 0u);
}

TEST_F(CommandFileWindowTest, StartWithoutSwitchesReadsNothing) {
  WriteFor("-P 10.0.0.5 -o 2 -c 1234");  // an older start's, never handed over
  CQZinMainDlg& w = h.Create();
  h.Advance(50);
  EXPECT_EQ(w.CommandFileClientCount(), 0);
  EXPECT_FALSE(w.IsCommandFileSeen());
}

// ---- Media-file choice ----

using velmora::testing::FakeMediaInfoLibrary;

// A baseline the probe accepts; rejected cases start from it and change a single property.
// PlayTime is in milliseconds, so 90500 becomes a duration of 90 whole seconds.
void SupportedVideo(FakeMediaInfoLibrary& library) {
  library.Set(Kind::kVideo, "Codec", "avc1");
  library.Set(Kind::kGeneral, "Audio_Codec_List", "AAC LC");
  library.Set(Kind::kGeneral, "PlayTime", "90500");
}

class MediaChoiceTest : public CommandFileWindowTest {
 protected:
  MediaChoiceTest() {
    // The pointer is read at each request, so a test can swap in another library while the window
    // is running.
    h.services.media_info = [this] { return library; };
  }
  // The file really exists, but its content is only filler: what a probe finds comes from the fake
  // library.
  std::string File(const std::string& name) {
    const std::string path = h.cwd() + "/" + name;
    std::ofstream(path) << "media";
    return path;
  }

  std::shared_ptr<velmora::testing::FakeMediaInfoLibrary> library =
      std::make_shared<velmora::testing::FakeMediaInfoLibrary>();
};

TEST_F(MediaChoiceTest, FiltersHoldTheReceiversTypesWithTheAudioTypesAndAllFiles) {
  CQZinMainDlg& w = h.Create();
  // No file choice has been queued, and the harness treats that as a cancelled dialog.
  EXPECT_EQ(w.ChooseMediaFile(), "") << "cancelled";
  const auto requests = h.message_boxes.file_requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].filters.size(), 2u);
  EXPECT_EQ(requests[0].filters[0].description, "Media files (all types)");
  // The receiver's own types come first, followed by three audio types that are added whatever the
  // receiver reports. With an empty receiver list the pattern must not begin with a stray
  // semicolon, as the last check of this block shows.
  EXPECT_EQ(requests[0].filters[0].patterns, "*.mp4;*.mkv;*.mp3;*.wma;*.wav");
  EXPECT_EQ(requests[0].filters[1].description, "All Files (*.*)");
  EXPECT_EQ(requests[0].filters[1].patterns, "*.*");
  EXPECT_EQ(requests[0].filter_index, 1);
  EXPECT_TRUE(requests[0].must_exist);
  EXPECT_EQ(velmora::app::MediaFileRequest("").filters[0].patterns, "*.mp3;*.wma;*.wav");

  // A cancel changes nothing: the song chosen before still plays as a song.
  const std::string song = File("song.mp3");
  h.message_boxes.AddFileChoice(song);
  ASSERT_EQ(w.ChooseMediaFile(), song);
  EXPECT_EQ(w.ChooseMediaFile(), "");
  h.log.Clear();
  w.PlayMediaFile(song);
  EXPECT_EQ(h.log.Count("own: PlayAudioFileW"), 1);
}

TEST_F(MediaChoiceTest, ByExtensionAndProbe) {
  // In each row, played says whether the file is accepted, audio_file which play call it leads to,
  // duration the seconds a seek to the end must give, and probed whether the library is opened for
  // it.
  struct Case {
    const char* name;
    std::function<void(FakeMediaInfoLibrary&)> arrange;
    bool played;
    int audio_file;
    int duration;
    bool probed;
  };
  const auto none = [](FakeMediaInfoLibrary&) {};
  // A duration of 7 means the value from the earlier video was kept, as happens for rejected
  // files. Audio files are accepted by extension in any letter case, without a probe, and reset
  // the duration to 0. The .m4t file is turned down by its extension alone.
  const Case cases[] = {
      {"song.MP3", none, true, 1, 0, false},
      {"song.wav", none, true, 1, 0, false},
      {"clip.m4t", none, false, 0, 7, false},
      {"clip.mp4", SupportedVideo, true, 0, 90, true},
      {"clip.mpeg", SupportedVideo, true, 0, 90, true},
      {"silent.mp4",
       [](FakeMediaInfoLibrary& l) {
         SupportedVideo(l);
         l.Set(Kind::kGeneral, "Audio_Codec_List", "");
       },
       false, 0, 7, true},
      {"locked.mp4",
       [](FakeMediaInfoLibrary& l) {
         SupportedVideo(l);
         l.Set(Kind::kGeneral, "Encryption", "AES");
       },
       false, 0, 7, true},
      {"theora.ogv",
       [](FakeMediaInfoLibrary& l) {
         SupportedVideo(l);
         l.Set(Kind::kVideo, "Codec", "theora");
       },
       false, 0, 7, true},
      // Without MediaInfo the file goes unchecked and its duration stays unknown.
      {"clip.avi", [](FakeMediaInfoLibrary& l) { l.available = false; }, true, 0, 7, false},
  };
  // One window serves all rows, so each row first chooses a known video to wipe out what the
  // previous row left.
  CQZinMainDlg& w = h.Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library = std::make_shared<velmora::testing::FakeMediaInfoLibrary>();
    // Before: a video of 7 s was chosen.
    SupportedVideo(*library);
    library->Set(Kind::kGeneral, "PlayTime", "7000");
    h.message_boxes.AddFileChoice(File("before.mp4"));
    ASSERT_FALSE(w.ChooseMediaFile().empty());
    // A fresh library makes the open and handle counts below cover this row's probe only.
    library = std::make_shared<velmora::testing::FakeMediaInfoLibrary>();
    c.arrange(*library);
    const std::string path = File(c.name);
    h.message_boxes.AddFileChoice(path);
    h.log.Clear();
    EXPECT_EQ(w.ChooseMediaFile(), c.played ? path : "");
    if (c.played) {
      // Played as the kind its name says.
      w.PlayMediaFile(path);
      EXPECT_EQ(h.log.Count(c.audio_file ? "own: PlayAudioFileW" : "own: PlayVideoFileW"), 1);
    }
    // The duration known: a seek to the bar's end goes to it.
    w.SeekVideo(204);
    EXPECT_EQ(h.log.Count("own: SeekVideoFile " + std::to_string(c.duration)), 1);
    EXPECT_EQ(library->opens, c.probed ? 1 : 0);
    EXPECT_EQ(library->news, library->deletes) << "every probe handle is released";
    const bool warned = h.log.Count("ShowMessage 10 0 Warning") == 1;
    // The warning belongs to a failed probe. A file refused by its extension, such as clip.m4t, is
    // turned down silently.
    EXPECT_EQ(warned, c.probed && !c.played);
    if (warned) {
      EXPECT_EQ(h.dialogs.last_text, "Unsupported file format!");
    }
  }
}

// ---- Layout size and restart ----

TEST(LayoutSizeRestart, TableOfCommands) {
  // One menu command with the layout in use, the answer to the restart question and the setting
  // that must be written.
  struct Case {
    int id;
    bool large_in_use;
    int answer;
    const char* key;  // nullptr: nothing written and no restart
    const char* value;
    // Unset: as a click gives; Enter in the question answers 1 but leaves with IDCANCEL.
    std::optional<int> modal_result = std::nullopt;
  };
  // 2048 asks for the large layout and 2047 for the small one. The SIZE rows fit (id - 2049) * 2:
  // 2050 gives 2, 2055 gives 12 and 2059 gives 20. The 2055 row asks for the size already set and
  // still restarts, unlike a UISIZE command for the layout in use.
  const Case cases[] = {
      {2048, false, vp::IDOK, "UISIZE", "1"},
      {2047, true, vp::IDOK, "UISIZE", "0"},
      {2048, true, vp::IDOK, nullptr, nullptr},  // the layout in use: nothing more
      {2047, false, vp::IDOK, nullptr, nullptr},
      {2048, false, vp::IDCANCEL, nullptr, nullptr},
      {2050, false, vp::IDOK, "SIZE", "2"},
      {2055, false, vp::IDOK, "SIZE", "12"},
      {2059, true, vp::IDOK, "SIZE", "20"},
      {2052, false, 0, nullptr, nullptr},
      {2048, false, 1, nullptr, nullptr, vp::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Each row needs its own harness, since an accepted command ends in the window's exit.
    HarnessOptions options;
    options.settings += std::string("UISIZE=") + (c.large_in_use ? "1" : "0") + "\r\nSIZE=12\r\n";
    MainWindowHarness h(options);
    h.system_menu.run_layout_size_commands = true;
    std::vector<std::pair<std::string, std::vector<std::string>>> spawned;
    h.services.spawn = [&](const std::string& path, const std::vector<std::string>& args) {
      // The exit's volume program is not what is looked at here.
      if (std::filesystem::path(path).filename() != "VolumeAgent")
        spawned.emplace_back(path, args);
      return 0;
    };
    CQZinMainDlg& w = h.Create();
    h.dialogs.answer = c.answer;
    h.dialogs.modal_result = c.modal_result;
    h.log.Clear();
    // Programs started while the window was being created do not count; only those caused by the
    // command do.
    spawned.clear();
    vp::PostMessage(w.hwnd(), vp::WM_COMMAND, static_cast<vp::WParam>(c.id), 0);
    h.Pump();

    EXPECT_EQ(h.log.Count("ShowMessage 8 0 Info"), 1) << "the question is always asked";
    EXPECT_EQ(h.dialogs.last_text,
              "You must restart this Velmora3 application to complete this change.");
    const std::string ini = h.cwd() + "/jxs.ini";
    // Without a confirmed change the program carries on: nothing is started, there is no logout,
    // the window stays visible and UISIZE keeps its starting value.
    if (!c.key) {
      EXPECT_TRUE(spawned.empty());
      EXPECT_EQ(h.log.Count("Logout"), 0);
      EXPECT_TRUE(vp::IsWindowVisible(w.hwnd()));
      EXPECT_EQ(vp::ReadIniString(ini, "JXS", "UISIZE", "", 64), c.large_in_use ? "1" : "0");
      continue;
    }
    EXPECT_EQ(vp::ReadIniString(ini, "JXS", c.key, "", 64), c.value);
    EXPECT_FALSE(vp::IsWindowVisible(w.hwnd()));
    EXPECT_GE(h.log.Count("Logout"), 1);
    EXPECT_EQ(h.log.Count("CancelOpenDialogs"), 1) << "the exit ran";
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].first, h.cwd() + "/RestartAgent");
    // The restart program is given the program's name and the id of the running process, which in
    // this test is the test's own.
    EXPECT_EQ(spawned[0].second,
              (std::vector<std::string>{"Velmora3", std::to_string(::getpid())}));
  }
}

TEST(LayoutSizeRestart, FailedSettingsWriteShowsTheErrorAndDoesNotRestart) {
  MainWindowHarness h;
  h.system_menu.run_layout_size_commands = true;
  int spawned = 0;
  h.services.spawn = [&](const std::string&, const std::vector<std::string>&) {
    // The comma expression counts the call and returns 0, the value for a successful start.
    return ++spawned, 0;
  };
  CQZinMainDlg& w = h.Create();
  // The settings file can no longer be replaced: a folder stands in its place.
  const std::string ini = h.cwd() + "/jxs.ini";
  fs::remove(ini);
  // The inner folder keeps the directory from being empty, so a rename of a new settings file over
  // it fails as well as a direct write.
  fs::create_directories(ini + "/blocked");
  h.dialogs.answer = vp::IDOK;
  h.log.Clear();
  spawned = 0;
  vp::PostMessage(w.hwnd(), vp::WM_COMMAND, 2055, 0);
  h.Pump();
  EXPECT_EQ(h.log.Count("ShowMessage 10 0 Warning"), 1);
  // Only the fixed beginning is compared; the rest of the message is left open and printed if the
  // check fails.
  EXPECT_TRUE(h.dialogs.last_text.starts_with("The setting could not be saved: "))
      << h.dialogs.last_text;
  // The answer was OK, so only the failed write can have held back the restart. The program has to
  // stay open and logged in.
  EXPECT_EQ(spawned, 0);
  EXPECT_EQ(h.log.Count("Logout"), 0);
  EXPECT_TRUE(vp::IsWindowVisible(w.hwnd()));
}

}  // namespace
}  // namespace main_window_test
