// What a start does over a fake environment: firewall only, hand-over to the companion or to our
// own running copy, a blocked second copy, and the normal run with its directory change.
#include <gtest/gtest.h>

#include <map>

#include "app/startup/startup.h"
#include "platform/ui/messages.h"

namespace {

namespace vp = velmora::platform;
using velmora::app::JoinCommandLine;
using velmora::app::RunStartup;
using velmora::app::StartState;
using velmora::app::StartupEnvironment;
using Result = vp::InstanceLock::Result;

struct FakeWindow {
  std::string class_name, title;
  bool iconic = false;
  int close_answers = 1000;  // WM_CLOSE posts it takes before it goes
};

// Records every call in order as a short text.
class FakeEnvironment final : public StartupEnvironment {
 public:
  int CreateFirewallExceptions() override { return Note("firewall"), 1; }
  std::string LocalAppDataFolder() override { return "/data"; }
  int CreateFolders(const std::string& path) override { return Note("mkdir " + path), 0; }
  bool WriteFile(const std::string& path, const std::string& bytes) override {
    files[path] = bytes;
    return Note("write " + path), true;
  }
  std::string CurrentDirectory() override { return "/cwd"; }
  bool ChangeDirectory(const std::string& path) override { return Note("cd " + path), false; }
  Result LockInstance(const std::string& name) override { return Note("lock " + name), lock; }
  vp::Hwnd FindWindow(const std::string* cls, const std::string* title) override {
    for (auto& [h, w] : windows) {
      if ((!cls || *cls == w.class_name) && (!title || *title == w.title))
        return vp::Hwnd{h};
    }
    return {};
  }
  bool ShowWindow(vp::Hwnd h, int command) override {
    windows[h.value].iconic = false;
    return Note("show " + Name(h) + " " + std::to_string(command)), true;
  }
  bool IsIconic(vp::Hwnd h) override { return windows[h.value].iconic; }
  bool SetForegroundWindow(vp::Hwnd h) override { return Note("raise " + Name(h)), true; }
  bool PostMessage(vp::Hwnd h, uint32_t m, vp::WParam w, vp::LParam) override {
    Note("post " + Name(h) + " " + std::to_string(m) + " " + std::to_string(w));
    if (m == vp::WM_CLOSE && --windows[h.value].close_answers <= 0)
      windows.erase(h.value);
    return true;
  }
  void SleepMs(int ms) override { Note("sleep " + std::to_string(ms)); }
  int RunMainWindow() override { return Note("main window"), 0; }

  void Note(const std::string& s) { calls.push_back(s); }
  std::string Name(vp::Hwnd h) { return windows.count(h.value) ? windows[h.value].title : "?"; }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  bool Has(const std::string& call) const { return Count(call) > 0; }

