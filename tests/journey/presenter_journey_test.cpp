// The presenter's journey with the main program: Velmora3 started as a process on a display of
// its own, driven through XTest at the places its layout tables give, and watched from outside.
// Each step saves what the screen shows to the test artefacts; a failing step names itself and
// its screenshot, and the steps after it are not taken.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JXSClientSDK/JXSClient/SdkTypes.h"
#include "app/settings/main_settings.h"
#include "app/system_menu/system_menu_model.h"
#include "base/data_folder/settings_file.h"
#include "dialogs/layout/layout_tables.h"
#include "platform/gfx/png.h"
#include "platform/system/ini_file.h"
#include "platform/system/process.h"
#include "platform/ui/file_chooser_window.h"
#include "tests/media/http_test_client.h"
#include "tests/support/required_tool.h"
#include "tests/support/whole_program_test.h"
#include "tools/desktop-driver/presenter_steps.h"
#include "tools/desktop-driver/receiver_ports.h"
#include "tools/desktop-driver/skin_places.h"
#include "tools/desktop-driver/x_desktop_driver.h"
#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"

using velmora::dialogs::MainWindowLayoutTable;
using velmora::dialogs::SkinLayoutTable;

namespace {

namespace vp = velmora::platform;
using velmora::testing::Eventually;
using namespace std::chrono_literals;

using namespace velmora::desktop_driver;
namespace wire = velmora::test_receiver::wire;
constexpr const char* kMainTitle = kMainWindowTitle;

// Main-window elements the journey presses, beside the full-screen button.
constexpr int kMenuButton = 10009;
constexpr int kVideoModeButton = 10030;
constexpr int kSplitTopLeftButton = 10035;
constexpr int kPauseButton = 10039;
constexpr int kStopButton = 10040;
constexpr int kRefreshButton = 10282;
constexpr int kVideoOpenButton = 10044;
constexpr int kVideoStopButton = 10045;
constexpr int kTimerBar = 10047;
// The receiver's notice that its player's buffer is full.
constexpr uint8_t kPreBufferDone = 0xB6;
// The message dialogs (one window title, whatever title they show): the question before a
// restart, the one before an exit while projecting, and their OK.
constexpr const char* kMessageTitle = "Warrning";
constexpr int kRestartQuestionMode = 8;
constexpr int kExitQuestionMode = 9;
constexpr int kMessageOk = 10218;
// The popup windows of the program's menus.
constexpr const char* kMenuClass = "BitmapMenu";
// The program's file chooser.
constexpr const char* kFileChooserTitle = "Open";
// The receiver's features: media play at offset 2 after the blank, split positions at 7.
constexpr const char* kMediaAndSplitFeatures = "QZELM 0100001";

// The rows of the system menu the program builds for this state, and the row of a command
// (at the top level, or in the submenu it opens).
MenuRows RowsOf(const std::vector<velmora::app::SystemMenuItem>& items) {
  MenuRows rows;
  for (const auto& item : items)
    rows.separators.push_back(item.separator);
  return rows;
}
size_t RowOf(const std::vector<velmora::app::SystemMenuItem>& items, int command) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].separator && items[i].command == command)
      return i;
  }
  return items.size();
}
velmora::app::SystemMenuModel SystemMenuWhileConnected() {
  velmora::app::SystemMenuState state;
  state.sdk_state = SDK_STATE_IDLE;
  state.media_supported = true;
  return velmora::app::BuildSystemMenuModel(state);
}

// A two-second video with sound, in formats receivers play; false without ffmpeg.
bool MakeVideo(const std::filesystem::path& out) {
  const std::vector<std::string> args = {
      "-nostdin", "-loglevel", "error",     "-y",
      "-f",       "lavfi",     "-i",        "testsrc=size=160x120:rate=10",
      "-f",       "lavfi",     "-i",        "sine=frequency=440:sample_rate=44100",
      "-t",       "2",         "-c:v",      "libx264",
      "-c:a",     "aac",       out.string()};
  for (const char* ffmpeg : {"/usr/bin/ffmpeg", "/usr/local/bin/ffmpeg"}) {
    std::string output;
    int exit_code = -1;
    if (::access(ffmpeg, X_OK) == 0 && vp::RunAndCapture(ffmpeg, args, &output, &exit_code) == 0)
      return exit_code == 0 && std::filesystem::exists(out);
  }
  return false;
}

