/*
 * Runs the windows of this process: a record per window, a message queue per thread and a surface
 * per top-level window, with the backend carrying changes to the desktop. A window belongs to the
 * queue of the thread that made it; SendMessage calls the handler directly on that thread and
 * otherwise queues the call and waits for the reply. Posted messages are looked at first, and
 * hover, paint and timer messages are generated from the records when none of those matches.
 * mutex_ guards the records and the input state and is released before handlers run, since they
 * call back into these methods.
 */
#include "platform/ui/window_system.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>

#include "platform/core/message_pump.h"
#include "platform/ui/built_in_dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/waitable_event.h"
#include "platform/ui/window.h"

namespace velmora::platform {
namespace {

std::atomic<WindowSystem*> g_current{nullptr};
// Numbers the window systems as they are made, so a queue that a thread kept from an earlier one
// is recognised even if the new system lies at the same address.
std::atomic<uint64_t> g_generation{0};

// Internal message: a show command that another process asked for, run on the owning thread.
constexpr uint32_t kRemoteShowMessage = WM_USER - 1;
// Internal message: a posted task (Message::task).
constexpr uint32_t kTaskMessage = WM_USER - 2;

// The calling thread's queue for the current window system, with the SDK pump hook that makes
// waits on this thread pump its messages.
struct ThreadQueue {
  // 0 matches no window system, because the counter is incremented before its first use.
  uint64_t generation = 0;
  std::shared_ptr<MessageQueue> queue;
  std::optional<ScopedPumpHook> hook;
  // Runs when the thread ends. Windows it leaves behind still share the queue, so letting go of
  // the pointer would not be enough to stop it.
  ~ThreadQueue() {
    if (queue)
      queue->Shutdown();
  }
};
thread_local ThreadQueue t_queue;

std::string Lower(std::string s) {
  // The unsigned char parameter matters: passing tolower a negative char is undefined behaviour.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Polls `fds` for at most `timeout_ms` (-1: no limit).
void PollFds(std::vector<pollfd>& fds, int timeout_ms) {
  for (auto& p : fds)
    p.revents = 0;
  // The result is not needed. An interrupted poll just returns early, and the callers test their
  // conditions again in a loop.
  poll(fds.data(), fds.size(), timeout_ms);
}

}  // namespace

WindowSystem::WindowSystem(std::unique_ptr<Backend> backend, Clock& clock)
    : backend_(std::move(backend)), clock_(clock), generation_(++g_generation) {
  default_dialogs_ = std::make_unique<BuiltInDialogService>();
  // Published before the backend is attached, so code that runs during Attach can already find
  // this system through Current.
  g_current.store(this);
  backend_->Attach(this);
}

// Window objects can outlive the system. Their handles are cleared before the records go, so a
// later Destroy finds nothing to do. The loop over the records sends no WM_DESTROY.
WindowSystem::~WindowSystem() {
  backend_->Detach();
  std::vector<std::shared_ptr<MessageQueue>> queues;
  {
    std::lock_guard lock(mutex_);
    for (auto& [h, r] : windows_) {
      if (r.object)
        r.object->hwnd_ = Hwnd{};
      // A thread with three windows puts its queue in the list three times, so Shutdown has to
      // tolerate repeated calls.
      if (r.queue)
        queues.push_back(r.queue);
    }
    windows_.clear();
  }
  // Outside the lock: shutting a queue down destroys the tasks still waiting in it.
  for (auto& queue : queues)
    queue->Shutdown();
  // Only the calling thread's own entry can be reached here. Other threads replace theirs when
  // CurrentQueue next meets a different generation.
  if (t_queue.generation == generation_) {
    t_queue.hook.reset();
    t_queue.queue.reset();
    t_queue.generation = 0;
  }
  // Cleared last, so destructors of the tasks dropped above can still reach this system through
  // Current.
  g_current.store(nullptr);
}

WindowSystem* WindowSystem::Current() {
  return g_current.load();
}

// Passing null brings back the built-in dialogs.
void WindowSystem::SetDialogService(DialogService* service) {
  dialogs_ = service;
}

DialogService& WindowSystem::dialogs() {
  return dialogs_ ? *dialogs_ : *default_dialogs_;
}

// Makes the calling thread's queue on first use, and makes a new one when the thread's queue stems
// from an earlier window system, shutting the old one down. A thread needs no window for this: a
// worker gets a queue by sending a message.
std::shared_ptr<MessageQueue> WindowSystem::CurrentQueue() {
  if (t_queue.generation != generation_ || !t_queue.queue) {
    t_queue.hook.reset();
    if (t_queue.queue)
      t_queue.queue->Shutdown();
    t_queue.queue = std::make_shared<MessageQueue>();
    t_queue.generation = generation_;
    t_queue.hook.emplace([](PumpKind kind) {
      PumpWaitingMessages(kind == PumpKind::kAll ? PumpFilter::kAll : PumpFilter::kTimerPaint);
    });
  }
  return t_queue.queue;
}

// ----- Window records --------------------------------------------------------------------------

WindowSystem::Record* WindowSystem::Find(Hwnd hwnd) {
  // Call with mutex_ held, and do not keep the pointer past it: DestroyWindow may erase the record
  // as soon as the lock is free.
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

// Stops the program when a window is changed by a thread other than its own; compiles to nothing
// unless kChecksWindowThread is set. An unknown handle passes, because the callers look the window
// up again and deal with that themselves.
void WindowSystem::CheckWindowThread(Hwnd hwnd, const char* call) {
  if constexpr (kChecksWindowThread) {
    std::lock_guard lock(mutex_);
    const Record* r = Find(hwnd);
    if (r == nullptr || r->queue->thread() == std::this_thread::get_id())
      return;
    std::fprintf(stderr,
                 "%s on the window %llu (class \"%s\", title \"%s\") from a thread that did not "
                 "make it: windows are changed only by their own thread\n",
                 call, static_cast<unsigned long long>(hwnd.value), r->class_name.c_str(),
                 r->title.c_str());
    std::abort();
  }
}

// Stores the record and the object's handle first, then makes the desktop window, sends WM_CREATE
// and shows the window. The order lets a WM_CREATE handler use its own handle and create children.
// The result is empty when a child's parent is unknown or WM_CREATE answers -1.
Hwnd WindowSystem::CreateWindowFor(Window* object, const CreateParams& params) {
  const bool child = (params.style & WS_CHILD) != 0;
  if (child)
    CheckWindowThread(params.parent, "CreateWindow (a child)");
  Hwnd hwnd;
  TopLevelInfo info;
  {
    std::lock_guard lock(mutex_);
    if (child && !Find(params.parent))
      return {};
    // Handles count upwards and are not reused, so a message still queued for a destroyed window
    // finds no record instead of a newer window.
    hwnd = Hwnd{next_handle_++};
    Record r;
    r.hwnd = hwnd;
    r.object = object;
    r.class_name = params.class_name;
    r.title = params.title;
    r.rect = params.rect;
    // A window has a parent or an owner, not both. A child is positioned and painted inside its
    // parent; an owned window is independent on screen but is destroyed with its owner. A parent
    // given for a top-level window is ignored.
    r.parent = child ? params.parent : Hwnd{};
    r.owner = child ? Hwnd{} : params.owner;
    r.id = params.id;
    // WS_VISIBLE is held back until WM_CREATE has been handled. With the bit already set,
    // ShowWindow would see no change and send no WM_SHOWWINDOW.
    r.style = params.style & ~WS_VISIBLE;
    r.ex_style = params.ex_style;
    r.class_style = params.class_style;
    r.background = params.background;
    r.queue = CurrentQueue();
    r.created_order = next_order_++;
    if (child) {
      Find(params.parent)->children.push_back(hwnd);
    } else {
      // Only top-level windows have a surface; children draw into it at their offset.
      r.surface = std::make_unique<Surface>(params.rect.Width(), params.rect.Height(), 0);
      z_order_.push_back(hwnd);
      // Copied now because the record is about to be moved into the map, and the backend is called
      // after the lock is released.
      info = {r.class_name, r.title, r.rect, r.style, r.ex_style, r.owner, params.role};
    }
    windows_.emplace(hwnd, std::move(r));
    if (object)
      object->hwnd_ = hwnd;
  }
  if (!child)
    backend_->CreateTopLevel(hwnd, info);
  // A handler refuses creation with -1. The window then takes the normal way out, WM_DESTROY
  // included.
  if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return {};
  }
  if (params.style & WS_VISIBLE)
    ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// Destroys owned windows first, then hides this one and sends it WM_DESTROY while its children
// still exist, then destroys the children from last to first and finally removes the record.
// Handlers run in between, so the handles are copied at the start and the record is looked up
// again at the end. The result is false only when the window was unknown from the start.
bool WindowSystem::DestroyWindow(Hwnd hwnd) {
  CheckWindowThread(hwnd, "DestroyWindow");
  std::vector<Hwnd> children;
  std::vector<Hwnd> owned;
  bool top_level;
  Hwnd owner;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return false;
    children = r->children;
    top_level = IsTopLevel(*r);
    owner = r->owner;
    for (auto& [h, other] : windows_) {
      if (other.owner == hwnd)
        owned.push_back(h);
    }
  }
  for (Hwnd h : owned)
    DestroyWindow(h);
  if (IsWindowVisible(hwnd))
    ShowWindow(hwnd, SW_HIDE);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    DestroyWindow(*it);
  bool was_active = false;
  std::deque<Message> dropped_tasks;  // destroyed after the lock is released
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    // A handler has already destroyed the window in the meantime, which counts as success.
    if (!r)
      return true;
    dropped_tasks = r->queue->TakeTasksFor(hwnd);
    if (Record* p = Find(r->parent))
      std::erase(p->children, hwnd);
    std::erase(z_order_, hwnd);
    // Order matters here: active_ is read before ForgetWindowLocked clears it, and that call needs
    // the record still in the map to find the top-level window whose pointer grab ends.
    was_active = active_ == hwnd;
    ForgetWindowLocked(hwnd);
    if (r->object)
      r->object->hwnd_ = Hwnd{};
    windows_.erase(hwnd);
  }
  if (top_level)
    backend_->DestroyTopLevel(hwnd);
  // Hiding the window normally hands activation on already. This catches one that is still active
  // here, such as one that was active without being visible.
  if (was_active && owner && IsWindowVisible(owner))
    SetActiveWindow(owner);
  return true;
}

// Takes the window out of capture, focus, activation, mouse tracking and click history, so none of
// them keeps a handle that is about to vanish. Children are not considered, as each goes through
// its own DestroyWindow.
void WindowSystem::ForgetWindowLocked(Hwnd hwnd) {
  if (capture_ == hwnd) {
    capture_ = {};
    backend_->SetPointerGrab(TopLevelLocked(hwnd), false);
  }
  if (focus_ == hwnd)
    focus_ = {};
  if (active_ == hwnd)
    active_ = {};
  if (mouse_over_ == hwnd)
    mouse_over_ = {};
  if (tracking_.hwnd == hwnd)
    tracking_ = {};
  if (last_click_.hwnd == hwnd)
    last_click_ = {};
}

// The object is used after the lock is released, so call this on the window's own thread, the one
// that may destroy it.
Window* WindowSystem::FromHandle(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->object : nullptr;
}

bool WindowSystem::IsWindow(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  return Find(hwnd) != nullptr;
}

// Empty for a top-level window as well as for an unknown one; IsWindow tells the two apart.
Hwnd WindowSystem::GetParent(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->parent : Hwnd{};
}

Hwnd WindowSystem::GetOwner(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->owner : Hwnd{};
}

// Climbs the parent links to the window that has none. Owners are not followed, so the top level
// of a dialog is the dialog itself.
Hwnd WindowSystem::TopLevelLocked(Hwnd hwnd) {
  Record* r = Find(hwnd);
  while (r && r->parent)
    r = Find(r->parent);
  return r ? r->hwnd : Hwnd{};
}

Hwnd WindowSystem::GetTopLevel(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  return TopLevelLocked(hwnd);
}

// Searches direct children only. If two share an id, the one lower in the stacking order is
// returned, so BringChildToTop can change the answer.
Hwnd WindowSystem::GetDlgItem(Hwnd parent, int id) {
  std::lock_guard lock(mutex_);
  Record* r = Find(parent);
  if (!r)
    return {};
  for (Hwnd c : r->children) {
    if (Record* child = Find(c); child && child->id == id)
      return c;
  }
  return {};
}

int WindowSystem::GetDlgCtrlID(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->id : 0;
}

std::vector<Hwnd> WindowSystem::GetChildren(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->children : std::vector<Hwnd>{};
}

std::string WindowSystem::GetClassName(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->class_name : std::string();
}

std::string WindowSystem::GetWindowText(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->title : std::string();
}

// Stores the text and hands it to the desktop for a top-level window. No message is sent and
// nothing is invalidated, so a child that displays its text has to be repainted by the caller.
void WindowSystem::SetWindowText(Hwnd hwnd, const std::string& text) {
  CheckWindowThread(hwnd, "SetWindowText");
  bool top_level = false;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return;
    r->title = text;
    top_level = IsTopLevel(*r);
  }
  if (top_level)
    backend_->SetTitle(hwnd, text);
}

