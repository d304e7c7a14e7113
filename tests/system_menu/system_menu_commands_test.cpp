// The system menu's commands on the main window (headless, manual clock, fake SDK object): the
// toggles and choices written to jxs.ini, one command per click, the repeat switch, the virtual
// screen's errors and the outside programs.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/system_menu/menu_dialogs.h"
#include "app/system_menu/outside_launcher.h"
#include "app/system_menu/system_menu_commands.h"
#include "app/system_menu/system_menu_popup.h"
#include "desktop/extended_display_configuration.h"
#include "desktop/virtual_display.h"
#include "dialogs/common_dialog/receiver_page.h"
#include "i18n/translation.h"
#include "platform/core/shared_library.h"
#include "platform/system/atomic_file.h"
#include "platform/system/program_launcher.h"
#include "skin/menu/gradient_menu.h"
#include "tests/app/main_window_fixture.h"

using velmora::dialogs::CommonDlgDevice;
using velmora::dialogs::UrlLauncher;

namespace {

using namespace main_window_test;
using velmora::app::BuildSystemMenuModel;
using velmora::app::FindMenuItem;
using velmora::app::SystemMenuCommands;
namespace mc = velmora::app::menu_cmd;

// Logs the URL and returns result, which a test sets to an error such as -ENOENT to act out a
// missing opener.
class RecordingBrowser final : public UrlLauncher {
 public:
  explicit RecordingBrowser(CallLog& log) : log_(log) {}
  // The comma operator logs first and then yields result as the return value.
  int Open(const std::string& url) override { return log_.Add("Open " + url), result; }
  int result = 0;

 private:
  CallLog& log_;
};

// Logs the file name without its folder, which is a temporary one, and then each argument after a
// space, as in "Launch KeyStick Velmora3".
class RecordingPrograms final : public vp::ProgramLauncher {
 public:
  explicit RecordingPrograms(CallLog& log) : log_(log) {}
  int Launch(const std::string& program, const std::vector<std::string>& args) override {
    std::string call = "Launch " + std::filesystem::path(program).filename().string();
    for (const std::string& a : args)
      call += " " + a;
    log_.Add(call);
    return 0;
  }

 private:
  CallLog& log_;
};

// Shows nothing: device and profile dialogs are logged with their mode number and the receiver
// page with its address, so a test can tell which one a command opened and how.
class RecordingMenuDialogs final : public velmora::app::MenuDialogs {
 public:
  explicit RecordingMenuDialogs(CallLog& log) : log_(log) {}
  int ShowDeviceDialog(int mode, const velmora::app::CommonDialogLook&, CommonDlgDevice*) override {
    log_.Add("DeviceDialog " + std::to_string(mode));
    return answer;
  }
  void ShowProfileDialog(int mode, const velmora::app::ProfileDialogSetup& setup) override {
    log_.Add("ProfileDialog " + std::to_string(mode) + (setup.auto_wifi ? " ssid editable" : ""));
  }
  void ShowReceiverPage(const velmora::app::CommonDialogLook&, const std::string& address,
                        const std::string&) override {
    log_.Add("ReceiverPage " + address);
  }
  // The modal result the device dialogs end with.
  int answer = 0;