// The threads of a process, other than its first, that were given no name of their own: a new
// thread starts with its maker's name, so such a thread still shows the process's.
std::vector<std::string> UnnamedThreads(pid_t pid) {
  const std::filesystem::path process = "/proc/" + std::to_string(pid);
  const auto comm = [](const std::filesystem::path& folder) {
    std::string name;
    std::getline(std::ifstream(folder / "comm"), name);
    return name;
  };
  const std::string process_name = comm(process);
  std::vector<std::string> unnamed;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
    if (task.path().filename() != std::to_string(pid) && comm(task.path()) == process_name)
      unnamed.push_back(task.path().filename().string());
  }
  return unnamed;
}

// A thread names itself as its first step: one caught before that is looked at again.
void ExpectEveryThreadNamed(pid_t program) {
  std::vector<std::string> unnamed;
  EXPECT_TRUE(Eventually([&] { return (unnamed = UnnamedThreads(program)).empty(); }, 5s))
      << "threads without a name of their own: " << ::testing::PrintToString(unnamed);
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The share of the pixels of `rect` that the receiver's canvas shows as the screen does (each
// colour within the coder's loss). A picture in a quarter of the receiver's screen is the screen
// at half size from the canvas's corner: `shrink` 2 compares each canvas pixel with the mean of
// the 2 x 2 screen pixels it stands for.
double ShareAlike(const velmora::receiver::Canvas& canvas, const vp::Surface& screen,
                  const vp::Rect& rect, int shrink = 1) {
  long alike = 0, all = 0;
  for (int y = rect.top; y + shrink <= rect.bottom; y += shrink) {
    for (int x = rect.left; x + shrink <= rect.right; x += shrink) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < shrink; ++dy) {
        for (int dx = 0; dx < shrink; ++dx) {
          const uint32_t s = screen.Pixel(x + dx, y + dy);
          r += (s >> 16) & 0xFF;
          g += (s >> 8) & 0xFF;
          b += s & 0xFF;
        }
      }
      const int n = shrink * shrink;
      const auto c = canvas.Pixel(x / shrink, y / shrink);
      alike += (std::abs(c.r - r / n) <= 48 && std::abs(c.g - g / n) <= 48 &&
                std::abs(c.b - b / n) <= 48)
                   ? 1
                   : 0;
      ++all;
    }
  }
  return all ? double(alike) / double(all) : 0.0;
}

// The share of the pixels two pictures of one size have alike.
double ShareAlike(const vp::Surface& a, const vp::Surface& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.empty())
    return 0.0;
  long alike = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x)
      alike += a.Pixel(x, y) == b.Pixel(x, y) ? 1 : 0;
  }
  return double(alike) / (double(a.width()) * a.height());
}