std::optional<Color> WindowSystem::GetBackground(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->background : std::nullopt;
}

// These are the window's own bits: WS_VISIBLE can be set while a hidden parent keeps the window
// off the screen, which IsWindowVisible takes into account.
uint32_t WindowSystem::GetStyle(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->style : 0;
}

uint32_t WindowSystem::GetExStyle(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->ex_style : 0;
}

// Replaces the whole value. To change one bit, start from GetExStyle, or flags such as
// WS_EX_TOPMOST are lost.
void WindowSystem::SetExStyle(Hwnd hwnd, uint32_t ex_style) {
  CheckWindowThread(hwnd, "SetExStyle");
  bool top_level = false;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return;
    r->ex_style = ex_style;
    top_level = IsTopLevel(*r);
  }
  if (top_level)
    backend_->SetExStyle(hwnd, ex_style);
}

void WindowSystem::BringChildToTop(Hwnd hwnd) {
  CheckWindowThread(hwnd, "BringChildToTop");
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  if (!r || IsTopLevel(*r))
    return;
  Record* parent = Find(r->parent);
  if (!parent)
    return;
  // Later children are hit-tested and painted on top of earlier ones.
  std::erase(parent->children, hwnd);
  parent->children.push_back(hwnd);
  // Paint order follows creation order: the raised child and its own children, in their order,
  // come after everything else.
  std::vector<Record*> subtree{r};
  // The list grows while it is walked, so the subtree is collected level by level.
  for (size_t i = 0; i < subtree.size(); ++i) {
    for (Hwnd c : subtree[i]->children) {
      if (Record* child = Find(c))
        subtree.push_back(child);
    }
  }
  std::sort(subtree.begin(), subtree.end(),
            [](const Record* a, const Record* b) { return a->created_order < b->created_order; });
  // If the child has order 2, its own child 5 and next_order_ is 9, they become 9 and 10: after
  // the other windows, with the parent still before its child.
  for (Record* member : subtree)
    member->created_order = next_order_++;
  InvalidateLocked(*r, Rect{0, 0, r->rect.Width(), r->rect.Height()}, true);
}