  Result lock = Result::kCreated;
  std::map<uint64_t, FakeWindow> windows;
  std::map<std::string, std::string> files;
  std::vector<std::string> calls;
};

constexpr const char* kFile = "/data/zorel/commandline.txt";

TEST(Startup, FirewallWordAloneCreatesTheExceptionsAndNothingElse) {
  FakeEnvironment env;
  EXPECT_EQ(RunStartup("CreateFireWall", env), StartState::kFirewall);
  EXPECT_EQ(env.calls, std::vector<std::string>{"firewall"});
}

TEST(Startup, RelativeVideoPathIsWrittenAgainstTheStartingFolder) {
  FakeEnvironment env;
  RunStartup("-V 10.0.0.5 talks/clip.mp4 -c 1234", env);
  EXPECT_EQ(env.files[kFile],
            "Action=Video\r\nIP=10.0.0.5\r\nPath=/cwd/talks/clip.mp4\r\nName=\r\nLoginCode=1234");
}

TEST(Startup, TableOfCommandLines) {
  struct Row {
    const char* command_line;
    Result lock;
    StartState state;
    bool file_written;
    bool main_window;
    const char* directory_change;  // "" for none
  };
  const Row rows[] = {
      // Other spellings of the firewall word are switches: no switch, an empty file.
      {"createfirewall", Result::kCreated, StartState::kNormal, true, true,
       "cd /cwdcreatefirewall"},
      {"CreateFireWall ", Result::kCreated, StartState::kNormal, true, true,
       "cd /cwdCreateFireWall "},
      {"", Result::kCreated, StartState::kNormal, false, true, ""},
      {"-P 10.0.0.5 -o 1", Result::kCreated, StartState::kNormal, true, true,
       "cd /cwd-P 10.0.0.5 -o 1"},
      {"/zorel -P 1.2.3.4", Result::kCreated, StartState::kNormal, false, true,
       "cd /cwd/zorel -P 1.2.3.4"},
      {"", Result::kAlreadyExists, StartState::kBlocked, false, false, ""},
      // A lock that cannot be had for another reason: the program runs as the first copy.
      {"", Result::kError, StartState::kNormal, false, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command_line);
    FakeEnvironment env;
    env.lock = row.lock;
    EXPECT_EQ(RunStartup(row.command_line, env), row.state);
    EXPECT_EQ(env.files.count(kFile), row.file_written ? 1u : 0u);
    EXPECT_EQ(env.Has("main window"), row.main_window);
    EXPECT_FALSE(env.Has("firewall"));
    const bool changed = std::string(row.directory_change).size() > 0;
    EXPECT_EQ(changed, env.Has(row.directory_change));
    if (!changed) {
      for (const auto& c : env.calls)
        EXPECT_NE(c.rfind("cd ", 0), 0u) << c;
    }
  }
}

TEST(Startup, SwitchLineIsWrittenAndHandedToTheCompanionAfterItsCommonWindowCloses) {
  FakeEnvironment env;
  env.windows[7] = {"Kestrane", "Kestrane"};
  env.windows[8] = {"Kestrane", "Kestrane_common", false, 2};
  EXPECT_EQ(RunStartup("-X 10.0.0.5", env), StartState::kHandOver);
  EXPECT_EQ(env.files[kFile], "Action=Stop\r\nIP=10.0.0.5");
  const std::vector<std::string> expected = {"mkdir /data/zorel",
                                             "write /data/zorel/commandline.txt",
                                             "show Kestrane 0",
                                             "post Kestrane_common 16 0",
                                             "sleep 1000",
                                             "post Kestrane_common 16 0",
                                             "sleep 1000",
                                             "sleep 1000",
                                             "post Kestrane 273 10221"};
  EXPECT_EQ(env.calls, expected);
}

TEST(Startup, CompanionCommonWindowThatIgnoresCloseEndsTheWaitAfterTenPasses) {
  FakeEnvironment env;
  env.windows[7] = {"Kestrane", "Kestrane"};
  env.windows[8] = {"Kestrane", "Kestrane_common"};  // never goes
  EXPECT_EQ(RunStartup("-A", env), StartState::kHandOver);
  EXPECT_EQ(env.Count("sleep 1000"), 10);
  EXPECT_EQ(env.calls.back(), "post Kestrane 273 10221");
}

TEST(Startup, WithoutACompanionTheRunningCopysOwnWindowReadsTheFile) {
  FakeEnvironment env;
  env.windows[3] = {"Vel_mora3", "Velmora3"};
  EXPECT_EQ(RunStartup("-P 10.0.0.5", env), StartState::kHandOver);
  EXPECT_EQ(env.calls.back(), "post Velmora3 273 10221");
  EXPECT_FALSE(env.Has("lock Vel_mora3"));
  EXPECT_FALSE(env.Has("main window"));
}

TEST(Startup, BlockedStartRestoresAndRaisesTheRunningWindows) {
  FakeEnvironment env;
  env.lock = Result::kAlreadyExists;
  env.windows[3] = {"Vel_mora3", "Velmora3", true};
  env.windows[7] = {"Kestrane", "Kestrane", true};
  EXPECT_EQ(RunStartup("", env), StartState::kBlocked);
  const std::vector<std::string> expected = {"lock Vel_mora3", "show Kestrane 1", "raise Kestrane",
                                             "show Velmora3 1", "raise Velmora3"};
  EXPECT_EQ(env.calls, expected);

  // A running window that is not minimised is only raised.
  FakeEnvironment shown;
  shown.lock = Result::kAlreadyExists;
  shown.windows[3] = {"Vel_mora3", "Velmora3", false};
  RunStartup("", shown);
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"lock Vel_mora3", "raise Velmora3"}));
}

TEST(Startup, AfterTheMainWindowAWindowTitledKestraneIsToldToReadTheFile) {
  FakeEnvironment env;
  env.windows[9] = {"Other", "Kestrane"};
  EXPECT_EQ(RunStartup("", env), StartState::kNormal);
  EXPECT_EQ(env.calls.back(), "post Kestrane 273 10221");
}

TEST(JoinCommandLine, QuotesArgumentsThatHoldABlank) {
  EXPECT_EQ(JoinCommandLine({}), "");
  EXPECT_EQ(JoinCommandLine({"-V", "1.2.3.4", "/a b/c.mp4", "-u", "x"}),
            "-V 1.2.3.4 \"/a b/c.mp4\" -u x");
}

}  // namespace
