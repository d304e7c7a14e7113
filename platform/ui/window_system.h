// The process's window system: window records, message delivery between threads, timers,
// painting, input routing and the backend. One instance exists while the program shows windows;
// the free functions of platform/ui/user.h act on it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/gfx/region.h"
#include "platform/gfx/surface.h"
#include "platform/ui/backend.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/types.h"

namespace velmora::platform {

class Window;
class DialogService;

struct CreateParams {
  std::string class_name;
  std::string title;
  Rect rect;    // child: relative to the parent's client area; top-level: screen
  Hwnd parent;  // set for child windows (WS_CHILD)
  Hwnd owner;   // top-level windows: the window they belong to (disabled by their modal loop)
  int id = 0;   // control id of a child
  uint32_t style = 0;
  uint32_t ex_style = 0;
  uint32_t class_style = 0;         // CS_DBLCLKS
  std::optional<Color> background;  // erased with this colour by the default WM_ERASEBKGND
  WindowRole role = WindowRole::kApplication;  // top-level windows
};

enum class WaitResult { kEvent, kFd, kMessage, kTimeout };

// Names a thread's message queue so that other threads can post it tasks; taken on that thread
// with WindowSystem::CurrentThread(). Holds no reference: a thread that has ended takes no task.
class ThreadHandle {
 public:
  ThreadHandle() = default;

 private:
  friend class WindowSystem;
  explicit ThreadHandle(std::weak_ptr<MessageQueue> queue) : queue_(std::move(queue)) {}
  std::weak_ptr<MessageQueue> queue_;
};

class WindowSystem {
 public:
  WindowSystem(std::unique_ptr<Backend> backend, Clock& clock);
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // The instance the free functions use; nullptr when none exists.
  static WindowSystem* Current();

  // Debug and test builds stop the program, naming the call, when a call that changes a window
  // (its text, styles, place, visibility, state, shape, timers, painting now, or its end) comes
  // from another thread than the one that made it. Release builds check nothing.
#ifdef NDEBUG
  static constexpr bool kChecksWindowThread = false;
#else
  static constexpr bool kChecksWindowThread = true;
#endif

  Clock& clock() {
    return clock_;
  }
  Backend& backend() {
    return *backend_;
  }
  void SetDialogService(DialogService* service);
  DialogService& dialogs();

  // Double-click time and distance.
  static constexpr int kDoubleClickMs = 500;
  static constexpr int kDoubleClickDistance = 4;
  static constexpr int kDefaultHoverMs = 400;

  // --- Windows -----------------------------------------------------------------------------
  Hwnd CreateWindowFor(Window* object, const CreateParams& params);
  bool DestroyWindow(Hwnd hwnd);
  Window* FromHandle(Hwnd hwnd);
  bool IsWindow(Hwnd hwnd);
  Hwnd GetParent(Hwnd hwnd);
  Hwnd GetOwner(Hwnd hwnd);
  Hwnd GetTopLevel(Hwnd hwnd);
  Hwnd GetDlgItem(Hwnd parent, int id);
  int GetDlgCtrlID(Hwnd hwnd);
  std::vector<Hwnd> GetChildren(Hwnd hwnd);
  std::string GetClassName(Hwnd hwnd);
  std::string GetWindowText(Hwnd hwnd);
  void SetWindowText(Hwnd hwnd, const std::string& text);
  std::optional<Color> GetBackground(Hwnd hwnd);
  uint32_t GetStyle(Hwnd hwnd);
  uint32_t GetExStyle(Hwnd hwnd);
  // Top-level windows pass the new styles on to the backend.
  void SetExStyle(Hwnd hwnd, uint32_t ex_style);
  // Puts a child above its siblings (hit-testing and painting).
  void BringChildToTop(Hwnd hwnd);
  void Bell(int frequency_hz, int duration_ms);
  // Relative to the parent's client area (top-level: screen).
  Rect GetWindowRect(Hwnd hwnd);
  Rect GetScreenRect(Hwnd hwnd);
  Rect GetClientRect(Hwnd hwnd);
  Point ClientToScreen(Hwnd hwnd, Point p);
  Point ScreenToClient(Hwnd hwnd, Point p);
  void MoveWindow(Hwnd hwnd, const Rect& rect, bool repaint = true);
  bool ShowWindow(Hwnd hwnd, int command);
  bool IsWindowVisible(Hwnd hwnd);  // the window and all its ancestors are visible
  bool IsIconic(Hwnd hwnd);
  bool EnableWindow(Hwnd hwnd, bool enable);
  bool IsWindowEnabled(Hwnd hwnd);
  void SetWindowRegion(Hwnd hwnd, std::optional<Region> region);
  void SetOpacity(Hwnd hwnd, uint8_t alpha);
  void SetKeepAbove(Hwnd hwnd, bool above);
  Rect GetDesktopRect();
  // Top-level windows whose class and/or title match (empty = any), this process first, then
  // other processes through the backend; hidden windows included.
  Hwnd FindWindow(const std::string* class_name, const std::string* title);
  // The windows of other processes whose class and/or title match (null = any), topmost first.
  std::vector<RemoteWindow> FindRemoteWindows(const std::string* class_name,
                                              const std::string* title);
  // The deepest visible child of `parent` at a client point (later-created children on top);
  // `parent` itself when no child is there.
  Hwnd ChildWindowFromPoint(Hwnd parent, Point client);
  // The visible top-level window of this process at a screen point, topmost first.
  Hwnd TopLevelFromPoint(Point screen);