void WindowSystem::Bell(int frequency_hz, int duration_ms) {
  backend_->Bell(frequency_hz, duration_ms);
}

Rect WindowSystem::GetWindowRect(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->rect : Rect{};
}

// Rectangles are relative to the parent, so the positions up to the top-level window are added. A
// child at (10, 5) in a panel at (20, 30) of a window at (100, 200) starts at (130, 235) on the
// screen.
Point WindowSystem::ScreenOriginLocked(const Record& r) {
  Point p{r.rect.left, r.rect.top};
  for (const Record* a = Find(r.parent); a; a = Find(a->parent)) {
    p.x += a->rect.left;
    p.y += a->rect.top;
  }
  return p;
}

Rect WindowSystem::GetScreenRect(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  if (!r)
    return {};
  const Point o = ScreenOriginLocked(*r);
  return Rect::FromXywh(o.x, o.y, r->rect.Width(), r->rect.Height());
}

Rect WindowSystem::GetClientRect(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? Rect{0, 0, r->rect.Width(), r->rect.Height()} : Rect{};
}

// An unknown window gives the point back unchanged, as ScreenToClient does.
Point WindowSystem::ClientToScreen(Hwnd hwnd, Point p) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  if (!r)
    return p;
  const Point o = ScreenOriginLocked(*r);
  return {p.x + o.x, p.y + o.y};
}

Point WindowSystem::ScreenToClient(Hwnd hwnd, Point p) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  if (!r)
    return p;
  const Point o = ScreenOriginLocked(*r);
  return {p.x - o.x, p.y - o.y};
}

// Stores the new rectangle, informs the desktop, sends WM_MOVE and WM_SIZE for what really changed
// and then invalidates. The old rectangle and the flags are copied under the lock because the
// handlers may move or destroy the window.
void WindowSystem::MoveWindow(Hwnd hwnd, const Rect& rect, bool repaint) {
  CheckWindowThread(hwnd, "MoveWindow");
  bool top_level;
  bool moved;
  bool resized;
  Hwnd parent;
  Rect old;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return;
    old = r->rect;
    moved = old.left != rect.left || old.top != rect.top;
    resized = old.Width() != rect.Width() || old.Height() != rect.Height();
    r->rect = rect;
    top_level = IsTopLevel(*r);
    parent = r->parent;
    if (top_level && resized)
      r->surface->Resize(rect.Width(), rect.Height(), 0);
  }
  if (top_level)
    backend_->SetBounds(hwnd, rect);
  if (moved)
    SendMessage(hwnd, WM_MOVE, 0, MakeLParam(rect.left, rect.top));
  if (resized)
    SendMessage(hwnd, WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
  // Resizing a top-level window repaints it even when repaint is false, since its surface has
  // changed size. For a child, the parent must also repaint the place it left, which the old
  // rectangle gives in the parent's coordinates.
  if (repaint || (top_level && resized)) {
    if (parent)
      InvalidateRect(parent, &old, true);
    InvalidateRect(hwnd, nullptr, true);
  }
}

// The window and its ancestors must all have WS_VISIBLE, so hiding a parent hides its children
// without touching their own bits. Owners and the minimised state play no part.
bool WindowSystem::VisibleLocked(const Record& r) {
  for (const Record* w = &r; w; w = Find(w->parent)) {
    if (!(w->style & WS_VISIBLE))
      return false;
  }
  return true;
}

// A disabled ancestor disables what lies inside it, while the children keep their own bits for
// when it is enabled again.
bool WindowSystem::EnabledLocked(const Record& r) {
  for (const Record* w = &r; w; w = Find(w->parent)) {
    if (w->style & WS_DISABLED)
      return false;
  }
  return true;
}

