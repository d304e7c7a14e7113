/*
 * A relayed mouse move over the tool starts the show timer, and when that fires with the cursor
 * still on the tool, Show sizes, places and reveals the popup. Two more timers then run: one
 * limits how long the tip stays, the other polls the cursor to notice it leaving. Hide stops all
 * three, so it ends a pending wait as well as a visible tip.
 */
#include "skin/SkinTooltip.h"

#include <algorithm>

#include "platform/gfx/text.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"

namespace vp = velmora::platform;

namespace {
const vp::FontSpec kTipFont{"Microsoft Sans Serif", 12};
constexpr vp::Color kTipBackground = vp::Argb(0xFF, 0xFF, 0xFF, 0xE1);
constexpr vp::Color kTipBorder = vp::Argb(0xFF, 0x76, 0x76, 0x76);
constexpr vp::Color kTipText = vp::Argb(0xFF, 0x1E, 0x1E, 0x1E);
constexpr int kPadding = 4;
constexpr int kBelowCursor = 20;
}  // namespace

SkinTooltip::~SkinTooltip() {
  Destroy();
}

bool SkinTooltip::CreateFor(vp::Hwnd tool_window) {
  tool_window_ = tool_window;
  vp::CreateParams params;
  params.class_name = "tooltips_class32";
  // A placeholder size; Show computes the real rectangle from the text and cursor.
  params.rect = {0, 0, 1, 1};
  params.owner = vp::WindowSystem::Current() ? vp::WindowSystem::Current()->GetTopLevel(tool_window)
                                             : vp::Hwnd{};
  params.style = vp::WS_POPUP;
  params.ex_style =
      vp::WS_EX_TOPMOST | vp::WS_EX_TOOLWINDOW | vp::WS_EX_NOACTIVATE | vp::WS_EX_UNMANAGED_POPUP;
  return Create(params);
}

void SkinTooltip::Activate(bool active) {
  active_ = active;
  if (!active)
    Hide();
}

void SkinTooltip::AddTool(const vp::Rect& client_rect) {
  tool_rect_ = client_rect;
  has_tool_ = true;
}

void SkinTooltip::UpdateTipText(const std::string& text) {
  text_ = text;
  // The popup's size depends on its text, so a visible tip is measured and placed again, which
  // also sets its timers anew.
  if (IsShowing())
    Show();
}

bool SkinTooltip::IsShowing() const {
  return hwnd() && vp::IsWindowVisible(hwnd());
}

void SkinTooltip::RelayEvent(const vp::Message& message) {
  if (!hwnd() || message.hwnd != tool_window_)
    return;
  if (message.message == vp::WM_MOUSEMOVE) {
    // Every move over the tool sets the same timer id again, so the delay counts from the last
    // move.
    if (active_ && has_tool_ && !IsShowing() &&
        tool_rect_.Contains(vp::PointFromLParam(message.lparam)))
      vp::SetTimer(hwnd(), kShowTimer, kInitialDelayMs);
    return;
  }
  // The range spans the down, up and double-click messages of the left, right and middle buttons.
  if (message.message >= vp::WM_LBUTTONDOWN && message.message <= vp::WM_MBUTTONDBLCLK)
    Hide();
}

// Asks for the current cursor position instead of using relayed messages, because no move is
// relayed once the mouse is outside the tool window.
bool SkinTooltip::CursorOnTool() const {
  const vp::Point cursor = vp::ScreenToClient(tool_window_, vp::GetCursorPos());
  return vp::IsWindowVisible(tool_window_) && tool_rect_.Contains(cursor);
}

void SkinTooltip::Show() {
  if (text_.empty())
    return;
  const vp::Size size = vp::MeasureText(kTipFont, text_);
  const vp::Point cursor = vp::GetCursorPos();
  const vp::Rect desktop = vp::GetDesktopRect();
  const int width = size.width + 2 * kPadding;
  const int height = size.height + 2 * kPadding;
  // Keeps the tip on the desktop: with a right edge of 1920, a width of 100 and the cursor at
  // 1900, x becomes 1820. The inner std::max keeps the upper bound from falling below the lower
  // one, which std::clamp does not allow, when the tip is wider than the desktop.
  const int x = std::clamp(cursor.x, desktop.left, std::max(desktop.left, desktop.right - width));
  const int y = std::clamp(cursor.y + kBelowCursor, desktop.top,
                           std::max(desktop.top, desktop.bottom - height));
  vp::MoveWindow(hwnd(), vp::Rect::FromXywh(x, y, width, height), true);
  vp::ShowWindow(hwnd(), vp::SW_SHOWNA);
  vp::SetTimer(hwnd(), kPopTimer, kAutoPopMs);
  vp::SetTimer(hwnd(), kTrackTimer, kTrackMs);
}

void SkinTooltip::Hide() {
  if (!hwnd())
    return;
  vp::KillTimer(hwnd(), kShowTimer);
  vp::KillTimer(hwnd(), kPopTimer);
  vp::KillTimer(hwnd(), kTrackTimer);
  if (IsShowing())
    vp::ShowWindow(hwnd(), vp::SW_HIDE);
}

void SkinTooltip::Paint() {
  vp::PaintScope paint(hwnd());
  vp::Canvas* canvas = paint.canvas();
  if (canvas == nullptr)
    return;
  const vp::Rect client = vp::GetClientRect(hwnd());
  canvas->FillRect(client, kTipBackground);
  canvas->DrawRect(client, kTipBorder);
  vp::TextFormat format;
  format.horizontal = vp::TextAlign::kCenter;
  format.vertical = vp::TextAlign::kCenter;
  vp::DrawText(*canvas, text_, kTipFont, kTipText, client, format);
}

vp::LResult SkinTooltip::WindowProc(uint32_t message, vp::WParam w, vp::LParam l) {
  switch (message) {
    case vp::WM_PAINT:
      Paint();
      return 0;
    case vp::WM_TIMER:
      if (w == kShowTimer) {
        // The timer would otherwise repeat. The state is checked again because the tip may have
        // been deactivated, or the mouse moved away, during the wait.
        vp::KillTimer(hwnd(), kShowTimer);
        if (active_ && CursorOnTool())
          Show();
      } else if (w == kPopTimer || (w == kTrackTimer && !CursorOnTool())) {
        Hide();
      }
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}
