/*
 * Wraps one X connection for finding windows, sending input and reading pixels. Searches by title
 * or class all go through MappedTopLevels, which looks at the root's children and, through
 * FindWanted, into window manager frames; the waiting calls repeat such a search every 50 ms until
 * a deadline. Input goes through XTest and is followed by XSync, so that the server has handled it
 * before the call returns. Click also remembers its last time and place, which decides whether the
 * next single click must wait.
 */
#include "tools/desktop-driver/x_desktop_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ui/window_system.h"
#include "platform/x11/x11_error_trap.h"

namespace velmora::desktop_driver {

namespace {

using Clock = std::chrono::steady_clock;

// A window may go between listing and reading it: its errors are caught, not fatal.
std::string TitleOf(Display* d, Window w) {
  platform::X11ErrorTrap trap(d);
  std::string title;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  // The length is in 32-bit units, so at most 1024 bytes of the title are read and a longer one is
  // cut. AnyPropertyType takes the text whatever type the client gave it.
  if (XGetWindowProperty(d, w, net_wm_name, 0, 256, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  // Clients that set only the older WM_NAME are found through XFetchName.
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

std::string ClassOf(Display* d, Window w) {
  platform::X11ErrorTrap trap(d);
  XClassHint hint{};
  // XGetClassHint allocates both strings, so each is freed, though only the class is compared and
  // the instance name is dropped.
  if (!XGetClassHint(d, w, &hint))
    return "";
  std::string name = hint.res_class ? hint.res_class : "";
  if (hint.res_name)
    XFree(hint.res_name);
  if (hint.res_class)
    XFree(hint.res_class);
  return name;
}

// How deep below a child of the root a program's window may sit: a window manager puts it into
// a frame of its own, which some wrap in one more.
constexpr int kFrameDepth = 2;

// `w` when `wanted` takes it, else the topmost window inside it that it takes; 0 when none.
Window FindWanted(Display* d, Window w, const std::function<bool(unsigned long)>& wanted,
                  int depth) {
  // The window itself is tested before its children, so a match on the outside hides any match
  // inside it.
  if (wanted(w))
    return w;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  // Starting at kFrameDepth 2, the search tests a child of the root, its children and its
  // grandchildren; at depth 0 it goes no deeper.
  if (depth == 0 || !XQueryTree(d, w, &root, &parent, &children, &count))
    return 0;
  Window match = 0;
  // XQueryTree lists children bottom to top, so counting down meets the topmost first, and the
  // loop ends at the first match. With no children `i` starts at 0 and the body is not entered.
  for (unsigned i = count; i-- > 0 && match == 0;)
    match = FindWanted(d, children[i], wanted, depth - 1);
  if (children)
    XFree(children);
  return match;
}

}  // namespace

std::unique_ptr<XDesktopDriver> XDesktopDriver::Open(const std::string& display_name) {
  Display* d = XOpenDisplay(display_name.c_str());
  if (!d)
    return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // Without XTest no click or key could be sent, so the display is closed again and the caller
  // gets nullptr.
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(d);
    return nullptr;
  }
  return std::unique_ptr<XDesktopDriver>(new XDesktopDriver(d));
}

XDesktopDriver::~XDesktopDriver() {
  XCloseDisplay(display_);
}

std::vector<TopLevel> XDesktopDriver::MappedTopLevels(
    const std::function<bool(unsigned long window)>& wanted) {
  // One trap covers the whole walk: windows may go at any point in it, and a failed call then just
  // skips that child.
  platform::X11ErrorTrap trap(display_);
  Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<TopLevel> found;
  if (!XQueryTree(display_, root, &root, &parent, &children, &count))
    return found;
  // The list runs bottom to top.
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
      continue;
    const Window w = FindWanted(display_, children[i], wanted, kFrameDepth);
    if (w == 0)
      continue;
    // Inside a frame the window's place is its frame's plus its own within it.
    XWindowAttributes own;
    // A direct child of the root already has its place in screen coordinates. For a window in a
    // frame, XTranslateCoordinates maps its own corner (0, 0) to the root and replaces both
    // values.
    int x = a.x, y = a.y;
    Window child = 0;
    if (w != children[i] && (!XGetWindowAttributes(display_, w, &own) ||
                             !XTranslateCoordinates(display_, w, root, 0, 0, &x, &y, &child)))
      continue;
    // The size is the program window's own, not the frame's, so that offsets from a layout table
    // fit the rectangle.
    const XWindowAttributes& shown = w == children[i] ? a : own;
    found.push_back({w, platform::Rect::FromXywh(x, y, shown.width, shown.height)});
  }
  if (children)
    XFree(children);
  return found;
}

std::optional<TopLevel> XDesktopDriver::FindTopLevel(const std::string& title) {
  const auto found =
      MappedTopLevels([&](unsigned long w) { return TitleOf(display_, w) == title; });
  // The last match is the one on top.
  if (found.empty())
    return std::nullopt;
  return found.back();
}

std::vector<TopLevel> XDesktopDriver::FindTopLevelsOfClass(const std::string& window_class) {
  return MappedTopLevels([&](unsigned long w) { return ClassOf(display_, w) == window_class; });
}

std::vector<TopLevel> XDesktopDriver::WaitForTopLevelsOfClass(const std::string& window_class,
                                                              size_t count,
                                                              std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    auto found = FindTopLevelsOfClass(window_class);
    // The deadline is tested after the search, so even a zero timeout looks once. At the deadline
    // the list may hold fewer than `count` windows, and callers must check its size.
    if (found.size() >= count || Clock::now() >= end)
      return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<TopLevel> XDesktopDriver::WaitForTopLevel(const std::string& title,
                                                        std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (auto found = FindTopLevel(title))
      return found;
    // Checked after a failed search, so a window that appears during the last sleep is still
    // found.
    if (Clock::now() >= end)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool XDesktopDriver::WaitUntilGone(const std::string& title, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  // A title that was never there counts as gone at once. If several windows share the title, all
  // of them must go.
  while (FindTopLevel(title)) {
    if (Clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

long XDesktopDriver::ProcessOf(const TopLevel& window) {
  platform::X11ErrorTrap trap(display_);
  long pid = 0;
  // The program's own toolkit records its process id; other clients may give _NET_WM_PID.
  for (const char* name : {"_VELMORA_PID", "_NET_WM_PID"}) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(display_, name, False);
    if (XGetWindowProperty(display_, window.window, atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
      // Xlib hands format 32 data over as an array of long, whatever the size of long, so the
      // value is read through a long pointer. Other formats or an empty property leave pid at 0,
      // and the next name is tried.
      if (format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
      XFree(data);
    }
    if (pid > 0)
      return pid;
  }
  return 0;
}

void XDesktopDriver::MovePointer(platform::Point to) {
  // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
  // event happens at once.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), to.x, to.y, CurrentTime);
  XSync(display_, False);
}

void XDesktopDriver::Click(platform::Point at, bool double_click) {
  using platform::WindowSystem;
  // Near means within the distance on both axes, and it needs an earlier click: before the first
  // one last_click_at_ holds no real place.
  const bool near_last = last_click_ &&
                         std::abs(at.x - last_click_at_.x) <= WindowSystem::kDoubleClickDistance &&
                         std::abs(at.y - last_click_at_.y) <= WindowSystem::kDoubleClickDistance;
  if (near_last && !double_click)
    std::this_thread::sleep_until(*last_click_ +
                                  std::chrono::milliseconds(WindowSystem::kDoubleClickMs + 100));
  MovePointer(at);
  // The program sees the pointer arrive before the button goes down, as with a hand.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // A double click is two press and release pairs with a pause of about 30 ms between them.
  for (int i = 0; i < (double_click ? 2 : 1); ++i) {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // Taken after the last pause, slightly later than the real press, so the wait before a next
  // click errs on the long side.
  last_click_ = Clock::now();
  last_click_at_ = at;
}

// On a usual Latin keymap 'A' shares its key with 'a': level 0 gives 'a', level 1 gives 'A', so
// shift is held around the tap. For 'a' level 0 already matches and no shift is sent. Shift goes
// down before the key and up after it; left down, it would change every later key.
bool XDesktopDriver::TapKeysym(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0)
    return false;
  // Shifted characters (the keysym is the key's second level) take the shift key.
  const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym &&
                       XkbKeycodeToKeysym(display_, code, 0, 1) == keysym;
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  if (shifted)
    XTestFakeKeyEvent(display_, shift, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (shifted)
    XTestFakeKeyEvent(display_, shift, False, CurrentTime);
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return true;
}

bool XDesktopDriver::TypeText(const std::string& text) {
  for (char c : text) {
    // The accepted range is space to '~'. A newline or tab is refused here and needs PressKey;
    // characters typed before a refused one stay typed.
    const unsigned char u = static_cast<unsigned char>(c);
    // Printable Latin-1 characters are their own keysyms.
    if (u < 0x20 || u > 0x7E || !TapKeysym(u))
      return false;
  }
  return true;
}

bool XDesktopDriver::PressKey(const std::string& keysym_name) {
  const KeySym keysym = XStringToKeysym(keysym_name.c_str());
  // XStringToKeysym gives NoSymbol for an unknown name, and TapKeysym fails for a keysym that no
  // key carries.
  return keysym != NoSymbol && TapKeysym(keysym);
}

bool XDesktopDriver::RequestClose(const TopLevel& window) {
  platform::X11ErrorTrap trap(display_);
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = window.window;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display_, window.window, False, NoEventMask, &e);
  // True means that the request was sent, not that the window closes: the program may ask the user
  // first or ignore it. WaitUntilGone can tell the outcome.
  return !trap.TakeFailure();
}

platform::Size XDesktopDriver::ScreenSize() {
  const int screen = DefaultScreen(display_);
  return {DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

platform::Surface XDesktopDriver::Grab(const platform::Rect& wanted) {
  const platform::Size screen = ScreenSize();
  // XGetImage fails for a rectangle that reaches past the root window, so it is clipped first. The
  // result may be smaller than asked: with left at -10 and a width of 100 it is 90 wide, and its
  // column 0 is screen column 0.
  const platform::Rect rect = wanted.Intersect({0, 0, screen.width, screen.height});
  platform::Surface out;
  if (rect.IsEmpty())
    return out;
  platform::X11ErrorTrap trap(display_);
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), rect.left, rect.top,
                            static_cast<unsigned>(rect.Width()),
                            static_cast<unsigned>(rect.Height()), AllPlanes, ZPixmap);
  // A failed read gives the same empty surface as a rectangle wholly off the screen.
  if (!image)
    return out;
  out = platform::Surface(rect.Width(), rect.Height());
  for (int y = 0; y < rect.Height(); ++y) {
    uint32_t* row = out.Row(y);
    // Only the low 24 bits are taken from the pixel, as the bits above them need not hold alpha;
    // the top byte is set to opaque.
    for (int x = 0; x < rect.Width(); ++x)
      row[x] = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
  }
  XDestroyImage(image);
  return out;
}

}  // namespace velmora::desktop_driver