// Changes the record under the lock, then sends WM_SHOWWINDOW if visibility changed, updates the
// desktop, invalidates, and settles focus and activation last. The result tells whether the
// window's own visible bit was set before, even if a hidden parent kept it off the screen.
bool WindowSystem::ShowWindow(Hwnd hwnd, int command) {
  if (hwnd.IsRemote())
    return backend_->ShowRemote(hwnd, command);
  CheckWindowThread(hwnd, "ShowWindow");
  bool was_visible;
  bool visible;
  bool activate;
  bool top_level;
  bool minimized;
  Rect rect;
  Hwnd parent;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return false;
    was_visible = (r->style & WS_VISIBLE) != 0;
    visible = command != SW_HIDE;
    activate = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE;
    // A minimised window keeps WS_VISIBLE and has its flag set beside it. SW_SHOW does not clear
    // that flag, so a minimised window stays minimised and SetActiveWindow is not called for it;
    // SW_SHOWNORMAL and SW_RESTORE clear it.
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
      r->minimized = true;
      activate = false;
    } else if (command == SW_SHOWNORMAL || command == SW_RESTORE) {
      r->minimized = false;
    }
    minimized = r->minimized;
    if (visible) {
      r->style |= WS_VISIBLE;
    } else {
      r->style &= ~WS_VISIBLE;
    }
    top_level = IsTopLevel(*r);
    rect = r->rect;
    parent = r->parent;
    if ((r->ex_style & WS_EX_NOACTIVATE) || !top_level)
      activate = false;
  }
  if (was_visible != visible)
    SendMessage(hwnd, WM_SHOWWINDOW, visible ? 1 : 0, 0);
  if (top_level) {
    backend_->SetMinimized(hwnd, minimized);
    backend_->SetVisible(hwnd, visible, activate);
  }
  if (visible) {
    InvalidateRect(hwnd, nullptr, true);
  } else if (parent) {
    // The hidden child's picture is still in the shared surface until the parent paints over that
    // place.
    InvalidateRect(parent, &rect, true);
  }
  if (!visible) {
    Hwnd owner;
    bool was_active;
    {
      std::lock_guard lock(mutex_);
      // Input must not stay with a window that is out of sight. For a top-level window this
      // includes capture or focus held by something inside it.
      if (capture_ && (capture_ == hwnd || TopLevelLocked(capture_) == hwnd))
        capture_ = {};
      if (focus_ && (focus_ == hwnd || (top_level && TopLevelLocked(focus_) == hwnd))) {
        focus_ = {};
      }
      was_active = active_ == hwnd;
      // Looked up again, because the WM_SHOWWINDOW handler may have destroyed the window.
      Record* r = Find(hwnd);
      owner = r ? r->owner : Hwnd{};
    }
    // Activation returns to a visible owner, as from a dialog to the window it belongs to.
    // Otherwise no window is left active.
    if (was_active) {
      if (owner && IsWindowVisible(owner)) {
        SetActiveWindow(owner);
      } else {
        std::lock_guard lock(mutex_);
        active_ = {};
      }
    }
  } else if (activate && !minimized) {
    SetActiveWindow(hwnd);
  }
  return was_visible;
}

bool WindowSystem::IsWindowVisible(Hwnd hwnd) {
  if (hwnd.IsRemote())
    return backend_->IsRemoteVisible(hwnd);
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r && VisibleLocked(*r);
}

bool WindowSystem::IsIconic(Hwnd hwnd) {
  if (hwnd.IsRemote())
    return backend_->IsRemoteMinimized(hwnd);
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r && r->minimized;
}

// The result tells whether the window was disabled before, not whether the call succeeded.
// Disabling also ends a capture the window holds.
bool WindowSystem::EnableWindow(Hwnd hwnd, bool enable) {
  CheckWindowThread(hwnd, "EnableWindow");
  bool was_disabled;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return false;
    was_disabled = (r->style & WS_DISABLED) != 0;
    if (enable) {
      r->style &= ~WS_DISABLED;
    } else {
      r->style |= WS_DISABLED;
      if (capture_ == hwnd)
        capture_ = {};
    }
  }
  // The two are equal exactly when the state changed: disabled before and enabled now, or enabled
  // before and disabled now.
  if (was_disabled == enable)
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

bool WindowSystem::IsWindowEnabled(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r && EnabledLocked(*r);
}

void WindowSystem::SetWindowRegion(Hwnd hwnd, std::optional<Region> region) {
  CheckWindowThread(hwnd, "SetWindowRegion");
  if (!IsWindow(hwnd))
    return;
  backend_->SetShape(hwnd, region);
}

void WindowSystem::SetOpacity(Hwnd hwnd, uint8_t alpha) {
  CheckWindowThread(hwnd, "SetOpacity");
  if (IsWindow(hwnd))
    backend_->SetOpacity(hwnd, alpha);
}

void WindowSystem::SetKeepAbove(Hwnd hwnd, bool above) {
  CheckWindowThread(hwnd, "SetKeepAbove");
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return;
    // The record needs the flag too, because TopLevelFromPoint searches windows with WS_EX_TOPMOST
    // first.
    if (above) {
      r->ex_style |= WS_EX_TOPMOST;
    } else {
      r->ex_style &= ~WS_EX_TOPMOST;
    }
  }
  backend_->SetKeepAbove(hwnd, above);
}

Rect WindowSystem::GetDesktopRect() {
  return backend_->ScreenRect();
}

// A null name matches everything. This process's top-level windows are searched from the top of
// the stacking order down, then the backend's list of remote windows, with the lock released by
// then.
Hwnd WindowSystem::FindWindow(const std::string* class_name, const std::string* title) {
  auto matches = [&](const std::string& c, const std::string& t) {
    return (!class_name || *class_name == c) && (!title || *title == t);
  };
  {
    std::lock_guard lock(mutex_);
    for (auto it = z_order_.rbegin(); it != z_order_.rend(); ++it) {
      Record* r = Find(*it);
      if (r && matches(r->class_name, r->title))
        return r->hwnd;
    }
  }
  for (const RemoteWindow& w : backend_->ListRemoteWindows()) {
    if (matches(w.class_name, w.title))
      return w.hwnd;
  }
  return {};
}