  // --- Messages ----------------------------------------------------------------------------
  LResult SendMessage(Hwnd hwnd, uint32_t message, WParam w, LParam l);
  bool PostMessage(Hwnd hwnd, uint32_t message, WParam w, LParam l);
  void PostQuitMessage(int code);
  // Any thread. Runs `task` on the window's thread, inside its message loop (or a modal loop, or
  // PumpWaitingMessages(kAll)), after the messages posted before it. A task is destroyed without
  // running when it cannot run: here, returning false, when the window does not exist; on the
  // destroying thread (the window's own, as a rule) when the window is destroyed first; on the
  // window's thread when that thread ends first. Never under the window system's locks.
  bool PostTask(Hwnd hwnd, Task task);
  // The same for a thread's loop, with no window (the task runs while that thread pumps).
  bool PostTask(const ThreadHandle& thread, Task task);
  ThreadHandle CurrentThread();
  uint32_t RegisterWindowMessage(const std::string& name);
  bool PeekMessage(Message* out, Hwnd filter, uint32_t min, uint32_t max, bool remove);
  // Blocks until a matching message; false for WM_QUIT.
  bool GetMessage(Message* out, Hwnd filter, uint32_t min, uint32_t max);
  LResult DispatchMessage(const Message& m);
  // Offers the message to PreTranslateMessage of its window and the window's ancestors.
  bool PreTranslate(Message& m);
  // Waits until a message is waiting for this thread, `event` is set, `fd` is readable or the
  // timeout passes (nullopt: no timeout). Sends from other threads are serviced meanwhile.
  WaitResult WaitForEventOrMessage(class WaitableEvent* event, int fd,
                                   std::optional<Clock::Duration> timeout);
  // Services the sends from other threads waiting for this thread.
  void ProcessSentMessages();

  // --- Timers --------------------------------------------------------------------------------
  uintptr_t SetTimer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms);
  bool KillTimer(Hwnd hwnd, uintptr_t id);

  // --- Painting ----------------------------------------------------------------------------
  void InvalidateRect(Hwnd hwnd, const Rect* rect, bool erase);
  void ValidateRect(Hwnd hwnd, const Rect* rect);
  Rect GetUpdateRect(Hwnd hwnd);
  void UpdateWindow(Hwnd hwnd);
  void RedrawWindow(Hwnd hwnd, const Rect* rect, uint32_t flags);
  // The top-level back buffer and where `hwnd` sits in it.
  Surface* TopLevelSurface(Hwnd hwnd, Point* window_origin);
  void PresentTopLevel(Hwnd top, const Rect& dirty);
  // Takes and clears the window's invalid rectangle and whether it asked for an erase.
  Rect TakeInvalid(Hwnd hwnd, bool* erase);

  // --- Input state -------------------------------------------------------------------------
  Hwnd SetCapture(Hwnd hwnd);
  bool ReleaseCapture();
  Hwnd GetCapture();
  bool TrackMouseEvent(Hwnd hwnd, uint32_t flags, uint32_t hover_ms);
  Hwnd SetFocus(Hwnd hwnd);
  Hwnd GetFocus();
  // Whether VK_SHIFT, VK_CONTROL or VK_MENU was held for the keyboard message taken last from a
  // queue (so a key's handler sees the modifiers of that key, not of later ones).
  bool IsKeyDown(uint32_t vk);
  Hwnd SetActiveWindow(Hwnd hwnd);
  Hwnd GetActiveWindow();
  bool SetForegroundWindow(Hwnd hwnd);
  Point GetCursorPos();
  PointerShape SetCursor(PointerShape shape);

  // --- Events from the backend (any thread) --------------------------------------------------
  // `top` is the top-level window the display reported the event for, or null to hit-test.
  void InjectMouseMove(Point screen, Hwnd top = {});
  void InjectMouseButton(MouseButton button, bool down, Point screen, Hwnd top = {});
  void InjectMouseWheel(int delta, Point screen, Hwnd top = {});
  void InjectKey(uint32_t vk, bool down, Modifiers modifiers = {});
  void InjectChar(char32_t ch);
  // The display moved activation to `top`, or (null) to a window of another program.
  void InjectActivation(Hwnd top);
  void InjectExpose(Hwnd top, const Rect& rect);
  void InjectCloseRequest(Hwnd top);
  // The display placed the top-level window at `screen` (its top-left corner).
  void InjectPositionChanged(Hwnd top, Point screen);
  void InjectDisplayChange(Size screen);
  // A message that another process posted to a window of this one.
  void InjectRemotePost(Hwnd local, uint32_t message, WParam w, LParam l);
  void InjectRemoteShow(Hwnd local, int command);

