#include "platform/ui/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/thread_name.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"
#include "platform/x11/x11_error_trap.h"

namespace velmora::platform {
namespace {

// Values of the show-state property every process keeps on its own top-level windows, so that
// another process can ask whether a window is hidden or minimised.
enum ShowState : long { kHidden = 0, kNormal = 1, kMinimized = 2 };

// Kinds of our client message.
enum RemoteKind : long { kPost = 0, kShow = 1, kPostRegistered = 2 };

// The _MOTIF_WM_HINTS record, the one way to ask any window manager for no frame: the decorations
// are those listed (none), the window manager's functions those listed.
struct MotifWmHints {
  unsigned long flags;
  unsigned long functions;
  unsigned long decorations;
  long input_mode;
  unsigned long status;
};
constexpr unsigned long kMwmHintsFunctions = 1;
constexpr unsigned long kMwmHintsDecorations = 2;
constexpr unsigned long kMwmFuncMove = 4;
constexpr unsigned long kMwmFuncMinimize = 8;
constexpr unsigned long kMwmFuncClose = 32;

// What the window manager may do to a window of each role: never resize or maximise it.
unsigned long MotifFunctions(WindowRole role) {
  switch (role) {
    case WindowRole::kApplication:
      return kMwmFuncMove | kMwmFuncMinimize | kMwmFuncClose;
    case WindowRole::kDialog:
      return kMwmFuncMove | kMwmFuncClose;
    case WindowRole::kOverlay:
      return 0;
  }
  return 0;
}

// Messages another process may post here: commands, close requests and registered messages.
// Anything else (input, painting, private numbers) stays local.
bool AcceptedFromOtherProcess(uint32_t message) {
  return message == WM_NULL || message == WM_COMMAND || message == WM_CLOSE;
}

uint32_t KeysymToVk(KeySym k) {
  if (k >= XK_a && k <= XK_z)
    return static_cast<uint32_t>('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z)
    return static_cast<uint32_t>('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9)
    return static_cast<uint32_t>('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F12)
    return VK_F1 + static_cast<uint32_t>(k - XK_F1);
  switch (k) {
    case XK_BackSpace:
      return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:  // Tab with Shift held
      return VK_TAB;
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_Escape:
      return VK_ESCAPE;
    case XK_space:
      return VK_SPACE;
    case XK_Left:
    case XK_KP_Left:
      return VK_LEFT;
    case XK_Up:
    case XK_KP_Up:
      return VK_UP;
    case XK_Right:
    case XK_KP_Right:
      return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down:
      return VK_DOWN;
    case XK_Prior:
      return VK_PRIOR;
    case XK_Next:
      return VK_NEXT;
    case XK_Home:
    case XK_KP_Home:
      return VK_HOME;
    case XK_End:
    case XK_KP_End:
      return VK_END;
    case XK_Delete:
    case XK_KP_Delete:
      return VK_DELETE;
    case XK_Pause:
      return VK_PAUSE;
    case XK_Shift_L:
    case XK_Shift_R:
      return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
      return VK_MENU;
    default:
      return 0;
  }
}

// One event read from the display, delivered after the display lock is released.
struct PendingEvent {
  enum Kind {
    kMove,
    kButton,
    kWheel,
    kKey,
    kChar,
    kExpose,
    kClose,
    kFocusLost,
    kDisplay,
    kRemote,
    kConfigure
  };
  Kind kind;
  Hwnd hwnd;
  Point screen;
  MouseButton button = MouseButton::kLeft;
  bool down = false;
  int value = 0;
  Modifiers modifiers;
  Rect rect;
  long data[5] = {};
  std::string name;  // of a registered message
};

}  // namespace

struct X11Backend::Impl {
  Display* display = nullptr;
  // For the connection's lifetime: a window of another process that goes away while we read its
  // properties, or one of ours already gone, is an X error that must not end the program.
  std::unique_ptr<X11ErrorTrap> error_trap;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int randr_event_base = -1;
  int wake_pipe[2] = {-1, -1};
  std::mutex mutex;
  WindowSystem* system = nullptr;
  Size screen_size;
  std::map<Hwnd, ::Window> windows;
  std::map<::Window, Hwnd> by_xid;
  std::map<::Window, GC> gcs;
  Cursor cursor = None;  // the shape set for our windows; None: the default arrow
  // Positions this process asked for, latest last: a configure event reporting an earlier one
  // is the late echo of our own move, not a placement by the window manager. The latest one is
  // always taken: it puts right a passing position seen while a window manager took the window
  // in (a frame not placed yet).
  std::map<::Window, std::deque<Point>> requested;
  // The window manager's frames around our windows, by frame. A window in a frame hears nothing
  // when the frame moves (its place within the frame stays), and a window manager sends no word
  // of a move it does not count as one (the frame put where the window already said it was): the
  // frame's own configure events tell where the window went.
  std::map<::Window, ::Window> window_in_frame;
  // Windows this process has hidden: the focus they lose on the way is not taken by another
  // program (the window system gives the activation to the owner itself).
  std::set<::Window> hidden;

  void RememberRequest(::Window w, Point p) {
    std::lock_guard lock(mutex);
    auto& list = requested[w];
    list.push_back(p);
    if (list.size() > 16)
      list.pop_front();
  }
  bool IsEarlierRequest(::Window w, Point p) {
    std::lock_guard lock(mutex);
    auto it = requested.find(w);
    return it != requested.end() && !it->second.empty() && it->second.back() != p &&
           std::find(it->second.begin(), it->second.end(), p) != it->second.end();
  }
  Atom wm_protocols, wm_delete, net_wm_name, utf8, net_wm_state, net_state_above,
      net_state_skip_taskbar, net_opacity, velmora_class, velmora_pid, velmora_state,
      velmora_message, motif_wm_hints, net_wm_window_type, type_normal, type_dialog,
      type_notification, type_splash;

  Atom Intern(const char* name) { return XInternAtom(display, name, False); }

  ::Window Find(Hwnd hwnd) {
    std::lock_guard lock(mutex);
    auto it = windows.find(hwnd);
    return it == windows.end() ? 0 : it->second;
  }

  Hwnd FromXid(::Window w) {
    std::lock_guard lock(mutex);
    auto it = by_xid.find(w);
    return it == by_xid.end() ? Hwnd{} : it->second;
  }

  // Our window that `frame` holds; 0 when it is no frame of ours.
  ::Window WindowInFrame(::Window frame) {
    std::lock_guard lock(mutex);
    auto it = window_in_frame.find(frame);
    return it == window_in_frame.end() ? 0 : it->second;
  }

  // `w` now lives in `parent` (the root: in no frame).
  void SetFrame(::Window w, ::Window parent) {
    std::lock_guard lock(mutex);
    std::erase_if(window_in_frame, [w](const auto& entry) { return entry.second == w; });
    if (parent != root)
      window_in_frame[parent] = w;
  }

  // Where `w` is on the screen now, as a configure event of it reports it; false when it is a
  // late echo of an earlier request of ours.
  bool ConfiguredAt(::Window w, PendingEvent& p) {
    p.hwnd = FromXid(w);
    if (!p.hwnd)
      return false;
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
    if (IsEarlierRequest(w, {x, y}))
      return false;
    p.kind = PendingEvent::kConfigure;
    p.screen = {x, y};
    return true;
  }

  void SetHidden(::Window w, bool hidden_by_us) {
    std::lock_guard lock(mutex);
    if (hidden_by_us)
      hidden.insert(w);
    else
      hidden.erase(w);
  }
  // A window of ours that has not been hidden by this process (nor destroyed).
  bool IsShownWindow(::Window w) {
    std::lock_guard lock(mutex);
    return by_xid.count(w) != 0 && hidden.count(w) == 0;
  }

  void SetUtf8(::Window w, Atom property, const std::string& text) {
    XChangeProperty(display, w, property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
  }

  std::string GetUtf8(::Window w, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(display, w, property, 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
      if (format == 8)
        out.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return out;
  }

  std::optional<long> GetCardinal(::Window w, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<long> out;
    if (XGetWindowProperty(display, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      if (format == 32 && count == 1)
        out = *reinterpret_cast<long*>(data);
      XFree(data);
    }
    return out;
  }

  void SetCardinal(::Window w, Atom property, long value) {
    XChangeProperty(display, w, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  }

  // Every top-level window is drawn at the size the program gives it: the window manager neither
  // resizes nor maximises it, and puts it where the program asks (static gravity: the position
  // is the window's own, whatever frame a window manager might still add).
  void SetFixedSize(::Window w, const Rect& r) {
    XSizeHints size{};
    size.flags = PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
    size.x = r.left;
    size.y = r.top;
    size.width = size.min_width = size.max_width = std::max(1, r.Width());
    size.height = size.min_height = size.max_height = std::max(1, r.Height());
    size.win_gravity = StaticGravity;
    XSetWMNormalHints(display, w, &size);
  }

  // What the window manager reads at map: no frame, the role's window type, and for an overlay
  // no keyboard focus.
  void SetRoleHints(::Window w, WindowRole role) {
    MotifWmHints motif{kMwmHintsFunctions | kMwmHintsDecorations, MotifFunctions(role), 0, 0, 0};
    XChangeProperty(display, w, motif_wm_hints, motif_wm_hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&motif), sizeof motif / sizeof(long));
    std::vector<Atom> types;
    switch (role) {
      case WindowRole::kApplication:
        types = {type_normal};
        break;
      case WindowRole::kDialog:
        types = {type_dialog};
        break;
      case WindowRole::kOverlay:
        // The first type the window manager knows counts: older ones know a splash window.
        types = {type_notification, type_splash};
        break;
    }
    XChangeProperty(display, w, net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(types.data()), static_cast<int>(types.size()));
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = role == WindowRole::kOverlay ? False : True;
    XSetWMHints(display, w, &hints);
  }

  // The EWMH state list of a window that is not mapped yet (a window manager reads it at map).
  void SetNetState(::Window w, uint32_t ex_style) {
    std::vector<Atom> states;
    if (ex_style & WS_EX_TOPMOST)
      states.push_back(net_state_above);
    if (ex_style & WS_EX_TOOLWINDOW)
      states.push_back(net_state_skip_taskbar);
    XChangeProperty(display, w, net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
  }

  // Adds or removes one state of the EWMH state list, keeping the others.
  void ChangeNetState(::Window w, Atom state, bool on) {
    std::vector<Atom> states;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, net_wm_state, 0, 32, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      if (format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        states.assign(atoms, atoms + count);
      }
      XFree(data);
    }
    std::erase(states, state);
    if (on)
      states.push_back(state);
    XChangeProperty(display, w, net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
  }

  void Wake() {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &c, 1);
  }

  // --- The event thread ---
  // A request of another thread that waits for its reply reads the events arriving meanwhile
  // into Xlib's queue, where poll on the connection no longer sees them. Xlib calls this after
  // every request (XSetAfterFunction); it wakes the event thread, once until that looks.
  std::atomic<bool> wake_pending{false};
  static int AfterRequest(Display* d);
  // Empties the wake-up pipe; requests from now on wake the event thread again.
  void TakeWakeUps();
  // Sleeps until the connection or the wake-up pipe is readable; no time-out.
  void WaitForEvents();
  // Reads and translates every event Xlib has or can read without blocking.
  void ReadEvents(std::vector<PendingEvent>& out);
  void Translate(XEvent& e, std::vector<PendingEvent>& out);
  WindowSystem* AttachedSystem() {
    std::lock_guard lock(mutex);
    return system;
  }
};

namespace {

// Set on the event thread: its own requests need not wake it, it reads the queue again anyway.
thread_local bool t_reads_x_events = false;

// Where AfterRequest finds the backend of a display: Xlib's per-display context table.
XContext BackendContext() {
  static const XContext context = XUniqueContext();
  return context;
}

void Inject(WindowSystem& system, const PendingEvent& p) {
  switch (p.kind) {
    case PendingEvent::kMove:
      system.InjectMouseMove(p.screen, p.hwnd);
      break;
    case PendingEvent::kButton:
      system.InjectMouseButton(p.button, p.down, p.screen, p.hwnd);
      break;
    case PendingEvent::kWheel:
      system.InjectMouseWheel(p.value, p.screen, p.hwnd);
      break;
    case PendingEvent::kKey:
      system.InjectKey(static_cast<uint32_t>(p.value), p.down, p.modifiers);
      break;
    case PendingEvent::kChar:
      system.InjectChar(static_cast<char32_t>(p.value));
      break;
    case PendingEvent::kConfigure:
      system.InjectPositionChanged(p.hwnd, p.screen);
      break;
    case PendingEvent::kExpose:
      if (p.hwnd)
        system.InjectExpose(p.hwnd, p.rect);
      break;
    case PendingEvent::kClose:
      if (p.hwnd)
        system.InjectCloseRequest(p.hwnd);
      break;
    case PendingEvent::kFocusLost:
      system.InjectActivation({});
      break;
    case PendingEvent::kDisplay:
      system.InjectDisplayChange({p.rect.Width(), p.rect.Height()});
      break;
    case PendingEvent::kRemote:
      if (!p.hwnd)
        break;
      if (p.data[0] == kShow) {
        system.InjectRemoteShow(p.hwnd, static_cast<int>(p.data[1]));
      } else if (p.data[0] == kPostRegistered) {
        if (const uint32_t id = system.RegisterWindowMessage(p.name)) {
          system.InjectRemotePost(p.hwnd, id, static_cast<WParam>(p.data[2]),
                                  static_cast<LParam>(p.data[3]));
        }
      } else if (p.data[0] == kPost && AcceptedFromOtherProcess(static_cast<uint32_t>(p.data[1]))) {
        system.InjectRemotePost(p.hwnd, static_cast<uint32_t>(p.data[1]),
                                static_cast<WParam>(p.data[2]), static_cast<LParam>(p.data[3]));
      }
      break;
  }
}

}  // namespace

int X11Backend::Impl::AfterRequest(Display* d) {
  if (t_reads_x_events)
    return 0;
  XPointer data = nullptr;
  if (XFindContext(d, DefaultRootWindow(d), BackendContext(), &data) != 0 || !data)
    return 0;
  Impl* impl = reinterpret_cast<Impl*>(data);
  if (!impl->wake_pending.exchange(true))
    impl->Wake();
  return 0;
}

void X11Backend::Impl::TakeWakeUps() {
  char drain[16];
  while (read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  wake_pending = false;
}

void X11Backend::Impl::WaitForEvents() {
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  poll(fds, 2, -1);
}

void X11Backend::Impl::ReadEvents(std::vector<PendingEvent>& out) {
  // Taken under the display lock, translated after it: a translation that asks the server (where
  // a window is, which has the focus) would wait for its reply holding the lock, while the thread
  // that reads that reply may be in Xlib's error path, which takes the same lock before it calls
  // the error handler: both would wait for ever.
  std::vector<XEvent> events;
  XLockDisplay(display);
  while (XPending(display)) {
    XEvent e;
    XNextEvent(display, &e);
    events.push_back(e);
  }
  XUnlockDisplay(display);
  for (XEvent& e : events)
    Translate(e, out);
}

std::unique_ptr<X11Backend> X11Backend::Open(const std::string& display_name) {
  XInitThreads();
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display)
    return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  impl->error_trap = std::make_unique<X11ErrorTrap>(display);
  impl->screen = DefaultScreen(display);
  impl->root = RootWindow(display, impl->screen);
  impl->visual = DefaultVisual(display, impl->screen);
  impl->depth = DefaultDepth(display, impl->screen);
  impl->screen_size = {DisplayWidth(display, impl->screen), DisplayHeight(display, impl->screen)};
  impl->wm_protocols = impl->Intern("WM_PROTOCOLS");
  impl->wm_delete = impl->Intern("WM_DELETE_WINDOW");
  impl->net_wm_name = impl->Intern("_NET_WM_NAME");
  impl->utf8 = impl->Intern("UTF8_STRING");
  impl->net_wm_state = impl->Intern("_NET_WM_STATE");
  impl->net_state_above = impl->Intern("_NET_WM_STATE_ABOVE");
  impl->net_state_skip_taskbar = impl->Intern("_NET_WM_STATE_SKIP_TASKBAR");
  impl->net_opacity = impl->Intern("_NET_WM_WINDOW_OPACITY");
  impl->velmora_class = impl->Intern("_VELMORA_WINDOW_CLASS");
  impl->velmora_pid = impl->Intern("_VELMORA_PID");
  impl->velmora_state = impl->Intern("_VELMORA_SHOW_STATE");
  impl->velmora_message = impl->Intern("_VELMORA_MESSAGE");
  impl->motif_wm_hints = impl->Intern("_MOTIF_WM_HINTS");
  impl->net_wm_window_type = impl->Intern("_NET_WM_WINDOW_TYPE");
  impl->type_normal = impl->Intern("_NET_WM_WINDOW_TYPE_NORMAL");
  impl->type_dialog = impl->Intern("_NET_WM_WINDOW_TYPE_DIALOG");
  impl->type_notification = impl->Intern("_NET_WM_WINDOW_TYPE_NOTIFICATION");
  impl->type_splash = impl->Intern("_NET_WM_WINDOW_TYPE_SPLASH");
  int error_base;
  if (XRRQueryExtension(display, &impl->randr_event_base, &error_base)) {
    XRRSelectInput(display, impl->root, RRScreenChangeNotifyMask);
  }
  if (pipe2(impl->wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    impl->error_trap.reset();
    XCloseDisplay(display);
    return nullptr;
  }
  XSaveContext(display, impl->root, BackendContext(), reinterpret_cast<XPointer>(impl.get()));
  XSetAfterFunction(display, &Impl::AfterRequest);
  return std::unique_ptr<X11Backend>(new X11Backend(std::move(impl)));
}

X11Backend::X11Backend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Backend::~X11Backend() {
  Detach();
  XSetAfterFunction(impl_->display, nullptr);
  XDeleteContext(impl_->display, impl_->root, BackendContext());
  for (auto& [w, gc] : impl_->gcs)
    XFreeGC(impl_->display, gc);
  for (auto& [h, w] : impl_->windows)
    XDestroyWindow(impl_->display, w);
  if (impl_->cursor != None)
    XFreeCursor(impl_->display, impl_->cursor);
  impl_->error_trap.reset();
  XCloseDisplay(impl_->display);
  close(impl_->wake_pipe[0]);
  close(impl_->wake_pipe[1]);
}

void X11Backend::Attach(WindowSystem* system) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->system = system;
  }
  stop_ = false;
  events_ = std::thread([this] { EventLoop(); });
}

void X11Backend::Detach() {
  stop_ = true;
  impl_->Wake();
  if (events_.joinable())
    events_.join();
  std::lock_guard lock(impl_->mutex);
  impl_->system = nullptr;
}

Rect X11Backend::ScreenRect() {
  std::lock_guard lock(impl_->mutex);
  return {0, 0, impl_->screen_size.width, impl_->screen_size.height};
}

void X11Backend::CreateTopLevel(Hwnd hwnd, const TopLevelInfo& info) {
  Display* d = impl_->display;
  XSetWindowAttributes attrs{};
  attrs.override_redirect = (info.ex_style & WS_EX_UNMANAGED_POPUP) ? True : False;
  attrs.background_pixmap = None;
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
  const ::Window w = XCreateWindow(d, impl_->root, info.rect.left, info.rect.top,
                                   static_cast<unsigned>(std::max(1, info.rect.Width())),
                                   static_cast<unsigned>(std::max(1, info.rect.Height())), 0,
                                   impl_->depth, InputOutput, impl_->visual,
                                   CWOverrideRedirect | CWBackPixmap | CWEventMask, &attrs);
  XSetWMProtocols(d, w, &impl_->wm_delete, 1);
  XStoreName(d, w, info.title.c_str());
  impl_->SetUtf8(w, impl_->net_wm_name, info.title);
  impl_->SetUtf8(w, impl_->velmora_class, info.class_name);
  impl_->SetCardinal(w, impl_->velmora_pid, static_cast<long>(getpid()));
  impl_->SetCardinal(w, impl_->velmora_state, kHidden);
  XClassHint hint{const_cast<char*>(info.class_name.c_str()),
                  const_cast<char*>(info.class_name.c_str())};
  XSetClassHint(d, w, &hint);
  impl_->SetFixedSize(w, info.rect);
  impl_->SetRoleHints(w, info.role);
  impl_->SetNetState(w, info.ex_style);
  if (info.owner) {
    if (::Window owner = impl_->Find(info.owner))
      XSetTransientForHint(d, w, owner);
  }
  const GC gc = XCreateGC(d, w, 0, nullptr);
  // No Xlib call under the backend's lock: the event thread takes the two the other way round.
  Cursor cursor;
  {
    std::lock_guard lock(impl_->mutex);
    cursor = impl_->cursor;
  }
  if (cursor != None)
    XDefineCursor(d, w, cursor);
  {
    std::lock_guard lock(impl_->mutex);
    impl_->windows[hwnd] = w;
    impl_->by_xid[w] = hwnd;
    impl_->requested[w].push_back({info.rect.left, info.rect.top});
    impl_->gcs[w] = gc;
  }
  // Synchronous, so another process that hears of the window can find it at once.
  XSync(d, False);
}

void X11Backend::DestroyTopLevel(Hwnd hwnd) {
  ::Window w;
  GC gc = nullptr;
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->windows.find(hwnd);
    if (it == impl_->windows.end())
      return;
    w = it->second;
    impl_->windows.erase(it);
    impl_->by_xid.erase(w);
    impl_->requested.erase(w);
    std::erase_if(impl_->window_in_frame, [w](const auto& entry) { return entry.second == w; });
    impl_->hidden.erase(w);
    gc = impl_->gcs[w];
    impl_->gcs.erase(w);
  }
  XFreeGC(impl_->display, gc);
  XDestroyWindow(impl_->display, w);
  XFlush(impl_->display);
}

void X11Backend::SetVisible(Hwnd hwnd, bool visible, bool activate) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  Display* d = impl_->display;
  impl_->SetHidden(w, !visible);
  if (visible) {
    XMapRaised(d, w);
    if (activate)
      XSetInputFocus(d, w, RevertToParent, CurrentTime);
  } else {
    XUnmapWindow(d, w);
  }
  const auto state = impl_->GetCardinal(w, impl_->velmora_state);
  if (!visible || state != kMinimized)
    impl_->SetCardinal(w, impl_->velmora_state, visible ? kNormal : kHidden);
  XFlush(d);
}

void X11Backend::SetMinimized(Hwnd hwnd, bool minimized) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  if (minimized) {
    XIconifyWindow(impl_->display, w, impl_->screen);
    impl_->SetCardinal(w, impl_->velmora_state, kMinimized);
  } else if (impl_->GetCardinal(w, impl_->velmora_state) == kMinimized) {
    impl_->SetCardinal(w, impl_->velmora_state, kNormal);
  }
  XFlush(impl_->display);
}

void X11Backend::SetBounds(Hwnd hwnd, const Rect& r) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  impl_->RememberRequest(w, {r.left, r.top});
  // The fixed size first: a window manager holds the window to the size hints it has.
  impl_->SetFixedSize(w, r);
  XMoveResizeWindow(impl_->display, w, r.left, r.top, static_cast<unsigned>(std::max(1, r.Width())),
                    static_cast<unsigned>(std::max(1, r.Height())));
  XFlush(impl_->display);
}

void X11Backend::SetTitle(Hwnd hwnd, const std::string& title) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  XStoreName(impl_->display, w, title.c_str());
  impl_->SetUtf8(w, impl_->net_wm_name, title);
  XFlush(impl_->display);
}

void X11Backend::Raise(Hwnd hwnd) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  Display* d = impl_->display;
  XRaiseWindow(d, w);
  // The active window takes the keyboard as well, so keys reach it wherever the pointer is (after
  // a dialog closed, say). A window that is not viewable (yet) refuses that: the connection's
  // error trap takes the error.
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XFlush(d);
}