std::vector<RemoteWindow> WindowSystem::FindRemoteWindows(const std::string* class_name,
                                                          const std::string* title) {
  std::vector<RemoteWindow> found;
  for (RemoteWindow& w : backend_->ListRemoteWindows()) {
    if ((!class_name || *class_name == w.class_name) && (!title || *title == w.title))
      found.push_back(std::move(w));
  }
  return found;
}

// Goes down to the innermost visible child under the point, converting the point at each level:
// (30, 40) becomes (20, 30) in a child at (10, 10). Children are tried from last to first, so the
// upper of two overlapping ones wins. Disabled children are found too. When no child is hit, the
// result is the parent itself.
Hwnd WindowSystem::ChildFromPointLocked(Hwnd parent, Point client) {
  Record* r = Find(parent);
  if (!r)
    return {};
  for (auto it = r->children.rbegin(); it != r->children.rend(); ++it) {
    Record* c = Find(*it);
    if (!c || !(c->style & WS_VISIBLE) || !c->rect.Contains(client))
      continue;
    return ChildFromPointLocked(c->hwnd, {client.x - c->rect.left, client.y - c->rect.top});
  }
  return parent;
}

Hwnd WindowSystem::ChildWindowFromPoint(Hwnd parent, Point client) {
  std::lock_guard lock(mutex_);
  return ChildFromPointLocked(parent, client);
}

Hwnd WindowSystem::TopLevelFromPoint(Point screen) {
  std::lock_guard lock(mutex_);
  // Keep-above windows first, then the others, each topmost first.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = z_order_.rbegin(); it != z_order_.rend(); ++it) {
      Record* r = Find(*it);
      // Minimised windows keep both WS_VISIBLE and their rectangle, so they have to be left out
      // explicitly.
      if (!r || !(r->style & WS_VISIBLE) || r->minimized)
        continue;
      // Pass 0 admits windows with the topmost flag and pass 1 those without it.
      if (((r->ex_style & WS_EX_TOPMOST) != 0) != (pass == 0))
        continue;
      if (r->rect.Contains(screen))
        return r->hwnd;
    }
  }
  return {};
}

// A window passed as top is not tested for containing the point, so a point outside it can still
// yield that window.
Hwnd WindowSystem::HitTestLocked(Point screen, Hwnd top) {
  if (!top)
    top = TopLevelFromPoint(screen);
  Record* r = Find(top);
  if (!r)
    return {};
  return ChildFromPointLocked(top, {screen.x - r->rect.left, screen.y - r->rect.top});
}

// A window belongs to a thread through its queue, so the caller's windows are those that share its
// queue, children included.
std::vector<Hwnd> WindowSystem::ThreadWindows() {
  std::lock_guard lock(mutex_);
  auto queue = CurrentQueue();
  std::vector<Hwnd> out;
  for (auto& [h, r] : windows_) {
    if (r.queue == queue)
      out.push_back(h);
  }
  return out;
}

// ----- Messages --------------------------------------------------------------------------------

LResult WindowSystem::CallWindowProc(Hwnd hwnd, uint32_t message, WParam w, LParam l) {
  // The handler runs without the lock, so it can call back into the window system or destroy its
  // own window. A window without an object answers 0.
  Window* object = FromHandle(hwnd);
  return object ? object->WindowProc(message, w, l) : 0;
}

// Calls the handler at once when the window belongs to the calling thread. Otherwise the message
// is pushed to the owner's queue and this thread blocks until the reply is there. An unknown
// window, or a queue that refuses the message, gives 0, which looks the same as a handler's 0.
LResult WindowSystem::SendMessage(Hwnd hwnd, uint32_t message, WParam w, LParam l) {
  if (hwnd == kHwndBroadcast || hwnd.IsRemote()) {
    // Another process cannot answer synchronously here: the message is posted and 0 returned.
    PostMessage(hwnd, message, w, l);
    return 0;
  }
  std::shared_ptr<MessageQueue> target;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return 0;
    target = r->queue;
  }
  std::shared_ptr<MessageQueue> mine = CurrentQueue();
  if (target == mine)
    return CallWindowProc(hwnd, message, w, l);
  auto sent = std::make_shared<SentMessage>();
  sent->message = {hwnd, message, w, l, clock_.NowMs()};
  sent->reply_queue = mine;
  if (!target->PushSent(sent))
    return 0;
  // While waiting, this thread answers the sends addressed to it, so two threads sending to
  // each other cannot deadlock.
  std::vector<pollfd> fds{{mine->wake_fd(), POLLIN, 0}};
  // The acquire load keeps the read of sent->result below from moving ahead of this test.
  while (!sent->done.load(std::memory_order_acquire)) {
    // Drained before the work is looked for: a wake that arrives later leaves the descriptor
    // readable, so the poll below returns at once and nothing is missed.
    mine->DrainWake();
    ProcessSentMessages();
    if (sent->done.load(std::memory_order_acquire))
      break;
    PollFds(fds, -1);
  }
  // Messages posted meanwhile are still queued; let a waiting loop see them.
  mine->Wake();
  return sent->result;
}

void WindowSystem::ProcessSentMessages() {
  std::shared_ptr<MessageQueue> mine = CurrentQueue();
  // Each entry is popped before its handler runs. A handler that sends a message and waits can
  // come back into this loop without meeting its own entry again.
  while (auto sent = mine->PopSent()) {
    const Message& m = sent->message;
    ReplyToSent(*sent, CallWindowProc(m.hwnd, m.message, m.wparam, m.lparam));
  }
}