 private:
  CallLog& log_;
};

// Its repeat switch is recorded and kept, as the SDK keeps it.
class MenuClient final : public FakeClient {
 public:
  explicit MenuClient(CallLog& log) : FakeClient(log) {}
  void SetVideoFileRepeat(bool on) override { repeat = on; }
};

// Lists one attached extended display at number 2 when asked for it.
class FakeDisplayConfiguration final : public velmora::desktop::ExtendedDisplayConfiguration {
 public:
  bool AttachVirtualDisplay() override { return false; }
  int GetVirtualDisplayIndex() override { return 0; }
  bool HasRememberedExtendedTarget() override { return false; }
  bool DetachRememberedTarget() override { return false; }
  // The text "Virtual Display Adapter" is also what the virtual-screen cases hand to the fake
  // driver as its device, so change both together.
  std::vector<velmora::desktop::DisplayDeviceInfo> ListDisplayDevices() override {
    return {{"primary", "Primary Adapter", true, false, true},
            {"virtual", "Virtual Display Adapter", false, false, false}};
  }
};

// Layered dialogs and layer capture start off (both are on without a setting).
HarnessOptions WithSwitchesOff(HarnessOptions options) {
  // Works on its own copy of the options, so the caller's settings text stays as it was.
  options.settings += "UIVisible=false\r\nCapLayer=false\r\n";
  return options;
}

// The main window with the system menu's commands and recording outside services.
struct MenuWindow {
  // Only connects the parts. The window is made later by h.Create(), so a test can still alter the
  // settings file or the driver in between.
  explicit MenuWindow(HarnessOptions options = {}) : h(WithSwitchesOff(options)) {
    // The returned pointer owns the client, while h.client is a plain pointer for the tests and is
    // valid only as long as that owner keeps it. The lambda holds this, so a MenuWindow must not
    // be copied or moved.
    h.services.sdk.make = [this] {
      auto c = std::make_unique<MenuClient>(h.log);
      h.client = c.get();
      return c;
    };
    // The address is kept, so a test that needs other services assigns a new value to commands
    // instead of making a second object.
    h.system_menu.forward_to = &commands;
    h.services.extended_display = &display_configuration;
  }
  // Posts the command as WM_COMMAND and pumps the messages, so that it has been handled before the
  // next check.
  void Command(int id) {
    vp::PostMessage(h.window->hwnd(), vp::WM_COMMAND, static_cast<vp::WParam>(id), 0);
    h.Pump();
  }
  // Asks for the key's text in jxs.ini, which is separate from the values held in memory; several
  // tests compare both.
  std::string Ini(const std::string& key) { return h.window->settings().ReadJxsIniText(key); }
  // Builds a fresh model from the window's present state. The answer "absent" keeps a missing item
  // from passing as an unchecked one.
  std::string CheckOf(int command) {
    const auto model = BuildSystemMenuModel(SystemMenuCommands::ReadState(*h.window));
    const auto* item = FindMenuItem(model, command);
    return item ? (item->checked ? "checked" : "unchecked") : "absent";
  }