void X11Backend::SetShape(Hwnd hwnd, const std::optional<Region>& region) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  if (!region) {
    XShapeCombineMask(impl_->display, w, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    for (const Region::Span& s : region->spans()) {
      rects.push_back({static_cast<short>(s.left), static_cast<short>(s.y),
                       static_cast<unsigned short>(s.right - s.left), 1});
    }
    XShapeCombineRectangles(impl_->display, w, ShapeBounding, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, Unsorted);
  }
  XFlush(impl_->display);
}

void X11Backend::SetOpacity(Hwnd hwnd, uint8_t alpha) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  impl_->SetCardinal(w, impl_->net_opacity, static_cast<long>(alpha) * 0x01010101L);
  XFlush(impl_->display);
}

void X11Backend::SetIcon(Hwnd hwnd, const Surface& icon) {
  const ::Window w = impl_->Find(hwnd);
  if (!w || icon.empty())
    return;
  // _NET_WM_ICON: width, height, then the rows of ARGB pixels, one CARDINAL (a long) each.
  std::vector<long> data;
  data.reserve(2 + static_cast<size_t>(icon.width()) * icon.height());
  data.push_back(icon.width());
  data.push_back(icon.height());
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x)
      data.push_back(static_cast<long>(icon.Pixel(x, y)));
  }
  XChangeProperty(impl_->display, w, impl_->Intern("_NET_WM_ICON"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  XFlush(impl_->display);
}

void X11Backend::SetKeepAbove(Hwnd hwnd, bool above) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  // For a mapped window the window manager takes the change as a request on the root window.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = impl_->net_wm_state;
  e.xclient.format = 32;
  e.xclient.data.l[0] = above ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(impl_->net_state_above);
  e.xclient.data.l[3] = 1;
  XSendEvent(impl_->display, impl_->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  impl_->ChangeNetState(w, impl_->net_state_above, above);
  XFlush(impl_->display);
}

void X11Backend::SetExStyle(Hwnd hwnd, uint32_t ex_style) {
  const ::Window w = impl_->Find(hwnd);
  if (!w)
    return;
  // A mapped window's state changes are requests to the window manager; the property is what it
  // reads when the window is mapped again.
  const std::pair<Atom, bool> changes[] = {
      {impl_->net_state_skip_taskbar, (ex_style & WS_EX_TOOLWINDOW) != 0},
      {impl_->net_state_above, (ex_style & WS_EX_TOPMOST) != 0}};
  for (const auto& [state, on] : changes) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = impl_->net_wm_state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(state);
    e.xclient.data.l[3] = 1;
    XSendEvent(impl_->display, impl_->root, False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  for (const auto& [state, on] : changes)
    impl_->ChangeNetState(w, state, on);
  XFlush(impl_->display);
}

void X11Backend::Bell(int, int) {
  // The core bell has the user's pitch and length; changing them would change them for everyone.
  XBell(impl_->display, 0);
  XFlush(impl_->display);
}

void X11Backend::Present(Hwnd hwnd, const Surface& surface, const Rect& dirty) {
  const ::Window w = impl_->Find(hwnd);
  if (!w || surface.empty() || dirty.IsEmpty())
    return;
  GC gc;
  {
    std::lock_guard lock(impl_->mutex);
    gc = impl_->gcs[w];
  }
  // ARGB32 words in memory are the 32-bit ZPixmap of a 24-bit TrueColor visual.
  XImage* image =
      XCreateImage(impl_->display, impl_->visual, static_cast<unsigned>(impl_->depth), ZPixmap, 0,
                   reinterpret_cast<char*>(const_cast<uint32_t*>(surface.Row(0))),
                   static_cast<unsigned>(surface.width()), static_cast<unsigned>(surface.height()),
                   32, surface.width() * 4);
  if (!image)
    return;
  XPutImage(impl_->display, w, gc, image, dirty.left, dirty.top, dirty.left, dirty.top,
            static_cast<unsigned>(dirty.Width()), static_cast<unsigned>(dirty.Height()));
  image->data = nullptr;  // the surface owns the pixels
  XDestroyImage(image);
  XFlush(impl_->display);
}

void X11Backend::SetPointerGrab(Hwnd hwnd, bool grab) {
  Display* d = impl_->display;
  if (grab) {
    const ::Window w = impl_->Find(hwnd);
    if (!w)
      return;
    XGrabPointer(d, w, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
  } else {
    XUngrabPointer(d, CurrentTime);
  }
  XFlush(d);
}

void X11Backend::SetCursor(PointerShape shape) {
  Display* d = impl_->display;
  const Cursor cursor = shape == PointerShape::kWait ? XCreateFontCursor(d, XC_watch) : None;
  Cursor old;
  std::vector<::Window> windows;
  {
    std::lock_guard lock(impl_->mutex);
    old = std::exchange(impl_->cursor, cursor);
    for (auto& [h, w] : impl_->windows)
      windows.push_back(w);
  }
  for (::Window w : windows) {
    if (cursor != None) {
      XDefineCursor(d, w, cursor);
    } else {
      XUndefineCursor(d, w);
    }
  }
  if (old != None)
    XFreeCursor(d, old);
  XFlush(d);
}

unsigned long X11Backend::XWindowOf(Hwnd hwnd) {
  return impl_->Find(hwnd);
}

std::vector<RemoteWindow> X11Backend::ListRemoteWindows() {
  Display* d = impl_->display;
  std::vector<RemoteWindow> out;
  const long self = static_cast<long>(getpid());
  // Our windows are children of the root, or of a window manager's frame one level down.
  std::vector<::Window> candidates;
  ::Window root_return, parent_return, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, impl_->root, &root_return, &parent_return, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      candidates.push_back(children[i]);
      ::Window* inner = nullptr;
      unsigned inner_count = 0;
      if (XQueryTree(d, children[i], &root_return, &parent_return, &inner, &inner_count)) {
        candidates.insert(candidates.end(), inner, inner + inner_count);
        if (inner)
          XFree(inner);
      }
    }
    if (children)
      XFree(children);
  }
  // Topmost first, as a search of this process's windows goes.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    const std::string cls = impl_->GetUtf8(*it, impl_->velmora_class);
    const std::optional<long> pid = impl_->GetCardinal(*it, impl_->velmora_pid);
    if (cls.empty() || pid == self)
      continue;
    out.push_back({Hwnd{Hwnd::kRemoteBit | *it}, cls, impl_->GetUtf8(*it, impl_->net_wm_name),
                   pid.value_or(0)});
  }
  return out;
}