// Queues the message and returns without waiting for a handler. A broadcast goes to top-level
// windows here and in other processes, and an empty handle means the calling thread's own queue.
bool WindowSystem::PostMessage(Hwnd hwnd, uint32_t message, WParam w, LParam l) {
  const Message m{hwnd, message, w, l, clock_.NowMs()};
  std::string name;
  // Registered ids are handed out in order of registration, so the same message can have another
  // number in another process. The name, in lower case, is therefore passed along to PostRemote.
  if (message >= kFirstRegisteredMessage) {
    std::lock_guard lock(mutex_);
    for (auto& [n, id] : registered_messages_) {
      if (id == message)
        name = n;
    }
  }
  if (hwnd == kHwndBroadcast) {
    std::vector<std::shared_ptr<MessageQueue>> queues;
    std::vector<Hwnd> targets;
    {
      std::lock_guard lock(mutex_);
      for (Hwnd h : z_order_) {
        Record* r = Find(h);
        queues.push_back(r->queue);
        targets.push_back(h);
      }
    }
    // The queues were collected under the lock and are held by shared pointers, so they stay alive
    // even if a window is destroyed before its turn.
    for (size_t i = 0; i < targets.size(); ++i)
      queues[i]->Post({targets[i], message, w, l, m.time});
    for (const RemoteWindow& rw : backend_->ListRemoteWindows()) {
      backend_->PostRemote(rw.hwnd, message, name, w, l);
    }
    return true;
  }
  if (hwnd.IsRemote())
    return backend_->PostRemote(hwnd, message, name, w, l);
  if (!hwnd) {
    CurrentQueue()->Post(m);
    return true;
  }
  std::shared_ptr<MessageQueue> target;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return false;
    target = r->queue;
  }
  target->Post(m);
  return true;
}

void WindowSystem::PostQuitMessage(int code) {
  CurrentQueue()->PostQuit(code);
}

bool WindowSystem::PostTask(Hwnd hwnd, Task task) {
  std::shared_ptr<MessageQueue> target;
  {
    std::lock_guard lock(mutex_);
    // A task is a function object in this process and cannot be handed to a remote window.
    Record* r = hwnd.IsRemote() ? nullptr : Find(hwnd);
    if (!r)
      return false;
    target = r->queue;
  }
  // A window destroyed from here on takes its queued tasks out again (DestroyWindow), or its
  // task is dropped when dispatched.
  return target->Post(
      {hwnd, kTaskMessage, 0, 0, clock_.NowMs(), std::make_shared<Task>(std::move(task))});
}

// The handle does not keep the queue alive. Once the thread has ended and its queue is gone, the
// task is refused.
bool WindowSystem::PostTask(const ThreadHandle& thread, Task task) {
  std::shared_ptr<MessageQueue> target = thread.queue_.lock();
  if (!target)
    return false;
  return target->Post(
      {{}, kTaskMessage, 0, 0, clock_.NowMs(), std::make_shared<Task>(std::move(task))});
}

ThreadHandle WindowSystem::CurrentThread() {
  return ThreadHandle(CurrentQueue());
}

// Names are matched without regard to case and a repeated name gives the same id. Ids count up
// from kFirstRegisteredMessage, so the third new name gets that value plus 2. The result is 0 when
// the range is used up.
uint32_t WindowSystem::RegisterWindowMessage(const std::string& name) {
  std::lock_guard lock(mutex_);
  const std::string key = Lower(name);
  auto it = registered_messages_.find(key);
  if (it != registered_messages_.end())
    return it->second;
  const uint32_t id = kFirstRegisteredMessage + static_cast<uint32_t>(registered_messages_.size());
  if (id > kLastRegisteredMessage)
    return 0;
  registered_messages_.emplace(key, id);
  return id;
}

// Makes the messages that are not stored in a queue but follow from state: a due hover, an invalid
// window, a due timer. With remove false nothing changes, which lets WaitForEventOrMessage use it
// as a test. With remove true the hover or timer is used up, but WM_PAINT comes again until the
// invalid area has been taken or cleared.
std::optional<Message> WindowSystem::GenerateLocked(MessageQueue* queue, Hwnd filter, uint32_t min,
                                                    uint32_t max, bool remove) {
  const uint64_t now = clock_.NowMs();
  // Hover (one-shot), then paint (parents before children), then the timer due first.
  if (tracking_.hover_due && now >= *tracking_.hover_due) {
    Record* r = Find(tracking_.hwnd);
    if (r && r->queue.get() == queue) {
      const Point o = ScreenOriginLocked(*r);
      Message m{r->hwnd, WM_MOUSEHOVER, MouseKeyFlagsLocked(),
                MakeLParam(cursor_.x - o.x, cursor_.y - o.y), now};
      if (MessageMatches(m, filter, min, max)) {
        if (remove) {
          tracking_.hover_due.reset();
          // Just the hover request is spent; other tracking flags stay in force.
          tracking_.flags &= ~TME_HOVER;
          if (!tracking_.flags)
            tracking_ = {};
        }
        return m;
      }
    }
  }
  std::vector<Record*> mine;
  for (auto& [h, r] : windows_) {
    if (r.queue.get() == queue)
      mine.push_back(&r);
  }
  // A child is created after its parent, so this order paints parents first. The other way round,
  // a parent's erase would wipe out what its children had drawn in the shared surface.
  std::sort(mine.begin(), mine.end(),
            [](const Record* a, const Record* b) { return a->created_order < b->created_order; });
  for (Record* r : mine) {
    // A hidden window keeps its invalid area but gets no WM_PAINT until it is visible.
    if (r->invalid.IsEmpty() || !VisibleLocked(*r))
      continue;
    Message m{r->hwnd, WM_PAINT, 0, 0, now};
    if (MessageMatches(m, filter, min, max))
      return m;
  }
  Record* best = nullptr;
  uintptr_t best_id = 0;
  for (Record* r : mine) {
    for (auto& [id, t] : r->timers) {
      if (t.due_ms > now)
        continue;
      // The timer that is longest overdue wins, so one with a short interval cannot crowd out the
      // rest: at time 100, a timer due at 40 goes before one due at 90.
      if (!best || t.due_ms < best->timers[best_id].due_ms) {
        best = r;
        best_id = id;
      }
    }
  }
  if (best) {
    Message m{best->hwnd, WM_TIMER, best_id, 0, now};
    if (MessageMatches(m, filter, min, max)) {
      // At most one WM_TIMER is pending per timer: the next falls due an interval from now.
      if (remove)
        best->timers[best_id].due_ms = now + best->timers[best_id].interval_ms;
      return m;
    }
  }
  return std::nullopt;
}

// Gives the earliest hover or timer time for the queue, or nothing when the wait may sleep without
// a limit. Invalid areas need no time here, because InvalidateRect wakes the queue.
std::optional<uint64_t> WindowSystem::NextDueLocked(MessageQueue* queue) {
  std::optional<uint64_t> due;
  auto consider = [&](uint64_t t) { due = due ? std::min(*due, t) : t; };
  if (tracking_.hover_due) {
    Record* r = Find(tracking_.hwnd);
    if (r && r->queue.get() == queue)
      consider(*tracking_.hover_due);
  }
  for (auto& [h, r] : windows_) {
    if (r.queue.get() != queue)
      continue;
    for (auto& [id, t] : r.timers)
      consider(t.due_ms);
  }
  return due;
}

