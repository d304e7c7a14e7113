// Drives programs on an X display as a person at the desk would: finds their top-level windows
// by title, clicks and types through XTest, asks a window to close as a window manager does, and
// reads back what the screen shows.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/surface.h"

typedef struct _XDisplay Display;

namespace velmora::desktop_driver {

// A top-level window and where it is on the screen.
struct TopLevel {
  unsigned long window = 0;
  platform::Rect rect;
};

class XDesktopDriver {
 public:
  // nullptr when the display cannot be opened or has no XTest.
  static std::unique_ptr<XDesktopDriver> Open(const std::string& display_name);
  ~XDesktopDriver();
  XDesktopDriver(const XDesktopDriver&) = delete;
  XDesktopDriver& operator=(const XDesktopDriver&) = delete;

  // The first mapped top-level window with this title (_NET_WM_NAME, else WM_NAME).
  std::optional<TopLevel> FindTopLevel(const std::string& title);
  std::optional<TopLevel> WaitForTopLevel(const std::string& title,
                                          std::chrono::milliseconds timeout);
  // The mapped top-level windows of this window class (WM_CLASS), bottom to top; popups that
  // the window manager leaves alone (menus) are among them.
  std::vector<TopLevel> FindTopLevelsOfClass(const std::string& window_class);
  // Waits until at least `count` of them are mapped.
  std::vector<TopLevel> WaitForTopLevelsOfClass(const std::string& window_class, size_t count,
                                                std::chrono::milliseconds timeout);
  // True once no mapped top-level window has this title.
  bool WaitUntilGone(const std::string& title, std::chrono::milliseconds timeout);

  // The id of the process that made the window (as its toolkit records it); 0 when unknown.
  long ProcessOf(const TopLevel& window);

  // Moves the pointer there, as a hand on the mouse does.
  void MovePointer(platform::Point to);
  // Moves the pointer there and clicks the left button (twice for a double click). A single
  // click near the last one waits until the programs' double-click time has passed since it, so
  // that two presses of one button stay two clicks.
  void Click(platform::Point at, bool double_click = false);
  // Types printable ASCII text through the keys of the server's keymap; false when a character
  // has no key there (nothing after it is typed).
  bool TypeText(const std::string& text);
  // One key by its X keysym name ("Return", "Escape", "Tab"); false when unknown.
  bool PressKey(const std::string& keysym_name);
  // Sends WM_DELETE_WINDOW, as a window manager's close button does.
  bool RequestClose(const TopLevel& window);

  platform::Size ScreenSize();
  // What the screen shows in the rectangle (clipped to the screen), opaque pixels.
  platform::Surface Grab(const platform::Rect& rect);

 private:
  explicit XDesktopDriver(Display* display) : display_(display) {}
  bool TapKeysym(unsigned long keysym);
  // The program windows that `wanted` takes, in the mapped children of the root window or the
  // window manager's frames there, bottom to top.
  std::vector<TopLevel> MappedTopLevels(const std::function<bool(unsigned long window)>& wanted);

  Display* display_;
  std::optional<std::chrono::steady_clock::time_point> last_click_;
  platform::Point last_click_at_{};
};

}  // namespace velmora::desktop_driver