  // Outlives the window, whose virtual display uses it until the end.
  FakeDisplayConfiguration display_configuration;
  // Declared before the recorders, because they take a reference to its log, and after the display
  // configuration, because members are destroyed in reverse order.
  MainWindowHarness h;
  RecordingBrowser browser{h.log};
  RecordingPrograms programs{h.log};
  RecordingMenuDialogs menu_dialogs{h.log};
  velmora::app::OutsideLauncher launcher{browser, programs};
  // Points to the launcher and the dialogs above, so it has to come after them. The last entry is
  // the function that shows the menu; the tests that open the menu supply their own.
  SystemMenuCommands commands{
      {&launcher, &menu_dialogs, [] { return "de"; }, "Velmora3", [] { return 32; }, nullptr}};
};

// Inherits the harness as well, so the tests use h, commands and Command() directly. Tests that
// need a new window for each case make a MenuWindow themselves.
class SystemMenuCommandsTest : public ::testing::Test, public MenuWindow {};

TEST_F(SystemMenuCommandsTest, EachToggleAndChoiceChosenTwiceIsWrittenAndFollowedByItsCheck) {
  h.Create();
  h.dialogs.answer = 1;  // the capture switch explains itself first
  struct Step {
    int command;
    const char* key;
    const char* written;
    int check_command;
    const char* check;
  };
  // The steps run in order on one window and build on each other. A switch starts off, so its
  // first click writes "true" and its second "false"; a choice writes its own value, such as 0, 1
  // and 2 for 2035 to 2037. Choosing 2040 is judged by 2039, whose check must go. UIVisible is off
  // again before CapLayer goes on, so neither meets the other switched on.
  const Step steps[] = {
      {2025, "AutoWifi", "true", 2025, "checked"},
      {2025, "AutoWifi", "false", 2025, "unchecked"},
      {2008, "AutoPowerManager", "true", 2008, "checked"},
      {2008, "AutoPowerManager", "false", 2008, "unchecked"},
      {2035, "ChangeDisplay", "0", 2035, "checked"},
      {2036, "ChangeDisplay", "1", 2036, "checked"},
      {2037, "ChangeDisplay", "2", 2037, "checked"},
      {2039, "AutoProfileConnect", "true", 2039, "checked"},
      {2040, "AutoProfileConnect", "false", 2039, "unchecked"},
      {2009, "UIVisible", "true", 2009, "checked"},
      {2009, "UIVisible", "false", 2009, "unchecked"},
      {2010, "CapLayer", "true", 2010, "checked"},
      {2010, "CapLayer", "false", 2010, "unchecked"},
  };
  for (const Step& s : steps) {
    Command(s.command);
    EXPECT_EQ(Ini(s.key), s.written) << s.command << " " << s.written;
    EXPECT_EQ(CheckOf(s.check_command), s.check) << s.command << " " << s.written;
  }
}

TEST_F(SystemMenuCommandsTest, HideUiWithLayerCaptureOnAsksAndARefusalChangesNothing) {
  h.Create();
  // Changed in memory only; the file still says CapLayer=false from the harness settings.
  h.window->settings().values().m_bCapLayer = true;
  h.dialogs.answer = 0;
  Command(2009);
  EXPECT_EQ(h.log.Count("ShowMessage 9 4 " + velmora::i18n::LoadTranslatedString(65292)), 1);
  EXPECT_EQ(Ini("UIVisible"), "false");
  // A refusal leaves both switches as they were.
  EXPECT_TRUE(h.window->settings().values().m_bCapLayer);
  h.dialogs.answer = 1;
  Command(2009);
  // Agreeing turns layer capture off and UIVisible on in one command, so the two do not end up on
  // together.
  EXPECT_EQ(Ini("CapLayer"), "false");
  EXPECT_EQ(Ini("UIVisible"), "true");
}

// Enter in a question answers 1 but leaves it with Cancel: the commands decided by the modal
// result change nothing on it, and go ahead on OK.
TEST_F(SystemMenuCommandsTest, QuestionsDecidedByTheModalResultStopOnEnter) {
  struct Case {
    const char* name;
    int command;
    bool cap_layer, layered;
    int modal_result;
    const char* key;
    const char* value;
  };
  // An empty value means that nothing was written. The answer is 1 in each row, so only the modal
  // result can make the difference between going ahead and stopping.
  const Case cases[] = {
      {"hide UI, Enter", 2009, true, false, vp::IDCANCEL, "CapLayer", ""},
      {"hide UI, OK", 2009, true, false, vp::IDOK, "CapLayer", "false"},
      {"advanced capture, Enter on the notice", 2010, false, true, vp::IDCANCEL, "CapLayer", ""},
      {"advanced capture, OK", 2010, false, true, vp::IDOK, "CapLayer", "true"},
  };
  h.Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.window->settings().values().m_bCapLayer = c.cap_layer;
    h.window->settings().values().m_bLayeredDialogs = c.layered;
    // Empties the key, so a value left by the case before cannot pass for one written now.
    h.window->settings().WriteJxsIniValue(c.key, "");
    h.dialogs.answer = 1;
    h.dialogs.modal_result = c.modal_result;
    Command(c.command);
    EXPECT_EQ(Ini(c.key), c.value);
    // OK flips layer capture from its starting value, true to false for the hide UI rows and false
    // to true for the advanced capture rows; Cancel keeps it.
    EXPECT_EQ(h.window->settings().values().m_bCapLayer,
              c.modal_result == vp::IDOK ? !c.cap_layer : c.cap_layer);
  }
}

TEST_F(SystemMenuCommandsTest, ProfileDialogsLetTheSsidBeEditedWhenAutoWifiIsOn) {
  h.Create();
  for (const bool auto_wifi : {false, true}) {
    h.window->settings().values().m_bAutoWifi = auto_wifi;
    // Cleared so that the counts below cover only the two commands of this round.
    h.log.Clear();
    Command(2022);
    Command(2023);
    const std::string editable = auto_wifi ? " ssid editable" : "";
    EXPECT_EQ(h.log.Count("ProfileDialog 7" + editable), 1);
    EXPECT_EQ(h.log.Count("ProfileDialog 13" + editable), 1);
  }
}