// Answers sends from other threads first, then looks for a posted message, and generates one only
// if no posted message matches. Painting and timers therefore wait until the matching posted
// messages are used up.
bool WindowSystem::PeekMessage(Message* out, Hwnd filter, uint32_t min, uint32_t max, bool remove) {
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  ProcessSentMessages();
  while (auto m = queue->TakePosted(filter, min, max, remove)) {
    // Messages queued for the keyboard focus get their window only now, so a focus change made by
    // an earlier message still counts.
    if (m->hwnd == kKeyboardFocus) {
      std::lock_guard lock(mutex_);
      Record* r = KeyboardTargetLocked();
      if (!r) {
        if (!remove)
          queue->TakePosted(filter, min, max, true);  // undeliverable: dropped
        continue;
      }
      m->hwnd = r->hwnd;
      // Recorded only on removal: a mere peek must not change the modifiers seen by the handler
      // that is running.
      if (remove)
        taken_key_modifiers_ = m->modifiers;
    }
    *out = *m;
    return true;
  }
  std::lock_guard lock(mutex_);
  if (auto m = GenerateLocked(queue.get(), filter, min, max, remove)) {
    *out = *m;
    return true;
  }
  return false;
}

// Alternates between PeekMessage and waiting until a message matches. The result is false for
// WM_QUIT alone, with the message filled in, so a loop can end on it.
bool WindowSystem::GetMessage(Message* out, Hwnd filter, uint32_t min, uint32_t max) {
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  for (;;) {
    queue->DrainWake();
    if (PeekMessage(out, filter, min, max, true))
      return out->message != WM_QUIT;
    WaitForEventOrMessage(nullptr, -1, std::nullopt);
  }
}

void WindowSystem::RunTask(const Message& m) {
  if (!m.task)
    return;
  // Taken out first: the task runs once even when a peeked copy of its message is dispatched
  // too, and what it holds is released here, not when the loop's next message overwrites it.
  Task task = std::move(*m.task);
  *m.task = nullptr;
  // If the window has gone by now, the task is destroyed on return without being run.
  if (task && (!m.hwnd || IsWindow(m.hwnd)))
    task();
}

// Tasks and remote show requests are handled here and do not reach a WindowProc. Tasks are tested
// before the empty handle, because one posted to a thread has no window. Other messages without a
// window are dropped.
LResult WindowSystem::DispatchMessage(const Message& m) {
  if (m.message == kTaskMessage) {
    RunTask(m);
    return 0;
  }
  if (!m.hwnd)
    return 0;
  if (m.message == kRemoteShowMessage) {
    ShowWindow(m.hwnd, static_cast<int>(m.wparam));
    return 0;
  }
  if (m.message != WM_PAINT)
    return CallWindowProc(m.hwnd, m.message, m.wparam, m.lparam);
  const Rect before = GetUpdateRect(m.hwnd);
  const LResult result = CallWindowProc(m.hwnd, m.message, m.wparam, m.lparam);
  // A handler that did not paint must not get the same WM_PAINT forever.
  std::lock_guard lock(mutex_);
  // Painting through PaintScope empties the invalid area, so finding the same area as before is
  // taken to mean that the handler did not paint. A different area was invalidated meanwhile and
  // keeps its WM_PAINT.
  if (Record* r = Find(m.hwnd); r && r->invalid == before) {
    r->invalid = {};
    r->erase = false;
  }
  return result;
}

// Offers the message to its window and then to each ancestor until one takes it. The walk follows
// the original handle even if a hook changes the message. The parent is looked up after the hook
// has run, so a window destroyed by it ends the walk. Tasks are not offered.
bool WindowSystem::PreTranslate(Message& m) {
  if (m.message == kTaskMessage)
    return false;
  Hwnd h = m.hwnd;
  while (h) {
    Window* object = FromHandle(h);
    if (object && object->PreTranslateMessage(m))
      return true;
    std::lock_guard lock(mutex_);
    Record* r = Find(h);
    h = r ? r->parent : Hwnd{};
  }
  return false;
}

// Reports the first thing that is ready, tested in a fixed order: event, descriptor, message,
// timeout. Sends from other threads are answered along the way and do not end the wait by
// themselves. kMessage leaves the message where it is for PeekMessage to fetch; kEvent has already
// consumed an auto-reset event.
WaitResult WindowSystem::WaitForEventOrMessage(WaitableEvent* event, int fd,
                                               std::optional<Clock::Duration> timeout) {
  std::shared_ptr<MessageQueue> queue = CurrentQueue();
  // A flag beside the time, not an optional time: GCC 12's optimiser takes the optional's value
  // for uninitialised (-Wmaybe-uninitialized).
  const bool timed = timeout.has_value();
  // Without a timeout this is just the present time and is not used.
  const uint64_t deadline =
      clock_.NowMs() + static_cast<uint64_t>(timeout.value_or(Clock::Duration::zero()).count());
  std::vector<int> wake_fds{queue->wake_fd()};
  if (event)
    wake_fds.push_back(event->fd());
  if (fd >= 0)
    wake_fds.push_back(fd);
  for (;;) {
    // Draining comes before the checks, as in SendMessage, so a wake that arrives after them cuts
    // the sleep short.
    queue->DrainWake();
    ProcessSentMessages();
    if (event && event->TryConsume())
      return WaitResult::kEvent;
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 0) == 1)
        return WaitResult::kFd;
    }
    std::optional<uint64_t> due;
    {
      std::lock_guard lock(mutex_);
      if (queue->HasPending() ||
          GenerateLocked(queue.get(), {}, 0, 0, /*remove=*/false).has_value()) {
        return WaitResult::kMessage;
      }
      due = NextDueLocked(queue.get());
    }
    const uint64_t now = clock_.NowMs();
    if (timed && now >= deadline)
      return WaitResult::kTimeout;
    // With a timer due at 500 and the deadline at 300, the sleep lasts until 300 and the next
    // round returns kTimeout.
    if (timed)
      due = due ? std::min(*due, deadline) : deadline;
    // Nothing wakes this thread but its descriptors and, when a timer (or the timeout) falls
    // due, the clock: a virtual clock wakes it only when its time reaches that point.
    if (due) {
      // The times are unsigned. If the due time has passed since the check above, the inner min
      // makes the difference 0 instead of a huge number, and the loop looks again at once.
      clock_.SleepUnlessWoken(Clock::Duration(*due - std::min(*due, now)), wake_fds);
    } else {
      std::vector<pollfd> fds;
      for (int f : wake_fds)
        fds.push_back({f, POLLIN, 0});
      PollFds(fds, -1);
    }
  }
}

