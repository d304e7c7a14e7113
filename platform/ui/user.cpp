/*
 * Gives callers free functions in the style of the Win32 user API, so they need not hold a
 * WindowSystem. Each call looks up WindowSystem::Current() afresh and nothing is cached here, so a
 * window system that appears or goes away between two calls is noticed. With one present, nearly
 * all the functions just forward their arguments and return its answer. Without one, they do
 * nothing and return a neutral value such as 0, false, an empty handle or a default rectangle.
 * That value can often also be a genuine answer, so callers can't use it to tell whether a window
 * system exists.
 */
#include "platform/ui/user.h"

namespace velmora::platform {

// A window procedure may also answer 0, so the result alone doesn't show whether the message was
// delivered.
LResult SendMessage(Hwnd hwnd, uint32_t message, WParam w, LParam l) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->SendMessage(hwnd, message, w, l) : 0;
}

// When there is no window system the false means nothing was queued, so whatever the caller passed
// by pointer in w or l is still the caller's to release.
bool PostMessage(Hwnd hwnd, uint32_t message, WParam w, LParam l) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->PostMessage(hwnd, message, w, l) : false;
}

void PostQuitMessage(int code) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->PostQuitMessage(code);
}

// The fallback 0 equals WM_NULL. A caller that stores it unchecked and compares incoming messages
// with it would react to every WM_NULL, which EndModalLoop posts to wake a loop.
uint32_t RegisterWindowMessage(const std::string& name) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->RegisterWindowMessage(name) : 0;
}

// Without a window system *out is left untouched, so read it only after a true result.
bool PeekMessage(Message* out, Hwnd filter, uint32_t min, uint32_t max, bool remove) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->PeekMessage(out, filter, min, max, remove) : false;
}

// False normally means WM_QUIT, with the exit code in out->wparam. Without a window system it is
// false too, which ends a message loop instead of spinning it, but *out then keeps its earlier
// contents.
bool GetMessage(Message* out, Hwnd filter, uint32_t min, uint32_t max) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetMessage(out, filter, min, max) : false;
}

// The loops in modal_loop.cpp offer a message to PreTranslate before dispatching it. This wrapper
// makes no such call, so a loop built on it has to see to that itself.
LResult DispatchMessage(const Message& m) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->DispatchMessage(m) : 0;
}

// Without a window system this returns kTimeout at once, even with no timeout given, and looks at
// neither event nor fd. A caller that simply retries on kTimeout would then spin.
WaitResult WaitForEventOrMessage(WaitableEvent* event, int fd,
                                 std::optional<Clock::Duration> timeout) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->WaitForEventOrMessage(event, fd, timeout) : WaitResult::kTimeout;
}

// The task is taken by value. If there is no window system it is destroyed on return without
// having run, and its captures are released with it.
bool PostTask(Hwnd hwnd, Task task) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->PostTask(hwnd, std::move(task)) : false;
}

// Addresses a thread and not a window, so the caller needs a handle obtained from CurrentThread.
bool PostTask(const ThreadHandle& thread, Task task) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->PostTask(thread, std::move(task)) : false;
}

ThreadHandle CurrentThread() {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->CurrentThread() : ThreadHandle();
}

// Differs from the other wrappers: the wait still happens without a window system, on the real
// clock. With one, its own clock is used, so the timeout follows virtual time where that clock is
// virtual. No messages are dispatched meanwhile; a thread with windows to keep alive uses
// WaitPumping.
bool WaitForEvent(WaitableEvent& event, Clock::Duration timeout) {
  WindowSystem* ws = WindowSystem::Current();
  return event.WaitFor(ws ? ws->clock() : RealClock::Instance(), timeout);
}

uintptr_t SetTimer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->SetTimer(hwnd, id, elapse_ms) : 0;
}

bool KillTimer(Hwnd hwnd, uintptr_t id) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->KillTimer(hwnd, id) : false;
}

bool DestroyWindow(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->DestroyWindow(hwnd) : false;
}

bool IsWindow(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->IsWindow(hwnd) : false;
}

// Both pointers are passed on unchecked. With the X11 backend the result may be a window of
// another process, which Hwnd::IsRemote tells.
Hwnd FindWindow(const std::string* class_name, const std::string* title) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->FindWindow(class_name, title) : Hwnd{};
}

Hwnd GetParent(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetParent(hwnd) : Hwnd{};
}