  // Windows the calling thread owns that still exist (for tests and shutdown).
  std::vector<Hwnd> ThreadWindows();
  // Lets internal helpers (modal loops) mark a window's loop ended.
  std::shared_ptr<MessageQueue> CurrentQueue();

 private:
  // Stands in the queue for keyboard messages until they are taken: then they go to the window
  // that has the focus (or, without one, the active window).
  static constexpr Hwnd kKeyboardFocus{0xFFFE};

  struct Timer {
    uint32_t interval_ms;
    uint64_t due_ms;
  };
  struct Record {
    Hwnd hwnd;
    Window* object = nullptr;
    std::string class_name;
    std::string title;
    Rect rect;
    Hwnd parent;
    Hwnd owner;
    int id = 0;
    uint32_t style = 0;
    uint32_t ex_style = 0;
    uint32_t class_style = 0;
    std::optional<Color> background;
    bool minimized = false;
    std::shared_ptr<MessageQueue> queue;
    std::vector<Hwnd> children;  // creation order
    Rect invalid;
    bool erase = false;
    std::map<uintptr_t, Timer> timers;
    std::unique_ptr<Surface> surface;  // top-level only
    uint64_t created_order = 0;
  };
  struct Tracking {
    Hwnd hwnd;
    uint32_t flags = 0;
    uint32_t hover_ms = 0;
    std::optional<uint64_t> hover_due;
    Point hover_anchor;  // screen
  };
  struct LastClick {
    Hwnd hwnd;
    MouseButton button = MouseButton::kLeft;
    uint64_t time = 0;
    Point screen;
    bool valid = false;
  };

  Record* Find(Hwnd hwnd);  // lock held
  // The window-thread check of `call` on `hwnd` (see kChecksWindowThread); a window that does
  // not exist passes.
  void CheckWindowThread(Hwnd hwnd, const char* call);
  bool IsTopLevel(const Record& r) const {
    return (r.style & WS_CHILD_BIT) == 0;
  }
  static constexpr uint32_t WS_CHILD_BIT = 0x40000000;
  Point ScreenOriginLocked(const Record& r);
  bool VisibleLocked(const Record& r);
  bool EnabledLocked(const Record& r);
  Hwnd TopLevelLocked(Hwnd hwnd);
  Hwnd ChildFromPointLocked(Hwnd parent, Point client);
  Hwnd HitTestLocked(Point screen, Hwnd top);
  // Where keys go: the focus window, else (none, or a disabled one) the active window; null when
  // that is disabled too.
  Record* KeyboardTargetLocked();
  void InvalidateLocked(Record& r, const Rect& rect, bool erase);
  // Internal messages (timer, paint, hover) generated on retrieval; lock held.
  std::optional<Message> GenerateLocked(MessageQueue* queue, Hwnd filter, uint32_t min,
                                        uint32_t max, bool remove);
  std::optional<uint64_t> NextDueLocked(MessageQueue* queue);
  void PostInputLocked(Record& r, uint32_t message, WParam w, LParam l);
  void RouteMouseLocked(uint32_t down_msg_base, bool is_move, MouseButton button, bool down,
                        Point screen, Hwnd top);
  uint32_t MouseKeyFlagsLocked() const;
  void UpdateLeaveTrackingLocked(Hwnd under);
  void ActivateFromInputLocked(Hwnd top);
  void ForgetWindowLocked(Hwnd hwnd);
  // Sends to a window of this thread, posts to one of another thread.
  void NotifyWindow(Hwnd hwnd, uint32_t message, WParam w, LParam l);
  LResult CallWindowProc(Hwnd hwnd, uint32_t message, WParam w, LParam l);
  // Runs a posted task once, unless its window is gone.
  void RunTask(const Message& m);

  std::unique_ptr<Backend> backend_;
  Clock& clock_;
  DialogService* dialogs_ = nullptr;
  std::unique_ptr<DialogService> default_dialogs_;
  uint64_t generation_;

  std::recursive_mutex mutex_;
  uint64_t next_handle_ = 1;
  uint64_t next_order_ = 1;
  std::unordered_map<Hwnd, Record> windows_;
  std::vector<Hwnd> z_order_;  // top-level windows, bottom first
  std::map<std::string, uint32_t> registered_messages_;

  Hwnd capture_;
  Hwnd focus_;
  Hwnd active_;
  Hwnd mouse_over_;
  Tracking tracking_;
  LastClick last_click_;
  Point cursor_;
  PointerShape cursor_shape_ = PointerShape::kArrow;
  uint32_t buttons_ = 0;  // MK_ flags of held buttons
  Modifiers modifiers_;
  Modifiers taken_key_modifiers_;
};

}  // namespace velmora::platform