TEST_F(SystemMenuCommandsTest, AClickOnAnItemSendsItsCommandOnce) {
  h.Create();
  // Clicks the Auto WiFi item once the menu shows, from inside the menu's loop.
  commands = SystemMenuCommands(
      {&launcher,
       &menu_dialogs,
       {},
       "Velmora3",
       {},
       [](velmora::app::SystemMenuHost& host, const velmora::app::SystemMenuModel& m) {
         // Runs the real menu, which holds the test inside BuildSystemMenu until it closes.
         velmora::app::TrackSystemMenu(host.MainWindow(), m);
       }});
  // A helper window whose timer still fires while the menu's loop runs, when the test itself
  // cannot act. Each tick looks for the menu, tries again later if it is not ready, and otherwise
  // clicks the middle of the Auto WiFi button.
  struct Clicker : vp::Window {
    explicit Clicker(MainWindowHarness& harness) : h(harness) {}
    // Destroys the window while this class's WindowProc and members still exist; in a base class
    // destructor they would already be gone.
    ~Clicker() override { Destroy(); }
    vp::LResult WindowProc(uint32_t m, vp::WParam w, vp::LParam l) override {
      if (m != vp::WM_TIMER)
        return DefWindowProc(m, w, l);
      // A timer repeats until it is killed, so each tick is made a single shot and Arm starts the
      // next one where needed.
      vp::KillTimer(hwnd(), 1);
      const std::string cls = "BitmapMenu";
      // The cast gives null for a window of another type, which is then handled like a menu that
      // is not there yet.
      auto* menu = dynamic_cast<CGradientMenu*>(
          vp::WindowSystem::Current()->FromHandle(vp::FindWindow(&cls, nullptr)));
      if (!menu || !menu->toolbar()) {
        // Arms the timer again at most 50 times. After that clicked stays false, which the test
        // checks.
        if (tries++ < 50)
          Arm();
        return 0;
      }
      for (int i = 0; i < menu->toolbar()->ButtonCount(); ++i) {
        const auto* b = menu->toolbar()->ButtonAt(i);
        if (b->item.id == static_cast<uint32_t>(mc::kAutoWifi)) {
          // The button's rectangle is relative to the toolbar, while the click needs screen
          // coordinates. Edges at 10 and 30, for example, give a click at 20 before the
          // conversion.
          h.backend().Click(vp::ClientToScreen(
              menu->toolbar()->hwnd(),
              {(b->rect.left + b->rect.right) / 2, (b->rect.top + b->rect.bottom) / 2}));
          clicked = true;
        }
      }
      return 0;
    }
    void Arm() {
      // The clock is a manual one, so the timer of one millisecond comes due only because the next
      // line advances the clock by as much.
      vp::SetTimer(hwnd(), 1, 1);
      h.clock().Advance(std::chrono::milliseconds(1));
    }
    MainWindowHarness& h;
    int tries = 0;
    bool clicked = false;
  } clicker(h);
  vp::CreateParams p;
  p.class_name = "Clicker";
  p.style = vp::WS_POPUP;
  ASSERT_TRUE(clicker.Create(p));
  // Has to be armed before the menu opens, since nothing after BuildSystemMenu runs while the menu
  // is up.
  clicker.Arm();
  commands.BuildSystemMenu(*h.window);
  h.Pump();
  EXPECT_TRUE(clicker.clicked);
  // A second command would switch the setting back, so both the count and the written value are
  // checked.
  EXPECT_EQ(h.log.Count("OnMenuCommand 2025"), 1);
  EXPECT_EQ(Ini("AutoWifi"), "true");
}

TEST_F(SystemMenuCommandsTest, TheMenuDoesNotOpenWhileAProjectionStarts) {
  h.Create();
  int opened = 0;
  // The function that shows the menu only counts here, so there is no menu loop to end.
  commands = SystemMenuCommands({&launcher,
                                 &menu_dialogs,
                                 {},
                                 "Velmora3",
                                 {},
                                 [&opened](velmora::app::SystemMenuHost&,
                                           const velmora::app::SystemMenuModel&) { ++opened; }});
  velmora::app::SystemMenuHost& host = *h.window;
  host.MarkStartingProjection(true);
  commands.BuildSystemMenu(*h.window);
  EXPECT_EQ(opened, 0);
  // With the mark gone the same call must open the menu, which proves that the mark alone kept it
  // shut.
  host.MarkStartingProjection(false);
  commands.BuildSystemMenu(*h.window);
  EXPECT_EQ(opened, 1);
}