namespace {
::Window RemoteXid(Hwnd remote) {
  return static_cast<::Window>(remote.value & ~Hwnd::kRemoteBit);
}
}  // namespace

bool X11Backend::PostRemote(Hwnd remote, uint32_t message, const std::string& name, WParam w,
                            LParam l) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = RemoteXid(remote);
  e.xclient.message_type = impl_->velmora_message;
  e.xclient.format = 32;
  if (message >= kFirstRegisteredMessage) {
    if (name.empty())
      return false;
    e.xclient.data.l[0] = kPostRegistered;
    e.xclient.data.l[1] = static_cast<long>(impl_->Intern(name.c_str()));
  } else {
    e.xclient.data.l[0] = kPost;
    e.xclient.data.l[1] = static_cast<long>(message);
  }
  e.xclient.data.l[2] = static_cast<long>(w);
  e.xclient.data.l[3] = static_cast<long>(l);
  const Status ok = XSendEvent(impl_->display, e.xclient.window, False, NoEventMask, &e);
  XFlush(impl_->display);
  return ok != 0;
}

bool X11Backend::ShowRemote(Hwnd remote, int show_command) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = RemoteXid(remote);
  e.xclient.message_type = impl_->velmora_message;
  e.xclient.format = 32;
  e.xclient.data.l[0] = kShow;
  e.xclient.data.l[1] = show_command;
  const Status ok = XSendEvent(impl_->display, e.xclient.window, False, NoEventMask, &e);
  XFlush(impl_->display);
  return ok != 0;
}

