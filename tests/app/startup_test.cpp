// What a start does over a fake environment: firewall only, hand-over to the companion or to our
// own running copy, a blocked second copy, and the normal run with its directory change.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "app/startup/startup.h"
#include "platform/ui/messages.h"

namespace {

namespace vp = velmora::platform;
using velmora::app::ExitCodeOf;
using velmora::app::JoinCommandLine;
using velmora::app::RunStartup;
using velmora::app::StartState;
using velmora::app::StartupEnvironment;
using Result = vp::InstanceLock::Result;

// One window as FakeEnvironment keeps it, stored by handle number in `windows`. Tests fill it by
// position, so the order of the fields matters: {"Kestrane", "Kestrane_common", false, 2} is a
// window that is not minimised and goes on its second WM_CLOSE.
struct FakeWindow {
  std::string class_name, title;
  bool iconic = false;
  // Counted down before it is compared with zero: 2 survives the first post and goes on the
  // second. The default outlasts the ten posts a start sends at most in these tests.
  int close_answers = 1000;  // WM_CLOSE posts it takes before it goes
  // Looked at by FindProgramWindow alone; FindWindow matches a foreign window just the same.
  bool ours = true;          // shown by another copy of this program
};

// Records every call in order as a short text.
class FakeEnvironment final : public StartupEnvironment {
 public:
  // The comma notes the call first and then yields the result, so a call is on record whatever it
  // returns. The other one-line overrides do the same.
  int CreateFirewallExceptions() override { return Note("firewall"), 1; }
  bool OpenDisplay() override { return Note("display"), display; }
  // Kept apart from `calls`, so that a message does not disturb tests comparing the whole call
  // list.
  void ReportError(const std::string& line) override { errors.push_back(line); }
  std::string LocalAppDataFolder() override { return "/data"; }
  int WriteCommandFile(const std::string& folder, const std::string& name,
                       const std::string& bytes) override {
    // Noted before the result is looked at: a failing write shows in `calls` but leaves nothing in
    // `files`.
    Note("write " + folder + "/" + name);
    if (write_result == 0)
      files[folder + "/" + name] = bytes;
    return write_result;
  }
  std::string CurrentDirectory() override { return "/cwd"; }
  // Reports failure each time, so the normal starts in these tests also show that a failed
  // directory change does not keep the main window from running.
  bool ChangeDirectory(const std::string& path) override { return Note("cd " + path), false; }
  Result LockInstance(const std::string& name) override { return Note("lock " + name), lock; }
  // A null class or title matches any window. The map is walked by rising handle, so the lowest
  // matching handle wins. Lookups are not noted, which is why the expected call lists hold none.
  vp::Hwnd FindWindow(const std::string* cls, const std::string* title) override {
    for (auto& [h, w] : windows) {
      if ((!cls || *cls == w.class_name) && (!title || *title == w.title))
        return vp::Hwnd{h};
    }
    return {};
  }
  // Needs the class, the title and `ours` together; this is how a test tells our own copy from
  // another client that looks the same.
  vp::Hwnd FindProgramWindow(const std::string& cls, const std::string& title) override {
    for (auto& [h, w] : windows) {
      if (w.ours && cls == w.class_name && title == w.title)
        return vp::Hwnd{h};
    }
    return {};
  }
  bool ShowWindow(vp::Hwnd h, int command) override {
    // Any show command ends the minimised state, hiding included. The handle should be one in
    // `windows`, since the index operator would otherwise add a blank entry.
    windows[h.value].iconic = false;
    return Note("show " + Name(h) + " " + std::to_string(command)), true;
  }
  bool IsIconic(vp::Hwnd h) override { return windows[h.value].iconic; }
  bool SetForegroundWindow(vp::Hwnd h) override { return Note("raise " + Name(h)), true; }
  bool PostMessage(vp::Hwnd h, uint32_t m, vp::WParam w, vp::LParam) override {
    // Noted before the window may be erased below; afterwards Name would give "?" instead of the
    // title. The text is title, message number, then first parameter; the last parameter is not
    // kept.
    Note("post " + Name(h) + " " + std::to_string(m) + " " + std::to_string(w));
    if (m == vp::WM_CLOSE && --windows[h.value].close_answers <= 0)
      windows.erase(h.value);
    return true;
  }
  // No time passes, so a wait of ten seconds costs the test nothing and can still be counted.
  void SleepMs(int ms) override { Note("sleep " + std::to_string(ms)); }
  // Returns at once, as if the user had closed the window, so what the start does afterwards can
  // be checked too.
  int RunMainWindow(bool read_command_file) override {
    return Note(read_command_file ? "main window, reading the file" : "main window"), 0;
  }

