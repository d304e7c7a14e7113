// The presenter's journey with the main program: Velmora3 started as a process on a display of
// its own, driven through XTest at the places its layout tables give, and watched from outside.
// Each step saves what the screen shows to the test artefacts; a failing step names itself and
// its screenshot, and the steps after it are not taken.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <random>

#include "platform/gfx/png.h"
#include "platform/system/process.h"
#include "tests/support/required_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"
#include "tools/desktop-driver/presenter_steps.h"
#include "tools/desktop-driver/receiver_ports.h"
#include "tools/desktop-driver/skin_places.h"
#include "tools/desktop-driver/x_desktop_driver.h"
#include "tools/test-receiver/image_stream_server.h"
#include "tools/test-receiver/test_receiver.h"

namespace {

namespace vp = velmora::platform;
using namespace std::chrono_literals;

using namespace velmora::desktop_driver;
constexpr const char* kMainTitle = kMainWindowTitle;

// The share of the pixels of `rect` that the receiver's canvas shows as the screen does (each
// colour within the coder's loss).
double ShareAlike(const velmora::receiver::Canvas& canvas, const vp::Surface& screen,
                  const vp::Rect& rect) {
  long alike = 0, all = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const auto c = canvas.Pixel(x, y);
      const uint32_t s = screen.Pixel(x, y);
      const int dr = std::abs(int(c.r) - int((s >> 16) & 0xFF));
      const int dg = std::abs(int(c.g) - int((s >> 8) & 0xFF));
      const int db = std::abs(int(c.b) - int(s & 0xFF));
      alike += (dr <= 48 && dg <= 48 && db <= 48) ? 1 : 0;
      ++all;
    }
  }
  return all ? double(alike) / double(all) : 0.0;
}

class PresenterJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = velmora::testing::XvfbDisplay::Start(1280, 720);
    if (!display_)
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    desk_ = XDesktopDriver::Open(display_->name());
    ASSERT_TRUE(desk_) << "no XTest on " << display_->name();
    // The program's settings, data and instance lock stay in this test's folders.
    const auto root = home_.path();
    std::filesystem::create_directories(root / "run");
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("DISPLAY", display_->name().c_str(), 1);
    std::filesystem::create_directories(VELMORA_ARTEFACT_DIR);
  }

  void TearDown() override {
    for (pid_t pid : started_)
      vp::TerminateProcess(pid, vp::Clock::Duration(5'000), vp::RealClock::Instance());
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
    const vp::Size screen = desk_->ScreenSize();
    const bool saved = vp::WritePngFile(desk_->Grab({0, 0, screen.width, screen.height}), shot);
    if (HasFailure()) {
      ADD_FAILURE() << "journey step " << step_ << " \"" << name << "\" failed; the screen "
                    << (saved ? "is saved in " + shot : "could not be saved");
      return false;
    }
    return true;
  }

  pid_t StartProgram(const std::vector<std::string>& args) {
    pid_t pid = 0;
    EXPECT_EQ(vp::SpawnProcess(VELMORA3_PATH, args, &pid), 0);
    if (pid > 0)
      started_.push_back(pid);
    return pid;
  }

  // The exit code of a program this test started (-1: still running after the time-out).
  int WaitForExit(pid_t pid, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(started_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  // The test receiver on the loopback network, at the ports the program looks at, with a
  // screen as large as this display's and a login code of its own.
  void StartReceiver() {
    ports_lock_ = std::make_unique<ReceiverPortsLock>();
    ASSERT_TRUE(ports_lock_->held());
    velmora::test_receiver::ReceiverConfig config;
    config.control_port = kReceiverControlPort;
    config.discovery_port = kReceiverDiscoveryPort;
    config.login_code = std::to_string(std::random_device()() % 9000 + 1000);
    const vp::Size screen = desk_->ScreenSize();
    config.width = static_cast<uint16_t>(screen.width);
    config.height = static_cast<uint16_t>(screen.height);
    receiver_ = std::make_unique<velmora::test_receiver::TestReceiver>(config);
    image_ =
        std::make_unique<velmora::test_receiver::ImageStreamServer>(screen.width, screen.height);
    receiver_->SetImageConnectionHandler(image_->Handler());
    ASSERT_EQ(receiver_->Start(), 0) << "the receiver's ports are taken on this machine";
  }

  // The accepted logins the receiver has seen with its own login code.
  size_t AcceptedLogins() {
    size_t n = 0;
    for (const auto& login : receiver_->Logins())
      n += login.accepted ? 1 : 0;
    return n;
  }

  // Waits until the receiver's canvas shows what the screen shows in `rect`.
  void ExpectReceivedPicture(const vp::Rect& rect) {
    double share = 0;
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
      const vp::Size screen = desk_->ScreenSize();
      const vp::Surface shown = desk_->Grab({0, 0, screen.width, screen.height});
      const auto canvas = image_->CanvasCopy();
      share = ShareAlike(canvas, shown, rect);
      if (share >= 0.95) {
        std::string error;
        canvas.SavePng(
            std::string(VELMORA_ARTEFACT_DIR) + "/received-" + std::to_string(step_) + ".png",
            error);
        return;
      }
      std::this_thread::sleep_for(200ms);
    }
    ADD_FAILURE() << "the receiver's picture matches the screen in " << share * 100
                  << "% of the window's pixels";
  }

  // The main window once it is shown.
  std::optional<TopLevel> MainWindow(std::chrono::milliseconds timeout = 30s) {
    return desk_->WaitForTopLevel(kMainTitle, timeout);
  }

  static std::string Slug(const std::string& name) {
    std::string slug;
    for (char c : name)
      slug += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return slug;
  }

  std::unique_ptr<velmora::testing::XvfbDisplay> display_;
  std::unique_ptr<XDesktopDriver> desk_;
  velmora::testing::TempDir home_;
  std::vector<pid_t> started_;
  int step_ = 0;
  std::unique_ptr<ReceiverPortsLock> ports_lock_;
  std::unique_ptr<velmora::test_receiver::TestReceiver> receiver_;
  std::unique_ptr<velmora::test_receiver::ImageStreamServer> image_;
};

TEST_F(PresenterJourney, FromTheFirstStartToTheExitAndASecondStart) {
  pid_t program = 0;
  std::optional<TopLevel> main_window;
  const auto& code = [&]() -> const std::string& { return receiver_->config().login_code; };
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
        const vp::Size screen = desk_->ScreenSize();
        EXPECT_TRUE(main_window->rect.Intersect({0, 0, screen.width, screen.height}) ==
                    main_window->rect);
      }))
    return;
  if (!Step("the start-up search finds the test receiver", [&] {
        EXPECT_TRUE(ServerListAfterWifiStep(*desk_, 30s)) << "no server list";
        EXPECT_GT(receiver_->DiscoveryProbes(), 0u);
      }))
    return;
  if (!Step("pick it in the server list", [&] {
        // The only receiver found is the list's chosen row.
        ASSERT_EQ(ClickInDialog(*desk_, kServerListTitle, kServerListMode, kServerListOk), "");
        EXPECT_TRUE(desk_->WaitForTopLevel(kLoginTitle, 20s)) << "no login dialog";
        EXPECT_TRUE(desk_->WaitUntilGone(kServerListTitle, 5s));
      }))
    return;
  if (!Step("type the login code", [&] {
        ASSERT_EQ(ClickInDialog(*desk_, kLoginTitle, kLoginMode, kLoginCodeEdit), "");
        ASSERT_TRUE(desk_->TypeText(code()));
        ASSERT_EQ(ClickInDialog(*desk_, kLoginTitle, kLoginMode, kLoginOk), "");
        EXPECT_TRUE(desk_->WaitUntilGone(kLoginTitle, 20s));
        EXPECT_TRUE(image_->WaitFor([&] { return AcceptedLogins() == 1; }, 20s));
        const vp::Surface shown = desk_->Grab(main_window->rect);
        EXPECT_TRUE(
            vp::WritePngFile(shown, std::string(VELMORA_ARTEFACT_DIR) + "/main-window.png"));
      }))
    return;
  if (!Step("exit through the window's close", [&] {
        ASSERT_TRUE(desk_->RequestClose(*main_window));
        EXPECT_EQ(WaitForExit(program, 30s), 0);
        EXPECT_TRUE(desk_->WaitUntilGone(kMainTitle, 5s));
        EXPECT_TRUE(receiver_->WaitForNoConnection(10'000)) << "the program did not log out";
      }))
    return;
  if (!Step("a second start with switches drives the running copy", [&] {
        program = StartProgram({});
        const auto list = ServerListAfterWifiStep(*desk_, 30s);
        ASSERT_TRUE(list) << "no server list at the new start";
        // Present full screen on the receiver, with the login code, from the command line.
        const pid_t second = StartProgram({"-P", "127.0.0.1", "-c", code()});
        EXPECT_EQ(WaitForExit(second, 30s), 0);
        EXPECT_TRUE(image_->WaitFor([&] { return AcceptedLogins() == 2; }, 20s));
        ExpectReceivedPicture(list->rect);
      }))
    return;
}

}  // namespace