bool X11Backend::IsRemoteMinimized(Hwnd remote) {
  return impl_->GetCardinal(RemoteXid(remote), impl_->velmora_state) == kMinimized;
}

bool X11Backend::IsRemoteVisible(Hwnd remote) {
  const auto state = impl_->GetCardinal(RemoteXid(remote), impl_->velmora_state);
  return state && *state != kHidden;
}

void X11Backend::EventLoop() {
  NameCurrentThread("vm-ui-events");
  t_reads_x_events = true;
  std::vector<PendingEvent> pending;
  while (!stop_) {
    impl_->TakeWakeUps();
    pending.clear();
    impl_->ReadEvents(pending);
    if (pending.empty()) {
      // The wake-up that Detach sends after raising stop_ may just have been drained above:
      // look at the flag again before sleeping without a time-out.
      if (stop_)
        break;
      impl_->WaitForEvents();
      continue;
    }
    // Delivered without the display lock; what delivering reads into Xlib's queue is read on
    // the next turn, before this thread sleeps again.
    if (WindowSystem* system = impl_->AttachedSystem()) {
      for (const PendingEvent& p : pending)
        Inject(*system, p);
    }
  }
}

void X11Backend::Impl::Translate(XEvent& e, std::vector<PendingEvent>& out) {
  Display* d = display;
  PendingEvent p{};
  switch (e.type) {
    case MotionNotify:
      p.kind = PendingEvent::kMove;
      p.hwnd = FromXid(e.xmotion.window);
      p.screen = {e.xmotion.x_root, e.xmotion.y_root};
      break;
    case ButtonPress:
    case ButtonRelease:
      p.hwnd = FromXid(e.xbutton.window);
      p.screen = {e.xbutton.x_root, e.xbutton.y_root};
      p.down = e.type == ButtonPress;
      if (e.xbutton.button == 4 || e.xbutton.button == 5) {
        if (!p.down)
          return;
        p.kind = PendingEvent::kWheel;
        p.value = e.xbutton.button == 4 ? 120 : -120;
      } else {
        p.kind = PendingEvent::kButton;
        p.button = e.xbutton.button == 3   ? MouseButton::kRight
                   : e.xbutton.button == 2 ? MouseButton::kMiddle
                                           : MouseButton::kLeft;
      }
      break;
    case KeyPress:
    case KeyRelease: {
      char text[8] = {};
      KeySym sym = 0;
      const int n = XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
      p.kind = PendingEvent::kKey;
      p.down = e.type == KeyPress;
      p.value = static_cast<int>(KeysymToVk(sym));
      p.modifiers = {(e.xkey.state & ShiftMask) != 0, (e.xkey.state & ControlMask) != 0,
                     (e.xkey.state & Mod1Mask) != 0};
      if (p.value)
        out.push_back(p);
      // Control characters come as well (Backspace 8, Tab 9, Enter 13, Escape 27, Ctrl+letter),
      // as on the desktop the program was written for; Delete (127) is a key only.
      if (p.down && n == 1 && text[0] != 0x7F) {
        PendingEvent c{};
        c.kind = PendingEvent::kChar;
        c.value = static_cast<unsigned char>(text[0]);  // Latin-1 is the first Unicode block
        out.push_back(c);
      } else if (p.down && n == 0 && sym >= 0x01000100 && sym <= 0x0110FFFF) {
        // Keysyms of the Unicode range carry the code point.
        PendingEvent c{};
        c.kind = PendingEvent::kChar;
        c.value = static_cast<int>(sym & 0x00FFFFFF);
        out.push_back(c);
      }
      return;
    }
    case ConfigureNotify: {
      // Where the window really is on the screen (a window manager may have placed it), after a
      // change of the window or of the frame that holds it.
      ::Window w = e.xconfigure.window;
      if (!FromXid(w))
        w = WindowInFrame(w);
      if (!w || !ConfiguredAt(w, p))
        return;
      break;
    }
    case ReparentNotify: {
      const ::Window w = e.xreparent.window;
      if (!FromXid(w))
        return;
      SetFrame(w, e.xreparent.parent);
      if (e.xreparent.parent == root)
        return;
      // Heard from the frame from now on; where it is by then is read after asking, so no move
      // falls between the two. A frame already gone is an error the trap takes.
      XSelectInput(d, e.xreparent.parent, StructureNotifyMask);
      if (!ConfiguredAt(w, p))
        return;
      break;
    }
    case DestroyNotify:
      if (e.xdestroywindow.window != e.xdestroywindow.event)
        return;
      SetFrame(WindowInFrame(e.xdestroywindow.window), root);
      return;
    case Expose:
      p.kind = PendingEvent::kExpose;
      p.hwnd = FromXid(e.xexpose.window);
      p.rect = Rect::FromXywh(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height);
      break;
    case FocusOut: {
      // A window we hid or destroyed loses the focus on its way out: that is no other program's
      // doing.
      if (e.xfocus.mode != NotifyNormal || !IsShownWindow(e.xfocus.window))
        return;
      ::Window focus;
      int revert;
      XGetInputFocus(d, &focus, &revert);
      if (FromXid(focus))
        return;  // moved to another of our windows
      p.kind = PendingEvent::kFocusLost;
      break;
    }
    case ClientMessage:
      p.hwnd = FromXid(e.xclient.window);
      if (e.xclient.message_type == wm_protocols &&
          static_cast<Atom>(e.xclient.data.l[0]) == wm_delete) {
        p.kind = PendingEvent::kClose;
      } else if (e.xclient.message_type == velmora_message) {
        p.kind = PendingEvent::kRemote;
        std::memcpy(p.data, e.xclient.data.l, sizeof p.data);
        if (p.data[0] == kPostRegistered) {
          // The name travels as an atom; the local number comes from the name.
          char* name = XGetAtomName(d, static_cast<Atom>(p.data[1]));
          if (!name)
            return;
          p.name = name;
          XFree(name);
        }
      } else {
        return;
      }
      break;
    default:
      if (randr_event_base < 0 || e.type != randr_event_base + RRScreenChangeNotify)
        return;
      XRRUpdateConfiguration(&e);
      p.kind = PendingEvent::kDisplay;
      {
        std::lock_guard lock(mutex);
        screen_size = {DisplayWidth(d, screen), DisplayHeight(d, screen)};
        p.rect = {0, 0, screen_size.width, screen_size.height};
      }
      break;
  }
  out.push_back(p);
}

std::unique_ptr<Backend> CreateDefaultBackend() {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    if (auto x11 = X11Backend::Open(display))
      return x11;
  }
  return std::make_unique<HeadlessBackend>();
}

}  // namespace velmora::platform
