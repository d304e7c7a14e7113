// Input routing of the window system: mouse targets, capture, double clicks, hover and leave
// tracking, keyboard focus and activation.
#include <cstdlib>

#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"

namespace velmora::platform {
namespace {

// These are the same MK_ bits that mouse messages carry, so buttons_ can go into a message
// unchanged.
uint32_t ButtonFlag(MouseButton b) {
  switch (b) {
    case MouseButton::kLeft:
      return MK_LBUTTON;
    case MouseButton::kRight:
      return MK_RBUTTON;
    case MouseButton::kMiddle:
      return MK_MBUTTON;
  }
  return 0;
}

uint32_t ButtonMessage(MouseButton b, bool down) {
  switch (b) {
    case MouseButton::kLeft:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case MouseButton::kRight:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case MouseButton::kMiddle:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
  }
  return WM_NULL;
}

// Movement within this distance of where hover tracking started keeps the hover timer running.
constexpr int kHoverSlop = 2;

}  // namespace

// Buttons come from InjectMouseButton and modifiers from the last InjectKey, so the flags describe
// the injected input and not a real keyboard.
uint32_t WindowSystem::MouseKeyFlagsLocked() const {
  uint32_t flags = buttons_;
  if (modifiers_.shift)
    flags |= MK_SHIFT;
  if (modifiers_.control)
    flags |= MK_CONTROL;
  return flags;
}

// The caller holds mutex_. Posting only queues the message, so no window procedure runs under the
// lock.
void WindowSystem::PostInputLocked(Record& r, uint32_t message, WParam w, LParam l) {
  r.queue->Post({r.hwnd, message, w, l, clock_.NowMs()});
}

// mouse_over_ is updated even when nothing is tracked, since TrackMouseEvent compares against it
// to tell whether the mouse is over the window.
void WindowSystem::UpdateLeaveTrackingLocked(Hwnd under) {
  mouse_over_ = under;
  if (!tracking_.hwnd || tracking_.hwnd == under)
    return;
  // Tracking ends when the mouse leaves the tracked window; a leave request is answered.
  Record* r = Find(tracking_.hwnd);
  // The window may be gone by now; then the request is simply dropped.
  if (r && (tracking_.flags & TME_LEAVE))
    PostInputLocked(*r, WM_MOUSELEAVE, 0, 0);
  // Tracking is good for one leave: the window has to call TrackMouseEvent again after the mouse
  // comes back.
  tracking_ = {};
}

void WindowSystem::InjectMouseMove(Point screen, Hwnd top) {
  std::lock_guard lock(mutex_);
  cursor_ = screen;
  const Hwnd under = HitTestLocked(screen, top);
  UpdateLeaveTrackingLocked(under);
  // Hover needs a mouse at rest. With the anchor at x = 50, moving to 52 lets the timer run on,
  // while 53 restarts the full delay and makes 53 the new anchor.
  if (tracking_.hover_due && tracking_.hwnd == under &&
      (std::abs(screen.x - tracking_.hover_anchor.x) > kHoverSlop ||
       std::abs(screen.y - tracking_.hover_anchor.y) > kHoverSlop)) {
    tracking_.hover_due = clock_.NowMs() + tracking_.hover_ms;
    tracking_.hover_anchor = screen;
  }
  // Capture redirects the message but not the leave tracking above, which follows the window
  // really under the mouse.
  const Hwnd target = capture_ ? capture_ : under;
  Record* r = Find(target);
  if (!r || !EnabledLocked(*r))
    return;
  // Client coordinates can be negative or past the edge under capture: with the origin at 100, 50
  // a mouse at 90, 60 gives -10, 10.
  const Point o = ScreenOriginLocked(*r);
  PostInputLocked(*r, WM_MOUSEMOVE, MouseKeyFlagsLocked(),
                  MakeLParam(screen.x - o.x, screen.y - o.y));
}

void WindowSystem::InjectMouseButton(MouseButton button, bool down, Point screen, Hwnd top) {
  std::lock_guard lock(mutex_);
  cursor_ = screen;
  // The state changes before the message is built, so a press includes its own button in the flags
  // and a release no longer does. It also changes when no window takes the message.
  if (down) {
    buttons_ |= ButtonFlag(button);
  } else {
    buttons_ &= ~ButtonFlag(button);
  }
  const Hwnd under = HitTestLocked(screen, top);
  UpdateLeaveTrackingLocked(under);
  // Activation is queued ahead of the button message, so a window sees WM_ACTIVATE before the
  // click that caused it. A press under capture activates nothing.
  if (down && !capture_ && under)
    ActivateFromInputLocked(TopLevelLocked(under));
  const Hwnd target = capture_ ? capture_ : under;
  Record* r = Find(target);
  if (!r || !EnabledLocked(*r))
    return;
  uint32_t message = ButtonMessage(button, down);
  const uint64_t now = clock_.NowMs();
  if (down) {
    // A double click needs the same window and button, little movement, a short enough time and a
    // window class that asked for CS_DBLCLKS. Without that style each press stays a plain one.
    const bool is_double = last_click_.valid && last_click_.hwnd == target &&
                           last_click_.button == button &&
                           now - last_click_.time <= static_cast<uint64_t>(kDoubleClickMs) &&
                           std::abs(screen.x - last_click_.screen.x) <= kDoubleClickDistance &&
                           std::abs(screen.y - last_click_.screen.y) <= kDoubleClickDistance &&
                           (r->class_style & CS_DBLCLKS);
    if (is_double) {
      message += 2;  // WM_xBUTTONDOWN -> WM_xBUTTONDBLCLK
      // Forgetting the click makes a third quick press start a new pair instead of giving a second
      // double click.
      last_click_ = {};
    } else {
      last_click_ = {target, button, now, screen, true};
    }
  }
  const Point o = ScreenOriginLocked(*r);
  PostInputLocked(*r, message, MouseKeyFlagsLocked(), MakeLParam(screen.x - o.x, screen.y - o.y));
}

void WindowSystem::InjectMouseWheel(int delta, Point screen, Hwnd top) {
  std::lock_guard lock(mutex_);
  cursor_ = screen;
  // The wheel goes to the focus window, as keys do, else to the window under the mouse.
  Hwnd target = focus_ ? focus_ : HitTestLocked(screen, top);
  Record* r = Find(target);
  if (!r || !EnabledLocked(*r))
    return;
  // The signed delta goes into the high word through uint16_t, so a negative value does not spill
  // over other bits: -120 becomes 0xFF88 there, with the key flags in the low word.
  const WParam w =
      (static_cast<WParam>(static_cast<uint16_t>(delta)) << 16) | MouseKeyFlagsLocked();
  // Unlike the other mouse messages, the wheel carries screen coordinates.
  PostInputLocked(*r, WM_MOUSEWHEEL, w, MakeLParam(screen.x, screen.y));
}

WindowSystem::Record* WindowSystem::KeyboardTargetLocked() {
  // A disabled focus window (a control disabled while it had the focus) leaves the keys to its
  // active window, so a dialog's own keys still work; a disabled active window gets none.
  if (Record* f = Find(focus_); f && EnabledLocked(*f))
    return f;
  Record* a = Find(active_);
  return a && EnabledLocked(*a) ? a : nullptr;
}

void WindowSystem::InjectKey(uint32_t vk, bool down, Modifiers modifiers) {
  std::lock_guard lock(mutex_);
  // Remembered even when no window takes the key, for later mouse flags and characters.
  modifiers_ = modifiers;
  Record* r = KeyboardTargetLocked();
  if (!r)
    return;
  // The Alt key itself is tested by code too, so its release is still a system key when
  // `modifiers` no longer reports Alt.
  const bool system = modifiers.alt || vk == VK_F10 || vk == VK_MENU;
  uint32_t message = down ? WM_KEYDOWN : WM_KEYUP;
  if (system)
    message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  // Packs the usual key data: repeat count 1, bit 29 for Alt, and bits 30 and 31 for a release.
  // Releasing a key with Alt held gives 0xE0000001.
  LParam l = 1;
  if (modifiers.alt)
    l |= LParam{1} << 29;
  if (!down)
    l |= (LParam{1} << 30) | (LParam{1} << 31);
  // The focus window is chosen when the key is taken from the queue: a click queued before it
  // may still move the focus.
  Message m{kKeyboardFocus, message, vk, l, clock_.NowMs()};
  m.modifiers = modifiers;
  // The target found now only decides which thread's queue gets the key; the window itself is
  // settled on removal.
  r->queue->Post(m);
}

void WindowSystem::InjectChar(char32_t ch) {
  std::lock_guard lock(mutex_);
  Record* r = KeyboardTargetLocked();
  if (!r)
    return;
  // `w` holds the whole code point, so a character beyond 0xFFFF still arrives as one message.
  Message m{kKeyboardFocus, modifiers_.alt ? WM_SYSCHAR : WM_CHAR, static_cast<WParam>(ch), 1,
            clock_.NowMs()};
  m.modifiers = modifiers_;
  r->queue->Post(m);
}

// The caller holds mutex_, so both windows are told by posted messages, the old one first.
// SetActiveWindow is the counterpart for calls from the program, which notifies through
// NotifyWindow after unlocking.
void WindowSystem::ActivateFromInputLocked(Hwnd top) {
  Record* r = Find(top);
  if (!r || top == active_ || (r->ex_style & WS_EX_NOACTIVATE) || !EnabledLocked(*r))
    return;
  const Hwnd old = active_;
  active_ = top;
  if (Record* o = Find(old)) {
    PostInputLocked(*o, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(top.value));
  }
  PostInputLocked(*r, WM_ACTIVATE, WA_CLICKACTIVE, static_cast<LParam>(old.value));
  // The back of z_order_ is the topmost window; erasing first keeps a handle from being listed
  // twice.
  std::erase(z_order_, top);
  z_order_.push_back(top);
  backend_->Raise(top);
}

void WindowSystem::InjectActivation(Hwnd top) {
  std::lock_guard lock(mutex_);
  if (top) {
    ActivateFromInputLocked(top);
    return;
  }
  // Another program took the activation.
  Record* r = Find(active_);
  // With neither a focus nor an active window left, injected keys are dropped until a window is
  // activated again.
  active_ = {};
  focus_ = {};
  if (r)
    PostInputLocked(*r, WM_ACTIVATE, WA_INACTIVE, 0);
}

void WindowSystem::InjectExpose(Hwnd top, const Rect& rect) {
  Point origin;
  // Used only to check that the window has a surface; the origin is not needed.
  if (!TopLevelSurface(top, &origin))
    return;
  // The back buffer still holds the picture: show it again.
  PresentTopLevel(top, rect);
}

void WindowSystem::InjectCloseRequest(Hwnd top) {
  std::lock_guard lock(mutex_);
  if (Record* r = Find(top))
    PostInputLocked(*r, WM_CLOSE, 0, 0);
}

void WindowSystem::InjectPositionChanged(Hwnd top, Point screen) {
  std::lock_guard lock(mutex_);
  Record* r = Find(top);
  // A report of the position already recorded is ignored, so WM_MOVE is posted only for a real
  // change.
  if (!r || !IsTopLevel(*r) || (r->rect.left == screen.x && r->rect.top == screen.y))
    return;
  r->rect = Rect::FromXywh(screen.x, screen.y, r->rect.Width(), r->rect.Height());
  PostInputLocked(*r, WM_MOVE, 0, MakeLParam(screen.x, screen.y));
}

void WindowSystem::InjectDisplayChange(Size screen) {
  std::lock_guard lock(mutex_);
  for (Hwnd h : z_order_) {
    if (Record* r = Find(h))
      PostInputLocked(*r, WM_DISPLAYCHANGE, 32, MakeLParam(screen.width, screen.height));
  }
}

void WindowSystem::InjectRemotePost(Hwnd local, uint32_t message, WParam w, LParam l) {
  std::lock_guard lock(mutex_);
  // Only top-level windows can be reached this way; a child handle is ignored.
  Record* r = Find(local);
  if (r && IsTopLevel(*r))
    PostInputLocked(*r, message, w, l);
}

void WindowSystem::InjectRemoteShow(Hwnd local, int command) {
  std::lock_guard lock(mutex_);
  Record* r = Find(local);
  // Run on the owning thread (see DispatchMessage).
  if (r && IsTopLevel(*r))
    PostInputLocked(*r, WM_USER - 1, static_cast<WParam>(command), 0);
}

void WindowSystem::NotifyWindow(Hwnd hwnd, uint32_t message, WParam w, LParam l) {
  std::shared_ptr<MessageQueue> target;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return;
    // The shared pointer keeps the queue alive after the lock is released, even if the window is
    // destroyed meanwhile.
    target = r->queue;
  }
  // A window of another thread learns of it when its thread next looks at its queue, so that
  // activation never blocks one user-interface thread on another.
  if (target == CurrentQueue()) {
    SendMessage(hwnd, message, w, l);
  } else {
    target->Post({hwnd, message, w, l, clock_.NowMs()});
  }
}