// The program's settings, data and instance lock stay in this test's folders: its settings file
// lives in the folder it starts in, and the restarted program starts in the same one.
class PresenterJourney : public velmora::testing::WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The settings file an earlier run left, with nothing set but the two logs, which a failed
    // step keeps: every other setting reads as its default, as in the file shipped beside the
    // program.
    const auto work = start_folder();
    std::ofstream(work / velmora::base::kSettingsFileName)
        << "[JXS]\nLogFile=" << (work / "sdk.log").string() << "\nLogLevel=DEBUG\n"
        << "LogFile2=" << (work / "client.log").string() << "\n";
    std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  }

  void TearDown() override {
    for (pid_t pid : restarted_)
      vp::TerminateProcess(pid, vp::Clock::Duration(5'000), vp::RealClock::Instance());
    WholeProgramTest::TearDown();
  }

  // Runs one step of the journey: its checks, then a screenshot. A failure inside names the
  // step; the caller stops at the first failed step.
  bool Step(const std::string& name, const std::function<void()>& checks) {
    ++step_;
    const std::string shot =
        std::string(VELMORA_ARTEFACT_DIR) + "/" + std::to_string(step_) + "-" + Slug(name) + ".png";
    {
      SCOPED_TRACE("journey step " + std::to_string(step_) + " \"" + name + "\"");
      checks();
    }
    const vp::Size screen = desk().ScreenSize();
    const bool saved = vp::WritePngFile(desk().Grab({0, 0, screen.width, screen.height}), shot);
    if (HasFailure()) {
      // The program's logs go beside the screenshot.
      std::error_code error;
      const auto logs = std::filesystem::path(VELMORA_ARTEFACT_DIR) / "logs";
      std::filesystem::remove_all(logs, error);
      std::filesystem::create_directories(logs, error);
      for (const char* log : {"sdk.log", "client.log"})
        std::filesystem::copy(start_folder() / log, logs / log, error);
      ADD_FAILURE() << "journey step " << step_ << " \"" << name << "\" failed; the screen "
                    << (saved ? "is saved in " + shot : "could not be saved")
                    << ", the program's logs in " << logs;
      return false;
    }
    return true;
  }

  pid_t StartProgram(const std::vector<std::string>& args) { return Start(VELMORA3_PATH, args); }

  // The test receiver on the loopback network, at the ports the program looks at, with a
  // screen as large as this display's, a login code of its own, media play and split positions;
  // it fetches every media URL it is given.
  void StartReceiver() {
    ports_lock_ = std::make_unique<ReceiverPortsLock>();
    ASSERT_TRUE(ports_lock_->held());
    velmora::test_receiver::ReceiverConfig config;
    config.control_port = kReceiverControlPort;
    config.discovery_port = kReceiverDiscoveryPort;
    config.login_code = std::to_string(std::random_device()() % 9000 + 1000);
    config.feature = kMediaAndSplitFeatures;
    config.media_port = velmora::testing::FreeLoopbackPort();
    const vp::Size screen = desk().ScreenSize();
    config.width = static_cast<uint16_t>(screen.width);
    config.height = static_cast<uint16_t>(screen.height);
    receiver_ = std::make_unique<velmora::test_receiver::TestReceiver>(config);
    image_ =
        std::make_unique<velmora::test_receiver::ImageStreamServer>(screen.width, screen.height);
    receiver_->SetImageConnectionHandler(image_->Handler());
    receiver_->SetMediaFetching(true);
    ASSERT_EQ(receiver_->Start(), 0) << "the receiver's ports are taken on this machine";
  }

  // The accepted logins the receiver has seen with its own login code.
  size_t AcceptedLogins() {
    size_t n = 0;
    for (const auto& login : receiver_->Logins())
      n += login.accepted ? 1 : 0;
    return n;
  }

  // Picture starts the receiver got (with or without acknowledged blocks), and the position
  // byte of the last one (-1 before the first).
  size_t Starts() {
    return receiver_->CountFrames(wire::kStartPlayImage) +
           receiver_->CountFrames(wire::kStartPlayAckImage);
  }
  int LastStartPosition() {
    int position = -1;
    for (const auto& frame : receiver_->Frames()) {
      const bool start =
          frame.code == wire::kStartPlayImage || frame.code == wire::kStartPlayAckImage;
      if (frame.kind == velmora::test_receiver::Frame::Kind::kCommand && start &&
          !frame.payload.empty())
        position = frame.payload[0];
    }
    return position;
  }

  // Waits until the receiver's canvas shows what the screen shows in `rect` (at 1 / `shrink` of
  // its size from the canvas's corner); the canvas goes to the test artefacts.
  void ExpectReceivedPicture(const vp::Rect& rect, int shrink = 1) {
    // Halving the picture blurs its edges a little more.
    const double wanted = shrink == 1 ? 0.95 : 0.9;
    double share = 0;
    velmora::receiver::Canvas canvas(0, 0);
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      const vp::Size screen = desk().ScreenSize();
      const vp::Surface shown = desk().Grab({0, 0, screen.width, screen.height});
      canvas = image_->CanvasCopy();
      share = ShareAlike(canvas, shown, rect, shrink);
      if (share >= wanted)
        break;
      std::this_thread::sleep_for(200ms);
    }
    std::string error;
    canvas.SavePng(
        std::string(VELMORA_ARTEFACT_DIR) + "/received-" + std::to_string(step_) + ".png", error);
    EXPECT_GE(share, wanted) << "the receiver's picture matches the screen in " << share * 100
                             << "% of the window's pixels";
  }

  // Clicks an element of the main window that starts the picture, and waits until the picture
  // runs: a new image connection bringing blocks, the canvas matching the screen in `rect`. The
  // program takes no other button until the start is done. A start at a new position asks the
  // receiver first (`position`); the resume of a paused picture only opens a new connection.
  void StartPictureWith(int ctrl_id, std::optional<int> position, const vp::Rect& rect,
                        int shrink) {
    const size_t starts = Starts(), blocks = image_->BlockCount();
    const int connections = image_->ConnectionCount();
    ASSERT_EQ(ClickInMainWindow(desk(), ctrl_id), "");
    EXPECT_TRUE(Eventually([&] {
      return image_->ConnectionCount() > connections && image_->BlockCount() > blocks;
    })) << "no picture came";
    if (position) {
      EXPECT_EQ(Starts(), starts + 1);
      EXPECT_EQ(LastStartPosition(), *position);
    } else {
      EXPECT_EQ(Starts(), starts);
    }
    ExpectReceivedPicture(rect, shrink);
  }

  // Saves what the screen shows now to the test artefacts, as NAME.png.
  void SaveScreen(const std::string& name) {
    const vp::Size screen = desk().ScreenSize();
    vp::WritePngFile(desk().Grab({0, 0, screen.width, screen.height}),
                     std::string(VELMORA_ARTEFACT_DIR) + "/" + name + ".png");
  }

  // The main window once it is shown.
  std::optional<TopLevel> MainWindow(std::chrono::milliseconds timeout = 30s) {
    return desk().WaitForTopLevel(kMainTitle, timeout);
  }

  // A value of the program's settings file (in the folder it started in); "" when absent.
  std::string Setting(const char* key) {
    return vp::ReadIniString((start_folder() / velmora::base::kSettingsFileName).string(),
                             velmora::base::kSettingsSection, key, "", 256);
  }

  static std::string Slug(const std::string& name) {
    std::string slug;
    for (char c : name)
      slug += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return slug;
  }

  // Programs started by the restart agent, not by this test.
  std::vector<pid_t> restarted_;
  int step_ = 0;
  std::unique_ptr<ReceiverPortsLock> ports_lock_;
  std::unique_ptr<velmora::test_receiver::TestReceiver> receiver_;
  std::unique_ptr<velmora::test_receiver::ImageStreamServer> image_;
};

