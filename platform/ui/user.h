// The window functions the program's code calls, acting on the current WindowSystem. With no
// window system they do nothing and return zero, false or an empty value.
#pragma once

#include <optional>
#include <string>

#include "platform/gfx/region.h"
#include "platform/ui/messages.h"
#include "platform/ui/types.h"
#include "platform/ui/waitable_event.h"
#include "platform/ui/window_system.h"

namespace velmora::platform {

// Messages.
LResult SendMessage(Hwnd hwnd, uint32_t message, WParam w = 0, LParam l = 0);
bool PostMessage(Hwnd hwnd, uint32_t message, WParam w = 0, LParam l = 0);
void PostQuitMessage(int code);
uint32_t RegisterWindowMessage(const std::string& name);
bool PeekMessage(Message* out, Hwnd filter, uint32_t min, uint32_t max, bool remove);
bool GetMessage(Message* out, Hwnd filter = {}, uint32_t min = 0, uint32_t max = 0);
LResult DispatchMessage(const Message& m);
WaitResult WaitForEventOrMessage(WaitableEvent* event, int fd = -1,
                                 std::optional<Clock::Duration> timeout = std::nullopt);
// Work for a window's (or a thread's) loop, from any thread: see WindowSystem::PostTask. False,
// the task destroyed unrun, when there is no such window or thread (or no window system).
bool PostTask(Hwnd hwnd, Task task);
bool PostTask(const ThreadHandle& thread, Task task);
// The calling thread, for PostTask from other threads.
ThreadHandle CurrentThread();
// A worker's interruptible sleep: `event.WaitFor` on the window system's clock (the real clock
// when there is none). True when the event was set.
bool WaitForEvent(WaitableEvent& event, Clock::Duration timeout);

// Timers.
uintptr_t SetTimer(Hwnd hwnd, uintptr_t id, uint32_t elapse_ms);
bool KillTimer(Hwnd hwnd, uintptr_t id);

// Windows.
bool DestroyWindow(Hwnd hwnd);
bool IsWindow(Hwnd hwnd);
Hwnd FindWindow(const std::string* class_name, const std::string* title);
Hwnd GetParent(Hwnd hwnd);
Hwnd GetDlgItem(Hwnd parent, int id);
int GetDlgCtrlID(Hwnd hwnd);
std::string GetWindowText(Hwnd hwnd);
void SetWindowText(Hwnd hwnd, const std::string& text);
Rect GetWindowRect(Hwnd hwnd);  // relative to the parent's client area (top-level: screen)
Rect GetClientRect(Hwnd hwnd);
Point ClientToScreen(Hwnd hwnd, Point p);
Point ScreenToClient(Hwnd hwnd, Point p);
void MoveWindow(Hwnd hwnd, const Rect& rect, bool repaint = true);
bool ShowWindow(Hwnd hwnd, int command);
bool IsWindowVisible(Hwnd hwnd);
bool IsIconic(Hwnd hwnd);
bool EnableWindow(Hwnd hwnd, bool enable);
bool IsWindowEnabled(Hwnd hwnd);
void SetWindowRgn(Hwnd hwnd, std::optional<Region> region);
void SetLayeredOpacity(Hwnd hwnd, uint8_t alpha);
void SetKeepAbove(Hwnd hwnd, bool above);
Rect GetDesktopRect();

// Painting.
void InvalidateRect(Hwnd hwnd, const Rect* rect = nullptr, bool erase = true);
void ValidateRect(Hwnd hwnd, const Rect* rect = nullptr);
void UpdateWindow(Hwnd hwnd);
void RedrawWindow(Hwnd hwnd, const Rect* rect, uint32_t flags);

// Input.
Hwnd SetCapture(Hwnd hwnd);
bool ReleaseCapture();
Hwnd GetCapture();
bool TrackMouseEvent(Hwnd hwnd, uint32_t flags, uint32_t hover_ms = HOVER_DEFAULT);
Hwnd SetFocus(Hwnd hwnd);
Hwnd GetFocus();
// Shift, Control or Alt (VK_SHIFT, VK_CONTROL, VK_MENU) held for the key being handled.
bool IsKeyDown(uint32_t vk);
Hwnd SetActiveWindow(Hwnd hwnd);
Hwnd GetActiveWindow();
bool SetForegroundWindow(Hwnd hwnd);
Point GetCursorPos();
// Sets the pointer shape over this process's windows; returns the previous one.
PointerShape SetCursor(PointerShape shape);

}  // namespace velmora::platform
