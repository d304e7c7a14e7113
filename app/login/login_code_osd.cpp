/*
 * Shows a login code in a topmost popup strip at the screen's top left corner. Show replaces any
 * earlier window; creating the new one starts a timer whose ticks invalidate it, and each paint
 * draws the label and the stored code afresh. A click only hides the window, while Hide destroys
 * it.
 */
#include "app/login/login_code_osd.h"

#include "platform/gfx/text.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"

namespace velmora::app {

namespace {

namespace vp = platform;

// Font heights of 36 points scaled for a 96 dots-per-inch screen by 130 and by 80.
constexpr int kScreenDpi = 96;
// Half the divisor is added to round to the nearest whole number: 3456 / 130 gives 27 and 3456 /
// 80 gives 43.
int ScaledHeight(int divisor) {
  return (36 * kScreenDpi + divisor / 2) / divisor;
}
const vp::FontSpec kLabelFont{"Arial", ScaledHeight(130), true};
const vp::FontSpec kCodeFont{"Arial", ScaledHeight(80), true};
constexpr const char* kLabel = " LOGIN CODE: ";
constexpr int kLabelTop = 15;
constexpr vp::Color kBlack = 0xFF000000;
constexpr vp::Color kWhite = 0xFFFFFFFF;

}  // namespace

bool LoginCodeOsd::Show(const std::string& code) {
  Hide();
  // Stored before the window is created, so the first paint already finds it.
  code_ = code;
  const int screen_width = vp::GetDesktopRect().Width();
  vp::CreateParams params;
  params.class_name = kClassName;
  params.title = kTitle;
  params.role = vp::WindowRole::kOverlay;
  // Only an exact match with the narrow screen width selects the narrow strip; a still smaller
  // screen gets the wide one.
  params.rect = vp::Rect::FromXywh(
      0, 0, screen_width == kNarrowScreenWidth ? kNarrowWidth : kWideWidth, kHeight);
  params.style = vp::WS_POPUP | vp::WS_VISIBLE;
  params.ex_style = vp::WS_EX_TOOLWINDOW | vp::WS_EX_TOPMOST;
  params.background = kBlack;
  if (!Create(params)) {
    vp::PumpWaitingMessages(vp::PumpFilter::kAll);
    return false;
  }
  vp::ShowWindow(hwnd(), vp::SW_SHOWNORMAL);
  return true;
}

void LoginCodeOsd::Hide() {
  if (hwnd())
    Destroy();
}

vp::LResult LoginCodeOsd::WindowProc(uint32_t message, vp::WParam w, vp::LParam l) {
  switch (message) {
    case vp::WM_CREATE:
      vp::SetTimer(hwnd(), kRepaintTimer, kRepaintMs);
      break;
    case vp::WM_PAINT:
      OnPaint();
      return 0;
    case vp::WM_TIMER:
      // No background erase is requested, since OnPaint fills the whole client area itself.
      if (w == kRepaintTimer)
        vp::InvalidateRect(hwnd(), nullptr, false);
      break;
    case vp::WM_LBUTTONDOWN:
      // The window and its timer live on while hidden, until the next Hide or Show destroys them.
      vp::ShowWindow(hwnd(), vp::SW_HIDE);
      break;
    default:
      break;
  }
  return DefWindowProc(message, w, l);
}

void LoginCodeOsd::OnPaint() {
  vp::PaintScope paint(hwnd());
  vp::Canvas* canvas = paint.canvas();
  if (!canvas)
    return;
  const vp::Rect client = vp::GetClientRect(hwnd());
  canvas->FillRect(client, kBlack);
  // The measured width is also the left edge of the code, so the two texts do not overlap.
  const int label_width = vp::MeasureText(kLabelFont, kLabel).width;
  vp::DrawText(*canvas, kLabel, kLabelFont, kWhite,
               vp::Rect{0, kLabelTop, label_width, client.bottom});
  vp::DrawText(*canvas, code_, kCodeFont, kWhite,
               vp::Rect{label_width, 0, client.right, client.bottom});
}

}  // namespace velmora::app