TEST_F(SystemMenuCommandsTest, RepeatFollowsTheNewValueWhateverTheMaskSays) {
  h.Create();
  h.client->state = SDK_STATE_IDLE;
  h.client->m_bMediaSupported = 1;
  // Repeat is on, but a play cleared the mask's bit while the SDK kept its flag.
  Command(2011);
  ASSERT_TRUE(MenuHost(*h.window).IsMediaRepeatOn());
  h.client->repeat = true;
  // Sets up a disagreement: the mask now holds only the connected bit and says off, while the SDK
  // says on. A toggle worked out from the mask would switch repeat on again instead of off.
  SearchHost(*h.window).SetUIStateMask(velmora::app::ui_state::kConnected);
  Command(2011);
  EXPECT_FALSE(MenuHost(*h.window).IsMediaRepeatOn());
  EXPECT_FALSE(h.client->repeat);
  // After the command the window's own switch, the SDK, the mask and the menu's check must all
  // agree.
  EXPECT_EQ(h.window->UIState() & velmora::app::ui_state::kMediaRepeat, 0u);
  EXPECT_EQ(CheckOf(2011), "unchecked");
  Command(2011);
  EXPECT_TRUE(MenuHost(*h.window).IsMediaRepeatOn());
  EXPECT_TRUE(h.client->repeat);
  EXPECT_NE(h.window->UIState() & velmora::app::ui_state::kMediaRepeat, 0u);
}