Hwnd GetDlgItem(Hwnd parent, int id) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetDlgItem(parent, id) : Hwnd{};
}

int GetDlgCtrlID(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetDlgCtrlID(hwnd) : 0;
}

std::string GetWindowText(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetWindowText(hwnd) : std::string{};
}

void SetWindowText(Hwnd hwnd, const std::string& text) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->SetWindowText(hwnd, text);
}

Rect GetWindowRect(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetWindowRect(hwnd) : Rect{};
}

Rect GetClientRect(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetClientRect(hwnd) : Rect{};
}

// The fallback is a default Point, not p unchanged, and ScreenToClient does the same.
Point ClientToScreen(Hwnd hwnd, Point p) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->ClientToScreen(hwnd, p) : Point{};
}

Point ScreenToClient(Hwnd hwnd, Point p) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->ScreenToClient(hwnd, p) : Point{};
}

void MoveWindow(Hwnd hwnd, const Rect& rect, bool repaint) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->MoveWindow(hwnd, rect, repaint);
}

bool ShowWindow(Hwnd hwnd, int command) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->ShowWindow(hwnd, command) : false;
}

bool IsWindowVisible(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->IsWindowVisible(hwnd) : false;
}

bool IsIconic(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->IsIconic(hwnd) : false;
}

bool EnableWindow(Hwnd hwnd, bool enable) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->EnableWindow(hwnd, enable) : false;
}

bool IsWindowEnabled(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->IsWindowEnabled(hwnd) : false;
}

// An empty optional is forwarded as it is, which differs from passing a Region that covers
// nothing.
void SetWindowRgn(Hwnd hwnd, std::optional<Region> region) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->SetWindowRegion(hwnd, region);
}

void SetLayeredOpacity(Hwnd hwnd, uint8_t alpha) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->SetOpacity(hwnd, alpha);
}

void SetKeepAbove(Hwnd hwnd, bool above) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->SetKeepAbove(hwnd, above);
}

Rect GetDesktopRect() {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetDesktopRect() : Rect{};
}

void InvalidateRect(Hwnd hwnd, const Rect* rect, bool erase) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->InvalidateRect(hwnd, rect, erase);
}

void ValidateRect(Hwnd hwnd, const Rect* rect) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->ValidateRect(hwnd, rect);
}

void UpdateWindow(Hwnd hwnd) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->UpdateWindow(hwnd);
}

// Flags are the RDW_ bits, for example RDW_INVALIDATE | RDW_UPDATENOW = 0x0101.
void RedrawWindow(Hwnd hwnd, const Rect* rect, uint32_t flags) {
  if (WindowSystem* ws = WindowSystem::Current())
    ws->RedrawWindow(hwnd, rect, flags);
}

Hwnd SetCapture(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->SetCapture(hwnd) : Hwnd{};
}

bool ReleaseCapture() {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->ReleaseCapture() : false;
}

Hwnd GetCapture() {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetCapture() : Hwnd{};
}

// Flags are the TME_ bits, and hover_ms may be HOVER_DEFAULT.
bool TrackMouseEvent(Hwnd hwnd, uint32_t flags, uint32_t hover_ms) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->TrackMouseEvent(hwnd, flags, hover_ms) : false;
}

Hwnd SetFocus(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->SetFocus(hwnd) : Hwnd{};
}

Hwnd GetFocus() {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetFocus() : Hwnd{};
}

// Takes a VK_ code, not a character. The && keeps the null pointer from being used and makes the
// key count as up.
bool IsKeyDown(uint32_t vk) {
  WindowSystem* ws = WindowSystem::Current();
  return ws && ws->IsKeyDown(vk);
}

Hwnd SetActiveWindow(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->SetActiveWindow(hwnd) : Hwnd{};
}

Hwnd GetActiveWindow() {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetActiveWindow() : Hwnd{};
}

bool SetForegroundWindow(Hwnd hwnd) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->SetForegroundWindow(hwnd) : false;
}

Point GetCursorPos() {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->GetCursorPos() : Point{};
}

// The arrow is only a placeholder when there is no window system. Passing it back later to restore
// the pointer is harmless, as that call does nothing either while none exists.
PointerShape SetCursor(PointerShape shape) {
  WindowSystem* ws = WindowSystem::Current();
  return ws ? ws->SetCursor(shape) : PointerShape::kArrow;
}

}  // namespace velmora::platform
