// velmora-drive: one step of a person at the desk, on an X display, for scripts that run the
// main program: wait for a window, click an element of it by control id or a row of an open
// menu, type, press a key, close a window, save a screenshot.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/png.h"
#include "tools/desktop-driver/presenter_steps.h"
#include "tools/desktop-driver/skin_places.h"
#include "tools/desktop-driver/x_desktop_driver.h"

using velmora::dialogs::CommonDlgLayoutTable;
using velmora::dialogs::SkinLayoutTable;

namespace {

using velmora::desktop_driver::TopLevel;
using velmora::desktop_driver::XDesktopDriver;

// Goes to standard output both when help is asked for, with status 0, and after a missing or
// unknown command, with status 2.
void PrintHelp() {
  std::puts(
      "Usage: velmora-drive [--display NAME] COMMAND ...\n"
      "One step on an X display (default $DISPLAY), through XTest.\n"
      "\n"
      "  wait TITLE [SECONDS]          wait for a window (default 30 s); prints X Y WIDTH HEIGHT\n"
      "  gone TITLE [SECONDS]          wait until no window has this title\n"
      "  click TITLE ID [MODE]         click the element with control ID of the window; without\n"
      "                                MODE the main window's table, with it the common dialog's\n"
      "  type TEXT                     type printable ASCII text\n"
      "  login CODE                    Velmora3's first steps: pass the Wi-Fi step, pick the\n"
      "                                server list's chosen receiver, type the login code\n"
      "  menu DEPTH ROWS INDEX         click row INDEX (from 0) of the open menu at DEPTH (0 the\n"
      "                                menu, 1 a submenu it opened); ROWS spells the menu's\n"
      "                                rows in order, i an item and - a separator\n"
      "  key NAME                      press a key by its X keysym name (Return, Escape, Tab)\n"
      "  close TITLE                   ask the window to close, as a window manager does\n"
      "  shot FILE [TITLE]             save the screen, or the window, as a PNG file");
}

// Returns the exit status, so a step can end with "return Fail(...)". Messages go to standard
// error, which keeps standard output for the numbers a script reads from wait.
int Fail(const std::string& what) {
  std::fprintf(stderr, "velmora-drive: %s\n", what.c_str());
  return 1;
}

// Accepts a whole decimal number from low to high and leaves out untouched otherwise. "12x" fails
// at the x, and a number too big for long is held at its limit by strtol and then fails the range
// check.
bool ParseInt(const std::string& text, int low, int high, int* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || value < low || value > high)
    return false;
  *out = static_cast<int>(value);
  return true;
}

// Needs at least the command in a. A command with too few arguments matches no branch and ends in
// the help text; extra arguments are ignored.
int Run(XDesktopDriver& desk, const std::vector<std::string>& a) {
  const std::string& command = a[0];
  auto seconds = [&](size_t i) {
    int s = 30;
    // A bad time is not an error: a missing value, "0", "abc" and "5000" all give 30 seconds.
    return std::chrono::seconds(a.size() > i && ParseInt(a[i], 1, 3600, &s) ? s : 30);
  };
  auto window = [&](const std::string& title) -> std::optional<TopLevel> {
    // Waits up to 10 seconds, so a script can act on a window right after the step that opens it.
    return desk.WaitForTopLevel(title, std::chrono::seconds(10));
  };
  if (command == "wait" && a.size() >= 2) {
    const auto found = desk.WaitForTopLevel(a[1], seconds(2));
    if (!found)
      return Fail("no window titled \"" + a[1] + "\" appeared");
    std::printf("%d %d %d %d\n", found->rect.left, found->rect.top, found->rect.Width(),
                found->rect.Height());
    return 0;
  }
  if (command == "gone" && a.size() >= 2)
    return desk.WaitUntilGone(a[1], seconds(2)) ? 0 : Fail("\"" + a[1] + "\" is still shown");
  if (command == "click" && a.size() >= 3) {
    int id = 0, mode = -1;
    if (!ParseInt(a[2], 1, 1 << 20, &id) || (a.size() > 3 && !ParseInt(a[3], 0, 99, &mode)))
      return Fail("bad control id or mode (see --help)");
    const auto found = window(a[1]);
    if (!found)
      return Fail("no window titled \"" + a[1] + "\"");
    // Mode stays -1 when none was given, which picks the main window's table for its current size;
    // 0 to 99 picks a common dialog's table.
    const SkinLayoutTable table = mode < 0
                                      ? velmora::desktop_driver::MainWindowTableFor(found->rect)
                                      : CommonDlgLayoutTable(mode, 0, 0);
    const auto at = velmora::desktop_driver::ElementCentre(table, id, found->rect);
    if (!at)
      return Fail("the window's table has no element " + a[2]);
    desk.Click(*at);
    return 0;
  }
  if (command == "login" && a.size() >= 2) {
    // The helper returns an error text, and an empty one means success.
    const std::string error = velmora::desktop_driver::LogInThroughDialogs(desk, a[1]);
    return error.empty() ? 0 : Fail(error);
  }
  if (command == "menu" && a.size() >= 4) {
    int depth = 0, index = 0;
    velmora::desktop_driver::MenuRows rows;
    for (char c : a[2]) {
      if (c != 'i' && c != '-')
        return Fail("ROWS takes only i and - (see --help)");
      // One flag for each row, true for a separator: "ii-i" becomes false, false, true, false.
      rows.separators.push_back(c == '-');
    }
    // The row is only held to 0 to 999 here, not compared with the length of ROWS.
    if (!ParseInt(a[1], 0, 8, &depth) || !ParseInt(a[3], 0, 999, &index))
      return Fail("bad menu depth or row (see --help)");
    const std::string error = velmora::desktop_driver::ClickMenuRow(
        desk, static_cast<size_t>(depth), rows, static_cast<size_t>(index));
    return error.empty() ? 0 : Fail(error);
  }
  if (command == "type" && a.size() >= 2)
    return desk.TypeText(a[1]) ? 0 : Fail("a character of the text has no key on this display");
  if (command == "key" && a.size() >= 2)
    return desk.PressKey(a[1]) ? 0 : Fail("no key named \"" + a[1] + "\"");
  if (command == "close" && a.size() >= 2) {
    const auto found = window(a[1]);
    // The && keeps a missing window from being dereferenced; it and a refused request give the
    // same message.
    return found && desk.RequestClose(*found) ? 0 : Fail("cannot close \"" + a[1] + "\"");
  }
  if (command == "shot" && a.size() >= 2) {
    // The whole screen unless a title narrows it to that window's rectangle.
    velmora::platform::Rect rect = {0, 0, desk.ScreenSize().width, desk.ScreenSize().height};
    if (a.size() >= 3) {
      const auto found = window(a[2]);
      if (!found)
        return Fail("no window titled \"" + a[2] + "\"");
      rect = found->rect;
    }
    const auto picture = desk.Grab(rect);
    // An empty picture is caught first, so no file is written for it.
    if (picture.empty() || !velmora::platform::WritePngFile(picture, a[1]))
      return Fail("cannot save the screen to " + a[1]);
    return 0;
  }
  PrintHelp();
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Checked for null first, because a std::string cannot be built from a null pointer.
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  // Recognised only in front of the command, then removed so that args[0] is the command.
  if (args.size() >= 2 && args[0] == "--display") {
    display = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  // Handled before the display is opened, so the help also works where there is none.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    PrintHelp();
    return args.empty() ? 2 : 0;
  }
  auto desk = XDesktopDriver::Open(display);
  if (!desk)
    return Fail("cannot open the display \"" + display + "\" with XTest");
  return Run(*desk, args);
}