TEST_F(SystemMenuCommandsTest, OutsideProgramsAndPagesOpenWithTheirArguments) {
  h.Create();
  h.client->state = SDK_STATE_IDLE;
  h.client->m_dwReceiverIp = vp::MakeIpv4(192, 168, 5, 9);
  std::filesystem::create_directories(h.cwd() + "/Help");
  std::ofstream(h.cwd() + "/Help/user_guide_en.html") << "guide";
  // The content does not matter, because nothing runs it. The execute permission does, since a
  // token maker without it does not count as installed.
  std::ofstream(h.cwd() + "/KeyStick") << "token maker";
  std::filesystem::permissions(h.cwd() + "/KeyStick", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  // Each of the eight commands leaves one log line, checked below. The guide is asked for with
  // "de" as the language, so 2041 also goes through the fallback to the English file.
  for (int id : {2002, 2041, 2012, 2013, 2014, 2033, 2022, 2023})
    Command(id);
  EXPECT_EQ(h.log.Count("Open http://192.168.5.9"), 1);
  EXPECT_EQ(h.log.Count("Open " + h.cwd() + "/Help/user_guide_en.html"), 1);
  EXPECT_EQ(h.log.Count("Launch KeyStick Velmora3"), 1);
  EXPECT_EQ(h.log.Count("Launch KeyStick CopyDeskTop@Velmora3"), 1);
  for (const char* dialog :
       {"DeviceDialog 5", "DeviceDialog 24", "ProfileDialog 7", "ProfileDialog 13"})
    EXPECT_EQ(h.log.Count(dialog), 1) << dialog;
  // A command that failed would have told the user in a message.
  EXPECT_EQ(h.log.Count("ShowMessage"), 0);
}

TEST_F(SystemMenuCommandsTest, WhatCannotRunIsGreyedOrSaysWhy) {
  h.Create();
  h.client->state = SDK_STATE_IDLE;
  h.client->m_dwReceiverIp = vp::MakeIpv4(192, 168, 5, 9);
  // No token maker in the program folder: both of its items are greyed and start nothing.
  const auto model = BuildSystemMenuModel(SystemMenuCommands::ReadState(*h.window));
  for (int id : {2012, 2013}) {
    // Greyed items stay in the menu instead of being left out; stopping here also keeps a null
    // item from being dereferenced below.
    ASSERT_NE(FindMenuItem(model, id), nullptr);
    EXPECT_TRUE(FindMenuItem(model, id)->greyed) << id;
  }
  // The command is sent although its item is greyed, as a posted message needs no click. It must
  // still start nothing.
  Command(2012);
  EXPECT_EQ(h.log.Count("Launch KeyStick Velmora3"), 0);
  // No browser opener: the page command and the user guide say so, naming the opener.
  browser.result = -ENOENT;
  Command(2002);
  EXPECT_EQ(h.log.Count("ShowMessage 10 0 Warning"), 1);
  EXPECT_NE(h.dialogs.last_text.find("xdg-open"), std::string::npos) << h.dialogs.last_text;
  // Emptied so that the text of the first message cannot satisfy the second check.
  h.dialogs.last_text.clear();
  // The guide is there this time, so the failure can only come from the opener.
  std::filesystem::create_directories(h.cwd() + "/Help");
  std::ofstream(h.cwd() + "/Help/user_guide_en.html") << "guide";
  Command(2041);
  EXPECT_EQ(h.log.Count("Open " + h.cwd() + "/Help/user_guide_en.html"), 1);
  // The log was not cleared, so this count includes the message of the page command.
  EXPECT_EQ(h.log.Count("ShowMessage 10 0 Warning"), 2);
  EXPECT_NE(h.dialogs.last_text.find("xdg-open"), std::string::npos) << h.dialogs.last_text;
}

// jxs.ini made unusable, before the start or while the program runs.
struct BrokenSettingsFile {
  const char* what;
  // Needs an existing jxs.ini at the path, which it replaces or enlarges.
  std::function<void(const std::string& path)> make;
  // The end of the message the user sees; the words before it depend on whether reading or writing
  // failed.
  const char* problem;
};

// Serves both tests below. The test for the start skips the link case by its text, so the two
// strings must stay the same.
std::vector<BrokenSettingsFile> BrokenSettingsFiles() {
  namespace fs = std::filesystem;
  return {
      {"a symbolic link",
       [](const std::string& path) {
         // Snapshot looks for a link's target under this same ".target" name.
         fs::rename(path, path + ".target");
         fs::create_symlink(path + ".target", path);
       },
       "jxs.ini is a symbolic link"},
      {"a folder",
       [](const std::string& path) {
         fs::remove(path);
         fs::create_directory(path);
       },
       "jxs.ini is a folder"},
      {"a FIFO",
       [](const std::string& path) {
         fs::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       "jxs.ini is not a regular file"},
      {"larger than the reader takes",
       [](const std::string& path) {
         // The cap's worth of semicolons and one newline already exceed the cap by a byte,
         // whatever the file held before.
         std::ofstream(path, std::ios::app) << std::string(vp::kMaxWholeFileBytes, ';') << "\n";
       },
       "jxs.ini is larger than 4 MB"},
  };
}

// What is under the name: its kind, and for a file or a link's target its bytes.
std::string Snapshot(const std::string& path) {
  namespace fs = std::filesystem;
  // symlink_status does not follow a link, so a link is told apart from the file it points to.
  const fs::file_type kind = fs::symlink_status(path).type();
  std::string bytes;
  const std::string file = kind == fs::file_type::symlink ? path + ".target" : path;
  // Only regular files are opened, because opening a FIFO to read would block. From 4096 bytes on
  // the size alone stands for the content, so the oversized file is compared by its length.
  if (fs::is_regular_file(fs::symlink_status(file)))
    bytes = std::to_string(fs::file_size(file)) + ":" + (fs::file_size(file) < 4096 ? [&] {
      std::ifstream in(file);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }() : std::string());
  // A folder or a FIFO gives its kind and a slash with nothing after it, so a file put in its
  // place would still show as a difference.
  return std::to_string(static_cast<int>(kind)) + "/" + bytes;
}

TEST(SettingsFileProblemsTest, AWriteThatFailsIsToldOnceAndTheFileIsKept) {
  for (const BrokenSettingsFile& broken : BrokenSettingsFiles()) {
    SCOPED_TRACE(broken.what);
    MenuWindow w;
    w.h.Create();
    const std::string path = w.h.cwd() + "/jxs.ini";
    // Done after Create, so the settings were read normally and only the writes fail.
    broken.make(path);
    const std::string before = Snapshot(path);
    w.Command(2025);
    w.Command(2025);
    // The program goes on with the values the user chose.
    EXPECT_EQ(w.h.log.Count("OnMenuCommand 2025"), 2);
    // Two clicks turned the switch on and off again in memory, although neither value could be
    // written.
    EXPECT_FALSE(w.h.window->settings().values().m_bAutoWifi);
    w.Command(2039);
    EXPECT_TRUE(w.h.window->settings().values().m_bAutoProfileConnect);
    // Three writes have failed by now, yet the user was told once.
    EXPECT_EQ(w.h.log.Count("ShowMessage 10 0 " + velmora::i18n::LoadTranslatedString(65292)), 1);
    EXPECT_EQ(w.h.dialogs.last_text,
              std::string("The setting could not be saved: ") + broken.problem);
    EXPECT_EQ(Snapshot(path), before);
  }
}

TEST(SettingsFileProblemsTest, AFileThatCannotBeReadAtTheStartIsToldOnceAndKept) {
  for (const BrokenSettingsFile& broken : BrokenSettingsFiles()) {
    if (std::string(broken.what) == "a symbolic link")
      continue;  // read through: only its writes are refused
    SCOPED_TRACE(broken.what);
    MenuWindow w;
    const std::string path = w.h.cwd() + "/jxs.ini";
    // Done before Create, so the very first read already fails.
    broken.make(path);
    const std::string before = Snapshot(path);
    w.h.Create();
    w.Command(2025);
    // The command's write cannot succeed either, but the problem has been told already: the count
    // stays at one and the text is still that of the failed read.
    EXPECT_EQ(w.h.log.Count("ShowMessage 10 0 " + velmora::i18n::LoadTranslatedString(65292)), 1);
    EXPECT_EQ(w.h.dialogs.last_text,
              std::string("The settings could not be read: ") + broken.problem);
    EXPECT_EQ(Snapshot(path), before);
  }
}

// The virtual-screen command on each version code, with the driver stand-in answering.
TEST(VirtualScreenTest, ErrorsByVersionDetectionActivationAndDeviceNumber) {
  // The value lies above the range of int, so the cast turns it into a negative number.
  constexpr int kFail = static_cast<int>(0x80004005);
  struct Case {
    const char* name;
    int code;
    int detect;
    int activate;
    const char* device;
    const char* error;  // the message text id, "box" for the message box, "" for none
  };
  // The text depends on the version code as well as on the failure: a failed activation gives
  // 65318 on code 16 but 65319 on code 18. Code 5 is refused although the driver would answer
  // well.
  const Case cases[] = {
      {"no virtual display on this version", 5, 1, 0, "Virtual Display Adapter", "65319"},
      {"driver missing", 16, 0, 0, "Virtual Display Adapter", "65318"},
      {"activation fails", 16, 1, kFail, "Virtual Display Adapter", "65318"},
      {"activation fails on code 18", 18, 1, kFail, "Virtual Display Adapter", "65319"},
      {"no device number", 16, 1, 0, nullptr, "box"},
      {"switched", 16, 1, 0, "Virtual Display Adapter", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessOptions options;
    options.os_version_code = c.code;
    // A new harness for each case, so no dialog text, message box or setting carries over.
    auto harness = std::make_unique<MenuWindow>(options);
    MainWindowHarness& hh = harness->h;
    // Puts the fake driver into the working folder under the name the program loads, which has to
    // be done before the command runs.
    std::filesystem::create_symlink(
        std::filesystem::path(FAKE_DRIVER_FOLDER) / velmora::desktop::kVirtualDisplayDriverLibrary,
        std::filesystem::path(hh.cwd()) / velmora::desktop::kVirtualDisplayDriverLibrary);
    // A library loaded twice in one process is a single instance, so the answers set through this
    // handle also reach the program's own use of the driver.
    velmora::platform::SharedLibrary driver(std::filesystem::path(hh.cwd()) /
                                            velmora::desktop::kVirtualDisplayDriverLibrary);
    driver.Symbol<void(int, int, int, const char*)>("FakeVirtDesk_Reset")(c.detect, c.activate, 0,
                                                                          c.device);
    hh.Create();
    hh.client->state = SDK_STATE_IDLE;
    harness->Command(2021);
    const std::string error = c.error;
    if (error == "box") {
      ASSERT_EQ(hh.message_boxes.asked().size(), 1u);
      EXPECT_EQ(hh.message_boxes.asked()[0].text, "nDeviceNo < 0");
    } else if (!error.empty()) {
      // Looked up by its id, so the check does not depend on the wording of the translation.
      EXPECT_EQ(hh.dialogs.last_text, velmora::i18n::LoadTranslatedString(std::stoi(error)));
    } else {
      EXPECT_TRUE(hh.dialogs.last_text.empty());
      EXPECT_EQ(harness->Ini("ProjectMode"), "1");
      EXPECT_EQ(harness->CheckOf(2021), "checked");
    }
    // Display changes count again after the switch: one now restarts the picture.
    hh.client->state = SDK_STATE_IMAGE;
    hh.log.Clear();
    // Runs after the failures as well as after the success: an error path that left display
    // changes ignored would log no stop here.
    hh.window->OnDisplayChange(1024, 768);
    EXPECT_EQ(hh.log.Count("StopPlayImage"), 1);
  }
}

}  // namespace