TEST_F(PresenterJourney, FromTheFirstStartThroughProjectionMediaAndMenuToARestart) {
  pid_t program = 0;
  std::optional<TopLevel> main_window;
  const auto& code = [&]() -> const std::string& { return receiver_->config().login_code; };
  const std::filesystem::path video = home() / "clip.mp4";
  if (!MakeVideo(video))
    VELMORA_SKIP_WITHOUT_TOOL("ffmpeg (with libx264)");
  if (!Step("start", [&] {
        ASSERT_NO_FATAL_FAILURE(StartReceiver());
        ASSERT_GT(program = StartProgram({}), 0);
        main_window = MainWindow();
        ASSERT_TRUE(main_window) << "no window titled " << kMainTitle;
        // Built from the compact table, on the screen as a whole.
        const SkinLayoutTable table =
            velmora::desktop_driver::MainWindowTableFor(main_window->rect);
        EXPECT_EQ(main_window->rect.Width(), table.front().m_nWidth);
        EXPECT_EQ(main_window->rect.Height(), table.front().m_nHeight);
        const vp::Size screen = desk().ScreenSize();
        EXPECT_TRUE(main_window->rect.Intersect({0, 0, screen.width, screen.height}) ==
                    main_window->rect);
      }))
    return;
  if (!Step("the start-up search finds the test receiver", [&] {
        EXPECT_TRUE(ServerListAfterWifiStep(desk(), 30s)) << "no server list";
        EXPECT_GT(receiver_->DiscoveryProbes(), 0u);
      }))
    return;
  if (!Step("pick it in the server list", [&] {
        // The only receiver found is the list's chosen row.
        ASSERT_EQ(ClickInDialog(desk(), kServerListTitle, kServerListMode, kServerListOk), "");
        EXPECT_TRUE(desk().WaitForTopLevel(kLoginTitle, 20s)) << "no login dialog";
        EXPECT_TRUE(desk().WaitUntilGone(kServerListTitle, 5s));
      }))
    return;
  if (!Step("type the login code", [&] {
        ASSERT_EQ(ClickInDialog(desk(), kLoginTitle, kLoginMode, kLoginCodeEdit), "");
        ASSERT_TRUE(desk().TypeText(code()));
        ASSERT_EQ(ClickInDialog(desk(), kLoginTitle, kLoginMode, kLoginOk), "");
        EXPECT_TRUE(desk().WaitUntilGone(kLoginTitle, 20s));
        EXPECT_TRUE(Eventually([&] { return AcceptedLogins() == 1; }));
        // The receiver reports nothing shown: the login starts the picture, full screen.
        EXPECT_TRUE(Eventually([&] { return Starts() == 1 && image_->BlockCount() > 0; }))
            << "the login started no picture";
        EXPECT_EQ(LastStartPosition(), PLAY_POSITION_FULL);
        const vp::Surface shown = desk().Grab(main_window->rect);
        EXPECT_TRUE(
            vp::WritePngFile(shown, std::string(VELMORA_ARTEFACT_DIR) + "/main-window.png"));
      }))
    return;
  if (!Step("project full screen", [&] {
        main_window = MainWindow();
        ASSERT_TRUE(main_window);
        // The picture the login started is stopped first, so the button starts one anew.
        const size_t stops = receiver_->CountFrames(wire::kStopPlayImage);
        ASSERT_EQ(ClickInMainWindow(desk(), kStopButton), "");
        ASSERT_TRUE(Eventually([&] {
          return receiver_->CountFrames(wire::kStopPlayImage) > stops;
        })) << "the stop button stopped nothing";
        StartPictureWith(kFullScreenButton, PLAY_POSITION_FULL, main_window->rect, 1);
      }))
    return;
  if (!Step("switch to a split position", [&] {
        // The receiver shows the screen in its top-left quarter.
        StartPictureWith(kSplitTopLeftButton, PLAY_POSITION_TOP_LEFT, main_window->rect, 2);
        // Every thread of the projecting program carries its own name.
        ExpectEveryThreadNamed(program);
      }))
    return;
  if (!Step("pause and resume", [&] {
        // While paused, the refresh button beside the pause button is enabled.
        const auto refresh = ElementOnScreen(MainWindowTableFor(main_window->rect), kRefreshButton,
                                             main_window->rect);
        ASSERT_TRUE(refresh);
        const vp::Surface playing = desk().Grab(*refresh);
        const int connections = image_->ConnectionCount();
        ASSERT_EQ(ClickInMainWindow(desk(), kPauseButton), "");
        ASSERT_TRUE(Eventually([&] { return ShareAlike(desk().Grab(*refresh), playing) < 0.9; }))
            << "the window shows no pause";
        // The pause holds the picture on this side, over the open image connection: while the
        // pointer, which the picture shows, moves over the window, no block comes. (A wait
        // without a condition: what is checked is that nothing arrives.) The resume sends the
        // picture again, where it was, on a new connection.
        const size_t blocks = image_->BlockCount();
        desk().MovePointer({main_window->rect.left + 5, main_window->rect.bottom - 5});
        std::this_thread::sleep_for(2500ms);
        EXPECT_EQ(image_->BlockCount(), blocks) << "blocks came while paused";
        EXPECT_EQ(receiver_->CountFrames(wire::kPausePlayImage), 0u);
        EXPECT_EQ(image_->ConnectionCount(), connections);
        StartPictureWith(kPauseButton, std::nullopt, main_window->rect, 2);
        EXPECT_TRUE(Eventually([&] { return ShareAlike(desk().Grab(*refresh), playing) > 0.99; }))
            << "the window shows no resume";
      }))
    return;
  if (!Step("choose a video file in the file chooser and play it", [&] {
        ASSERT_EQ(ClickInMainWindow(desk(), kVideoModeButton), "");
        // The mode switch stops the picture; a click while that request waits is ignored, as
        // every click is while the program is busy, so a slow machine clicks again.
        std::optional<TopLevel> chooser;
        for (int attempt = 0; attempt < 4 && !chooser; ++attempt) {
          ASSERT_EQ(ClickInMainWindow(desk(), kVideoOpenButton), "");
          chooser = desk().WaitForTopLevel(kFileChooserTitle, 5s);
        }
        ASSERT_TRUE(chooser) << "no file chooser";
        // Typing goes into the chooser's path field; its Open button takes the file.
        ASSERT_TRUE(desk().TypeText(video.string()));
        const vp::Rect open = vp::FileChooserWindow::OkButton();
        desk().Click({chooser->rect.left + open.left + open.Width() / 2,
                      chooser->rect.top + open.top + open.Height() / 2});
        EXPECT_TRUE(desk().WaitUntilGone(kFileChooserTitle, 10s));
        ASSERT_TRUE(Eventually([&] { return !receiver_->MediaFetches().empty(); }))
            << "the receiver was given no media URL to fetch";
        const auto fetch = receiver_->MediaFetches().front();
        EXPECT_EQ(fetch.error, "") << fetch.url;
        EXPECT_EQ(fetch.status, 200) << fetch.url;
        EXPECT_TRUE(fetch.body == FileText(video))
            << "the program's media server sent " << fetch.body.size() << " bytes of "
            << std::filesystem::file_size(video);
        EXPECT_EQ(fetch.range_status, 206);
        EXPECT_EQ(fetch.range_body, FileText(video).substr(1, 8));
        // The receiver's player has filled its buffer: the program shows the play's progress.
        const auto bar =
            ElementOnScreen(MainWindowTableFor(main_window->rect), kTimerBar, main_window->rect);
        ASSERT_TRUE(bar);
        const vp::Surface at_start = desk().Grab(*bar);
        ASSERT_TRUE(receiver_->SendEvent(wire::kDeviceNotice, {kPreBufferDone}));
        EXPECT_TRUE(receiver_->WaitForAck(wire::kDeviceNotice, 10'000));
        EXPECT_TRUE(Eventually([&] { return ShareAlike(desk().Grab(*bar), at_start) < 1.0; }))
            << "the play shows no progress";
        ExpectEveryThreadNamed(program);
      }))
    return;
  if (!Step("stop", [&] {
        const size_t stops = receiver_->CountFrames(wire::kStopVideo);
        ASSERT_EQ(ClickInMainWindow(desk(), kVideoStopButton), "");
        EXPECT_TRUE(Eventually([&] { return receiver_->CountFrames(wire::kStopVideo) > stops; }))
            << "no stop of the video";
      }))
    return;
  if (!Step("open the system menu and switch an option", [&] {
        // "Auto Power Manager" is on by default; the menu switches it off and stores that.
        const auto model = SystemMenuWhileConnected();
        ASSERT_NE(Setting("AutoPowerManager"), "false");
        ASSERT_EQ(ClickInMainWindow(desk(), kMenuButton), "");
        ASSERT_EQ(desk().WaitForTopLevelsOfClass(kMenuClass, 1, 10s).size(), 1u) << "no menu";
        SaveScreen("system-menu");
        ASSERT_EQ(ClickMenuRow(desk(), 0, RowsOf(model.items),
                               RowOf(model.items, velmora::app::menu_cmd::kAutoPowerManager)),
                  "");
        EXPECT_TRUE(Eventually([&] { return Setting("AutoPowerManager") == "false"; }, 10s))
            << "the setting was not written";
        EXPECT_TRUE(Eventually([&] { return desk().FindTopLevelsOfClass(kMenuClass).empty(); }))
            << "the menu stayed open";
      }))
    return;
  if (!Step("exit through the window's close", [&] {
        ASSERT_TRUE(desk().RequestClose(*main_window));
        EXPECT_EQ(WaitForExit(program, 30s), 0);
        EXPECT_TRUE(desk().WaitUntilGone(kMainTitle, 5s));
        EXPECT_TRUE(receiver_->WaitForNoConnection(10'000)) << "the program did not log out";
      }))
    return;
  if (!Step("a second start with switches drives the running copy", [&] {
        program = StartProgram({});
        const auto list = ServerListAfterWifiStep(desk(), 30s);
        ASSERT_TRUE(list) << "no server list at the new start";
        // Present full screen on the receiver, with the login code, from the command line.
        const pid_t second = StartProgram({"-P", "127.0.0.1", "-c", code()});
        EXPECT_EQ(WaitForExit(second, 30s), 0);
        EXPECT_TRUE(Eventually([&] { return AcceptedLogins() == 2; }));
        ExpectReceivedPicture(list->rect);
      }))
    return;
  if (!Step("a -K second start ends the running copy", [&] {
        const pid_t second = StartProgram({"-K"});
        EXPECT_EQ(WaitForExit(second, 30s), 0);
        EXPECT_EQ(WaitForExit(program, 30s), 0);
        EXPECT_TRUE(desk().WaitUntilGone(kMainTitle, 5s));
        EXPECT_TRUE(receiver_->WaitForNoConnection(10'000)) << "the program did not log out";
      }))
    return;
  if (!Step("a size change restarts the program through the restart agent", [&] {
        program = StartProgram({});
        ASSERT_EQ(LogInThroughDialogs(desk(), code()), "");
        ASSERT_TRUE(Eventually([&] { return AcceptedLogins() == 3; }));
        const auto model = SystemMenuWhileConnected();
        const size_t size_row = RowOf(model.items, velmora::app::menu_cmd::kUiSize);
        ASSERT_LT(size_row, model.items.size());
        const auto& sizes = model.items[size_row].entries;
        ASSERT_EQ(ClickInMainWindow(desk(), kMenuButton), "");
        ASSERT_EQ(ClickMenuRow(desk(), 0, RowsOf(model.items), size_row), "");
        ASSERT_EQ(ClickMenuRow(desk(), 1, RowsOf(sizes),
                               RowOf(sizes, velmora::app::menu_cmd::kUiSizeLarge)),
                  "");
        ASSERT_EQ(ClickInDialog(desk(), kMessageTitle, kRestartQuestionMode, kMessageOk, 20s), "");
        EXPECT_EQ(WaitForExit(program, 30s), 0);
        EXPECT_EQ(Setting("UISIZE"), "1");
        // The agent starts the program again once this one has gone. The new process logs in
        // again; connected, its window takes the size of the large table.
        std::optional<TopLevel> restarted;
        long pid = 0;
        ASSERT_TRUE(Eventually(
            [&] {
              restarted = desk().FindTopLevel(kMainTitle);
              pid = restarted ? desk().ProcessOf(*restarted) : 0;
              return pid > 0 && pid != program;
            },
            60s))
            << "the program was not started again";
        restarted_.push_back(static_cast<pid_t>(pid));
        ASSERT_EQ(LogInThroughDialogs(desk(), code()), "");
        EXPECT_TRUE(Eventually([&] { return AcceptedLogins() == 4; }));
        const SkinLayoutTable large = MainWindowLayoutTable(true);
        EXPECT_TRUE(Eventually([&] {
          restarted = desk().FindTopLevel(kMainTitle);
          return restarted && restarted->rect.Width() == large.front().m_nWidth &&
                 restarted->rect.Height() == large.front().m_nHeight;
        })) << "the window is not at the large size";
        // Projecting since its login, as the first start was.
        ExpectReceivedPicture(restarted->rect);
        SaveScreen("restarted-window");
        // A last second start ends it; projecting since its login, it asks first.
        EXPECT_EQ(WaitForExit(StartProgram({"-K"}), 30s), 0);
        EXPECT_EQ(ClickInDialog(desk(), kMessageTitle, kExitQuestionMode, kMessageOk, 20s), "");
        EXPECT_TRUE(desk().WaitUntilGone(kMainTitle, 30s));
        EXPECT_TRUE(Eventually([&] { return !vp::IsProcessAlive(static_cast<pid_t>(pid)); }));
        EXPECT_TRUE(receiver_->WaitForNoConnection(10'000));
      }))
    return;
}

}  // namespace
