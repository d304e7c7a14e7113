/*
 * Shows a tool's text in a popup a short while after the mouse moves onto it. RelayEvent finds the
 * tool, stores its index and the mouse position, and starts a timer; WM_TIMER then calls Show.
 * Hide undoes both stages, the wait and the visible tip. A pending_ of -1 means no tool is
 * waiting, and a non-empty shown_ means the tip is visible.
 */
#include "platform/ui/controls/tooltip.h"

#include "platform/gfx/text.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"

namespace velmora::platform {

bool Tooltip::CreateTooltip(Hwnd owner) {
  CreateParams p;
  p.class_name = "tooltips_class32";
  // The size is provisional: Show fits the window to its text each time.
  p.rect = Rect::FromXywh(0, 0, 10, 10);
  p.owner = WindowSystem::Current() ? WindowSystem::Current()->GetTopLevel(owner) : Hwnd{};
  p.style = WS_POPUP;
  p.ex_style = WS_EX_UNMANAGED_POPUP | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
  return Create(p);
}

// Ids are not checked for duplicates, and where areas of one window overlap, the tool added first
// wins in RelayEvent.
void Tooltip::AddTool(Hwnd tool_window, int tool_id, const Rect& rect, const std::string& text) {
  tools_.push_back({tool_window, tool_id, rect, text});
}

bool Tooltip::HasTool(int tool_id) const {
  for (const Tool& t : tools_) {
    if (t.id == tool_id)
      return true;
  }
  return false;
}

// Changes every tool with this id. A tip already on screen keeps its text, since shown_ is a
// separate copy.
void Tooltip::UpdateTipText(int tool_id, const std::string& text) {
  for (Tool& t : tools_) {
    if (t.id == tool_id)
      t.text = text;
  }
}

// Turning the tip off also cancels a waiting one; turning it on shows nothing until the next mouse
// move over a tool.
void Tooltip::Activate(bool active) {
  active_ = active;
  if (!active)
    Hide();
}

void Tooltip::RelayEvent(const Message& m) {
  if (!hwnd())
    return;
  if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MOUSELEAVE ||
      m.message == WM_MOUSEWHEEL) {
    Hide();
    return;
  }
  if (m.message != WM_MOUSEMOVE || !active_)
    return;
  const Point p = PointFromLParam(m.lparam);
  for (size_t i = 0; i < tools_.size(); ++i) {
    if (tools_[i].window != m.hwnd || !tools_[i].rect.Contains(p))
      continue;
    // More moves over the waiting tool do not restart the timer, so the delay runs from the first
    // one. While a tip is visible, no new wait begins.
    if (pending_ != static_cast<int>(i) && shown_.empty()) {
      pending_ = static_cast<int>(i);
      // Stored in screen coordinates because the popup is placed on the screen, not inside the
      // tool's window.
      pending_at_ = ClientToScreen(m.hwnd, p);
      SetTimer(hwnd(), kShowTimer, kInitialDelayMs);
    }
    return;
  }
  Hide();
}

std::string Tooltip::ShownText() const {
  return shown_;
}

void Tooltip::Show(const Tool& tool, Point screen) {
  if (tool.text.empty())
    return;
  const FontSpec font = Control::DefaultFont();
  const Size text = MeasureText(font, tool.text);
  // Sits 20 pixels below the stored point, clear of the pointer. Text of 50 by 13 gives a window
  // of 58 by 17.
  MoveWindow(hwnd(), Rect::FromXywh(screen.x, screen.y + 20, text.width + 8, text.height + 4));
  // Set before the window is shown, because WM_PAINT draws shown_.
  shown_ = tool.text;
  ShowWindow(hwnd(), SW_SHOWNA);
  InvalidateRect(hwnd());
}

void Tooltip::Hide() {
  // Done even when no tip is visible, or a tip still waiting would appear after the mouse had
  // left.
  KillTimer(hwnd(), kShowTimer);
  pending_ = -1;
  if (shown_.empty())
    return;
  shown_.clear();
  ShowWindow(hwnd(), SW_HIDE);
}

LResult Tooltip::WindowProc(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_TIMER:
      if (w == kShowTimer) {
        // Makes the timer fire once per wait.
        KillTimer(hwnd(), kShowTimer);
        if (pending_ >= 0 && pending_ < static_cast<int>(tools_.size()) && active_) {
          Show(tools_[static_cast<size_t>(pending_)], pending_at_);
        }
        pending_ = -1;
      }
      return 0;
    case WM_PAINT: {
      PaintScope paint(hwnd());
      if (Canvas* c = paint.canvas()) {
        const Rect r = GetClientRect(hwnd());
        c->FillRect(r, system_colors::kInfoBackground);
        c->DrawRect(r, system_colors::kFrame);
        TextFormat f;
        f.horizontal = f.vertical = TextAlign::kCenter;
        DrawText(*c, shown_, Control::DefaultFont(), system_colors::kInfoText, r, f);
      }
      return 0;
    }
    default:
      return DefWindowProc(message, w, l);
  }
}

}  // namespace velmora::platform