// ----- Timers ----------------------------------------------------------------------------------

uintptr_t WindowSystem::SetTimer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms) {
  CheckWindowThread(hwnd, "SetTimer");
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return 0;
    // 0 becomes 1 ms: a timer with no interval would be due again the moment it fired and keep the
    // loop busy.
    const uint32_t interval = std::max<uint32_t>(elapse_ms, 1);
    // An id already in use gets the new interval and starts counting afresh.
    r->timers[id] = Timer{interval, clock_.NowMs() + interval};
    queue = r->queue;
  }
  // Makes a waiting loop work out its next due time again with this timer included.
  queue->Wake();
  return id;
}

// Generated timer messages are not stored in the queue, so none is left there to arrive
// afterwards.
bool WindowSystem::KillTimer(Hwnd hwnd, uintptr_t id) {
  CheckWindowThread(hwnd, "KillTimer");
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r && r->timers.erase(id) > 0;
}

// ----- Painting --------------------------------------------------------------------------------

void WindowSystem::InvalidateLocked(Record& r, const Rect& rect, bool erase) {
  const Rect clipped = rect.Intersect({0, 0, r.rect.Width(), r.rect.Height()});
  if (clipped.IsEmpty())
    return;
  // The union is one enclosing rectangle: (0, 0, 10, 10) and (40, 40, 50, 50) give (0, 0, 50, 50),
  // so more may be repainted than was asked for.
  r.invalid = r.invalid.Union(clipped);
  r.erase = r.erase || erase;
  // Children share the surface, and the parent's painting can cover them, so they are invalidated
  // too. The area (10, 10, 60, 60) reaches a child at (40, 40) as (-30, -30, 20, 20), which its
  // own clipping cuts to (0, 0, 20, 20) if it is at least that large.
  for (Hwnd c : r.children) {
    Record* child = Find(c);
    if (child)
      InvalidateLocked(*child, clipped.Offset(-child->rect.left, -child->rect.top), erase);
  }
}

// There is no thread check, so a worker can call this. The wake brings the owning thread round to
// paint.
void WindowSystem::InvalidateRect(Hwnd hwnd, const Rect* rect, bool erase) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return;
    InvalidateLocked(*r, rect ? *rect : Rect{0, 0, r->rect.Width(), r->rect.Height()}, erase);
    queue = r->queue;
  }
  queue->Wake();
}

void WindowSystem::ValidateRect(Hwnd hwnd, const Rect* rect) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  if (!r)
    return;
  // The invalid area is kept as one rectangle: validating part of it validates it only when the
  // part covers it.
  if (!rect || rect->Intersect(r->invalid) == r->invalid) {
    r->invalid = {};
    r->erase = false;
  }
}

Rect WindowSystem::GetUpdateRect(Hwnd hwnd) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  return r ? r->invalid : Rect{};
}

// Reads and clears under one lock, so an area invalidated by another thread is either in this
// result or kept for the next WM_PAINT. For an unknown window *erase is not written, so the caller
// must initialise it.
Rect WindowSystem::TakeInvalid(Hwnd hwnd, bool* erase) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  if (!r)
    return {};
  const Rect invalid = r->invalid;
  *erase = r->erase;
  r->invalid = {};
  r->erase = false;
  return invalid;
}

void WindowSystem::UpdateWindow(Hwnd hwnd) {
  CheckWindowThread(hwnd, "UpdateWindow");
  // Paints the window, then its children that are invalid, now.
  std::vector<Hwnd> order{hwnd};
  {
    std::lock_guard lock(mutex_);
    // The list grows as it is walked and puts parents ahead of their children, so a parent's erase
    // comes before the children paint.
    for (size_t i = 0; i < order.size(); ++i) {
      if (Record* r = Find(order[i]))
        order.insert(order.end(), r->children.begin(), r->children.end());
    }
  }
  for (Hwnd h : order) {
    bool paint;
    {
      std::lock_guard lock(mutex_);
      // Tested afresh for each window, because the handlers run so far may have painted, hidden or
      // destroyed it.
      Record* r = Find(h);
      paint = r && !r->invalid.IsEmpty() && VisibleLocked(*r);
    }
    if (paint)
      DispatchMessage({h, WM_PAINT, 0, 0, clock_.NowMs()});
  }
}

// Invalidates before updating, so both flags together repaint at once. The rectangle matters only
// with RDW_INVALIDATE; an update paints whatever is invalid.
void WindowSystem::RedrawWindow(Hwnd hwnd, const Rect* rect, uint32_t flags) {
  if (flags & RDW_INVALIDATE)
    InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_UPDATENOW)
    UpdateWindow(hwnd);
}

// Finds the surface a window draws into and the window's place in it. A child at (10, 5) in a
// panel at (20, 30) gets the origin (30, 35); the top-level window's screen position is left out,
// since its surface starts at its own corner. The record keeps ownership of the surface, so the
// pointer must not be used after that window is destroyed.
Surface* WindowSystem::TopLevelSurface(Hwnd hwnd, Point* window_origin) {
  std::lock_guard lock(mutex_);
  Record* r = Find(hwnd);
  if (!r)
    return nullptr;
  Point origin{0, 0};
  while (r->parent) {
    origin.x += r->rect.left;
    origin.y += r->rect.top;
    r = Find(r->parent);
    if (!r)
      return nullptr;
  }
  if (window_origin)
    *window_origin = origin;
  return r->surface.get();
}

// The lock is held during Present, so the surface cannot be resized or freed while the backend
// reads it. The area is cut to the surface, which may have shrunk since the painting began.
void WindowSystem::PresentTopLevel(Hwnd top, const Rect& dirty) {
  std::lock_guard lock(mutex_);
  Record* r = Find(top);
  if (!r || !r->surface || dirty.IsEmpty())
    return;
  backend_->Present(top, *r->surface, dirty.Intersect(r->surface->bounds()));
}

}  // namespace velmora::platform