  void Note(const std::string& s) { calls.push_back(s); }
  // Asks count first because indexing an unknown handle would insert it and let later lookups find
  // a window that no test made.
  std::string Name(vp::Hwnd h) { return windows.count(h.value) ? windows[h.value].title : "?"; }
  // Compares whole texts: "main window" does not count "main window, reading the file".
  // RanMainWindow therefore asks for both.
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  bool Has(const std::string& call) const { return Count(call) > 0; }
  bool RanMainWindow() const { return Has("main window") || Has("main window, reading the file"); }

  // The defaults describe an undisturbed first start: lock obtained, display present, writes
  // succeeding and no window open. A test changes only what it is about.
  Result lock = Result::kCreated;
  bool display = true;
  int write_result = 0;
  std::map<uint64_t, FakeWindow> windows;
  std::map<std::string, std::string> files;
  std::vector<std::string> calls;
  std::vector<std::string> errors;
};

// The key WriteCommandFile builds from LocalAppDataFolder, the subfolder and the file name; it has
// to change with any of them.
constexpr const char* kFile = "/data/zorel/commandline.txt";

TEST(Startup, FirewallWordAloneCreatesTheExceptionsAndNothingElse) {
  FakeEnvironment env;
  EXPECT_EQ(RunStartup("CreateFireWall", env), StartState::kFirewall);
  // The whole list is compared, so even opening the display or asking for the lock would fail
  // here.
  EXPECT_EQ(env.calls, std::vector<std::string>{"firewall"});
}

TEST(Startup, RelativeVideoPathIsWrittenAgainstTheStartingFolder) {
  FakeEnvironment env;
  RunStartup("-V 10.0.0.5 talks/clip.mp4 -c 1234", env);
  // Indexing yields an empty text when no file was written, so a missing file fails as a mismatch.
  EXPECT_EQ(env.files[kFile],
            "Action=Video\r\nIP=10.0.0.5\r\nPath=/cwd/talks/clip.mp4\r\nName=\r\nLoginCode=1234");
}

TEST(Startup, TableOfCommandLines) {
  struct Row {
    const char* command_line;
    Result lock;
    StartState state;
    bool file_written;
    // "main window", "main window, reading the file" or "" for none.
    const char* main_window;
    // The command line follows the current directory with nothing between them: "-K" in "/cwd"
    // gives "cd /cwd-K".
    const char* directory_change;  // "" for none
  };
  const Row rows[] = {
      // Other spellings of the firewall word are switches: no switch, an empty file.
      {"createfirewall", Result::kCreated, StartState::kNormal, true, "main window",
       "cd /cwdcreatefirewall"},
      {"CreateFireWall ", Result::kCreated, StartState::kNormal, true, "main window",
       "cd /cwdCreateFireWall "},
      {"", Result::kCreated, StartState::kNormal, false, "main window", ""},
      // A first start given switches carries them out once its window is up.
      {"-P 10.0.0.5 -o 1", Result::kCreated, StartState::kNormal, true,
       "main window, reading the file", "cd /cwd-P 10.0.0.5 -o 1"},
      {"/zorel -P 1.2.3.4", Result::kCreated, StartState::kNormal, false, "main window",
       "cd /cwd/zorel -P 1.2.3.4"},
      {"", Result::kAlreadyExists, StartState::kBlocked, false, "", ""},
      // The copy holding the lock shows no window yet: the switches reach nobody, and say so.
      {"-K", Result::kAlreadyExists, StartState::kHandOverFailed, true, "", "cd /cwd-K"},
      // No lock could be had anywhere: a second copy cannot be told apart, so none runs.
      {"", Result::kError, StartState::kNoLock, false, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command_line);
    // A fresh environment without windows for each row, so no row can end in a hand-over to a
    // running copy.
    FakeEnvironment env;
    env.lock = row.lock;
    EXPECT_EQ(RunStartup(row.command_line, env), row.state);
    EXPECT_EQ(env.files.count(kFile), row.file_written ? 1u : 0u);
    EXPECT_EQ(env.RanMainWindow(), std::string(row.main_window).size() > 0);
    if (env.RanMainWindow()) {
      EXPECT_TRUE(env.Has(row.main_window));
    }
    // Ties messages to exit codes both ways: a non-zero code must come with an error line, and a
    // zero code with none.
    EXPECT_EQ(env.errors.empty(), ExitCodeOf(row.state) == 0)
        << ::testing::PrintToString(env.errors);
    EXPECT_FALSE(env.Has("firewall"));
    const bool changed = std::string(row.directory_change).size() > 0;
    // For a row without a change this looks for an empty text, which no call has, so both sides
    // are false. The loop below then rules out a change to any other path.
    EXPECT_EQ(changed, env.Has(row.directory_change));
    if (!changed) {
      for (const auto& c : env.calls)
        EXPECT_NE(c.rfind("cd ", 0), 0u) << c;
    }
  }
}

TEST(Startup, WithoutADisplayTheStartSaysSoAndEndsBeforeTouchingAnything) {
  FakeEnvironment env;
  env.display = false;
  // A running copy is there to take the switch, so the missing write and post are due to the
  // display alone.
  env.windows[3] = {"Vel_mora3", "Velmora3"};
  EXPECT_EQ(RunStartup("-K", env), StartState::kNoDisplay);
  EXPECT_EQ(ExitCodeOf(StartState::kNoDisplay), 1);
  EXPECT_EQ(env.calls, std::vector<std::string>{"display"});
  ASSERT_EQ(env.errors.size(), 1u);
  EXPECT_NE(env.errors[0].find("display"), std::string::npos);
  // The firewall word needs no display.
  FakeEnvironment firewall;
  // Shows that the firewall word is dealt with before the display result can matter.
  firewall.display = false;
  EXPECT_EQ(RunStartup("CreateFireWall", firewall), StartState::kFirewall);
}

TEST(Startup, SwitchesTheRunningCopyWouldDropAreRefusedWithTheirReason) {
  struct Row {
    std::string command_line;
    const char* reason;  // a part of the message
  };
  const Row rows[] = {
      {"-P localhost", "-P: \"localhost\""},
      {"-P ::1", "-P: \"::1\""},
      {"-P 192.168.01.5", "-P: \"192.168.01.5\""},
      {"-P 10.0.0.5 -c ab12", "-c: \"ab12\""},
      {"-C 10.0.0.5 12345", "-C: \"12345\""},
      {"-V 10.0.0.5 /v/a.mp4 -c 12", "-c: \"12\""},
      {"-X", "-X: \"\""},
      {"-P 10.0.0.5 -o 7", "-o: the position \"7\""},
      {"-P 10.0.0.5 -u " + std::string(2000, 'x'), "-u: the value is too long"},
  };
  for (const Row& row : rows) {
    // Cut to 40 characters because the last row carries a value of 2000.
    SCOPED_TRACE(row.command_line.substr(0, 40));
    FakeEnvironment env;
    // With a running copy present, a switch line that passed the check would be handed over, so
    // kRefused can only come from the check.
    env.windows[3] = {"Vel_mora3", "Velmora3"};
    EXPECT_EQ(RunStartup(row.command_line, env), StartState::kRefused);
    EXPECT_EQ(ExitCodeOf(StartState::kRefused), 2);
    ASSERT_EQ(env.errors.size(), 1u);
    EXPECT_NE(env.errors[0].find(row.reason), std::string::npos) << env.errors[0];
    EXPECT_TRUE(env.files.empty());
    EXPECT_FALSE(env.Has("post Velmora3 273 10221"));
    EXPECT_FALSE(env.RanMainWindow());
  }
  // What the running copy takes passes: a position beyond 4 with a code is full screen.
  for (const char* taken : {"-P 10.0.0.5 -o 7 -c 1234", "-C 10.0.0.5", "-A", "-K", "hello"}) {
    FakeEnvironment env;
    env.windows[3] = {"Vel_mora3", "Velmora3"};
    EXPECT_EQ(RunStartup(taken, env), StartState::kHandOver) << taken;
  }
}

TEST(Startup, FileThatCannotBeWrittenIsReported) {
  // With a running copy: not told to read a file that does not hold the switches.
  FakeEnvironment second;
  // Failures are given as negative errno values; zero alone means written.
  second.write_result = -EISDIR;
  second.windows[3] = {"Vel_mora3", "Velmora3"};
  EXPECT_EQ(RunStartup("-A", second), StartState::kHandOverFailed);
  EXPECT_EQ(ExitCodeOf(StartState::kHandOverFailed), 1);
  EXPECT_FALSE(second.Has("post Velmora3 273 10221"));
  ASSERT_EQ(second.errors.size(), 1u);
  EXPECT_NE(second.errors[0].find("not handed over"), std::string::npos) << second.errors[0];
  EXPECT_NE(second.errors[0].find(kFile), std::string::npos) << second.errors[0];

  // A first start still starts, says that the switches are not carried out, and does not read.
  FakeEnvironment first;
  first.write_result = -EACCES;
  EXPECT_EQ(RunStartup("-A", first), StartState::kNormal);
  // The exact text proves that the window was not told to read the file.
  EXPECT_TRUE(first.Has("main window"));
  EXPECT_EQ(first.errors.size(), 1u);
}

TEST(Startup, OnlyAWindowOfThisProgramTakesTheSwitches) {
  // Another client's window with our class and title: the start goes on as the first copy.
  FakeEnvironment env;
  // Differs from a window that would take the switches only in the last field; the values before
  // it are spelled out to reach it.
  env.windows[3] = {"Vel_mora3", "Velmora3", false, 1000, /*ours=*/false};
  EXPECT_EQ(RunStartup("-P 10.0.0.5 -c 1234", env), StartState::kNormal);
  EXPECT_FALSE(env.Has("post Velmora3 273 10221"));
  EXPECT_TRUE(env.Has("main window, reading the file"));
  // Nor is it brought forward by a blocked start.
  FakeEnvironment blocked;
  blocked.lock = Result::kAlreadyExists;
  blocked.windows[3] = {"Vel_mora3", "Velmora3", true, 1000, /*ours=*/false};
  EXPECT_EQ(RunStartup("", blocked), StartState::kBlocked);
  // The window is minimised, so a start that took it for ours would have added a show and a raise
  // here.
  EXPECT_EQ(blocked.calls, (std::vector<std::string>{"display", "lock Vel_mora3"}));
}

TEST(Startup, QuotedNameKeepsItsBlank) {
  FakeEnvironment env;
  // Goes through both directions: JoinCommandLine puts quotes around the name, and the start takes
  // them off again before writing it.
  RunStartup(JoinCommandLine({"-P", "10.0.0.5", "-u", "Jean Claude", "-c", "1234"}), env);
  EXPECT_EQ(env.files[kFile],
            "Action=Presentation\r\nIP=10.0.0.5\r\nID=\r\nName=Jean Claude\r\nLoginCode=1234");
}

TEST(Startup, SwitchLineIsWrittenAndHandedToTheCompanionAfterItsCommonWindowCloses) {
  FakeEnvironment env;
  env.windows[7] = {"Kestrane", "Kestrane"};
  env.windows[8] = {"Kestrane", "Kestrane_common", false, 2};
  EXPECT_EQ(RunStartup("-X 10.0.0.5", env), StartState::kHandOver);
  EXPECT_EQ(env.files[kFile], "Action=Stop\r\nIP=10.0.0.5");
  // The order is the point: the file is written before any window is told of it. The common window
  // takes two closes, each followed by a sleep; one more sleep follows once it is gone, and only
  // then is the companion told to read.
  const std::vector<std::string> expected = {"display",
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
  // Ten closes leave 990 of the default 1000, so the limit on passes ends the wait and not the
  // window. The hand-over still follows.
  EXPECT_EQ(env.Count("post Kestrane_common 16 0"), 10);
  EXPECT_EQ(env.Count("sleep 1000"), 10);
  EXPECT_EQ(env.calls.back(), "post Kestrane 273 10221");
  // The start that sleeps shows no window of its own: nothing of it can freeze meanwhile.
  EXPECT_FALSE(env.RanMainWindow());
}

TEST(Startup, WithoutACompanionTheRunningCopysOwnWindowReadsTheFile) {
  FakeEnvironment env;
  env.windows[3] = {"Vel_mora3", "Velmora3"};
  EXPECT_EQ(RunStartup("-P 10.0.0.5", env), StartState::kHandOver);
  EXPECT_EQ(env.calls.back(), "post Velmora3 273 10221");
  // The running copy is looked for before the lock, so a start that hands over never asks for it.
  EXPECT_FALSE(env.Has("lock Vel_mora3"));
  EXPECT_FALSE(env.RanMainWindow());
}

TEST(Startup, BlockedStartRestoresAndRaisesTheRunningWindows) {
  FakeEnvironment env;
  env.lock = Result::kAlreadyExists;
  env.windows[3] = {"Vel_mora3", "Velmora3", true};
  env.windows[7] = {"Kestrane", "Kestrane", true};
  EXPECT_EQ(RunStartup("", env), StartState::kBlocked);
  // The companion comes first although its handle, 7, is higher than 3, so the order is the
  // start's own and not that of the map.
  const std::vector<std::string> expected = {"display",        "lock Vel_mora3",  "show Kestrane 1",
                                             "raise Kestrane", "show Velmora3 1", "raise Velmora3"};
  EXPECT_EQ(env.calls, expected);

  // A running window that is not minimised is only raised.
  FakeEnvironment shown;
  shown.lock = Result::kAlreadyExists;
  shown.windows[3] = {"Vel_mora3", "Velmora3", false};
  RunStartup("", shown);
  EXPECT_EQ(shown.calls, (std::vector<std::string>{"display", "lock Vel_mora3", "raise Velmora3"}));
}

TEST(Startup, AfterTheMainWindowAWindowTitledKestraneIsToldToReadTheFile) {
  FakeEnvironment env;
  // Only the title fits. That is not enough for a hand-over before the main window, hence kNormal,
  // but it is enough for the message sent after it.
  env.windows[9] = {"Other", "Kestrane"};
  EXPECT_EQ(RunStartup("", env), StartState::kNormal);
  EXPECT_EQ(env.calls.back(), "post Kestrane 273 10221");
}

TEST(JoinCommandLine, QuotesArgumentsThatHoldABlank) {
  // No arguments give an empty line, which a start treats as having no switches.
  EXPECT_EQ(JoinCommandLine({}), "");
  EXPECT_EQ(JoinCommandLine({"-V", "1.2.3.4", "/a b/c.mp4", "-u", "x"}),
            "-V 1.2.3.4 \"/a b/c.mp4\" -u x");
}

}  // namespace