// ----- Capture, tracking, focus and activation from the program ----------------------------------

Hwnd WindowSystem::SetCapture(Hwnd hwnd) {
  Hwnd old;
  {
    std::lock_guard lock(mutex_);
    if (!Find(hwnd))
      return {};
    // An unknown handle has returned above, leaving the present capture in place.
    old = capture_;
    capture_ = hwnd;
    backend_->SetPointerGrab(TopLevelLocked(hwnd), true);
  }
  // Sent after unlocking, so the old window's procedure does not run under mutex_. Capturing again
  // for the same window sends nothing.
  if (old && old != hwnd)
    SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LParam>(hwnd.value));
  return old;
}

bool WindowSystem::ReleaseCapture() {
  Hwnd old;
  {
    std::lock_guard lock(mutex_);
    old = capture_;
    // Cleared before the message goes out, so a handler that asks GetCapture already sees the new
    // state.
    capture_ = {};
    if (old)
      backend_->SetPointerGrab(TopLevelLocked(old), false);
  }
  if (old)
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

Hwnd WindowSystem::GetCapture() {
  std::lock_guard lock(mutex_);
  return capture_;
}

bool WindowSystem::TrackMouseEvent(Hwnd hwnd, uint32_t flags, uint32_t hover_ms) {
  std::shared_ptr<MessageQueue> queue;
  {
    std::lock_guard lock(mutex_);
    Record* r = Find(hwnd);
    if (!r)
      return false;
    if (flags & TME_CANCEL) {
      if (tracking_.hwnd == hwnd) {
        // Cancels just the requests named in `flags`; a leave request survives when only hover is
        // cancelled.
        tracking_.flags &= ~flags;
        if (!(tracking_.flags & TME_HOVER))
          tracking_.hover_due.reset();
        if (!(tracking_.flags & (TME_HOVER | TME_LEAVE)))
          tracking_ = {};
      }
      return true;
    }
    if (mouse_over_ != hwnd) {
      // Not under the mouse: a leave request is answered at once, hover never comes.
      if (flags & TME_LEAVE)
        PostInputLocked(*r, WM_MOUSELEAVE, 0, 0);
      return true;
    }
    if (tracking_.hwnd != hwnd)
      tracking_ = {};
    tracking_.hwnd = hwnd;
    // Requests add up: asking for hover after leave keeps both.
    tracking_.flags |= flags & (TME_HOVER | TME_LEAVE);
    if (flags & TME_HOVER) {
      tracking_.hover_ms = hover_ms == HOVER_DEFAULT ? kDefaultHoverMs : hover_ms;
      tracking_.hover_due = clock_.NowMs() + tracking_.hover_ms;
      tracking_.hover_anchor = cursor_;
    }
    queue = r->queue;
  }
  // A thread already waiting on its queue has to look again, now that a hover time is set.
  queue->Wake();
  return true;
}

Hwnd WindowSystem::SetFocus(Hwnd hwnd) {
  Hwnd old;
  Hwnd top;
  {
    std::lock_guard lock(mutex_);
    if (hwnd && !Find(hwnd))
      return {};
    old = focus_;
    if (old == hwnd)
      return old;
    top = TopLevelLocked(hwnd);
  }
  // Activation comes first because SetActiveWindow clears a focus that belongs to another
  // top-level window and would otherwise undo this one.
  if (top && GetActiveWindow() != top)
    SetActiveWindow(top);
  {
    std::lock_guard lock(mutex_);
    // Read again, since activation may have cleared the focus or a WM_ACTIVATE handler may have
    // moved it. If it already rests on `hwnd`, no focus messages follow.
    old = focus_;
    focus_ = hwnd;
  }
  if (old && old != hwnd)
    NotifyWindow(old, WM_KILLFOCUS, static_cast<WParam>(hwnd.value), 0);
  if (hwnd && old != hwnd)
    NotifyWindow(hwnd, WM_SETFOCUS, static_cast<WParam>(old.value), 0);
  return old;
}

Hwnd WindowSystem::GetFocus() {
  std::lock_guard lock(mutex_);
  return focus_;
}

// Answers from taken_key_modifiers_, not from modifiers_, which InjectKey changes while earlier
// keys may still be queued. Keys other than the three modifiers report false.
bool WindowSystem::IsKeyDown(uint32_t vk) {
  std::lock_guard lock(mutex_);
  switch (vk) {
    case VK_SHIFT:
      return taken_key_modifiers_.shift;
    case VK_CONTROL:
      return taken_key_modifiers_.control;
    case VK_MENU:
      return taken_key_modifiers_.alt;
    default:
      return false;
  }
}

Hwnd WindowSystem::SetActiveWindow(Hwnd hwnd) {
  Hwnd old;
  Hwnd top;
  {
    std::lock_guard lock(mutex_);
    // A child handle activates its top-level window.
    top = TopLevelLocked(hwnd);
    Record* r = Find(top);
    if (!r)
      return {};
    old = active_;
    if (old == top)
      return old;
    active_ = top;
    std::erase(z_order_, top);
    z_order_.push_back(top);
    // The focus must not stay in a window that is no longer active; a focus inside the new active
    // window is kept.
    if (focus_ && TopLevelLocked(focus_) != top)
      focus_ = {};
  }
  backend_->Raise(top);
  if (old)
    NotifyWindow(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(top.value));
  NotifyWindow(top, WM_ACTIVATE, WA_ACTIVE, static_cast<LParam>(old.value));
  return old;
}

Hwnd WindowSystem::GetActiveWindow() {
  std::lock_guard lock(mutex_);
  return active_;
}

bool WindowSystem::SetForegroundWindow(Hwnd hwnd) {
  // A remote handle has no record here, so the backend must handle it before IsWindow is asked.
  if (hwnd.IsRemote())
    return backend_->ShowRemote(hwnd, SW_SHOW);
  if (!IsWindow(hwnd))
    return false;
  SetActiveWindow(hwnd);
  return true;
}

PointerShape WindowSystem::SetCursor(PointerShape shape) {
  PointerShape previous;
  {
    std::lock_guard lock(mutex_);
    previous = cursor_shape_;
    cursor_shape_ = shape;
  }
  // The backend is called only on a change, so setting the same shape on each mouse move costs
  // little.
  if (previous != shape)
    backend_->SetCursor(shape);
  return previous;
}

Point WindowSystem::GetCursorPos() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

}  // namespace velmora::platform
