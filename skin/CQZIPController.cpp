/*
 * Reports presses on the address control to its parent dialog and keeps the control's rectangle
 * current. Presses on a field are caught before dispatch, those on the control itself on arrival.
 */
#include "skin/CQZIPController.h"

#include "platform/ui/messages.h"
#include "platform/ui/user.h"

namespace vp = velmora::platform;

namespace {
constexpr int kFields = 4;
}  // namespace

bool CQZIPController::IsField(vp::Hwnd hwnd) const {
  for (int i = 0; i < kFields; ++i) {
    if (field(i) == hwnd)
      return true;
  }
  return false;
}

void CQZIPController::NotifyDialog() {
  // SendMessage returns only after the dialog has handled the notification, so the dialog reacts
  // before the press takes effect.
  vp::SendMessage(vp::GetParent(hwnd()), vp::WM_COMMAND, kCtrlId, kCtrlId);
}

bool CQZIPController::PreTranslateMessage(vp::Message& message) {
  if (message.message != vp::WM_LBUTTONDOWN)
    return false;
  const bool on_field = IsField(message.hwnd);
  if (message.hwnd != hwnd() && !on_field)
    return false;
  message.wparam = kCtrlId;
  message.lparam = kCtrlId;
  if (on_field)
    NotifyDialog();
  return false;
}

vp::LResult CQZIPController::OnMessage(uint32_t message, vp::WParam w, vp::LParam l) {
  switch (message) {
    case vp::WM_LBUTTONDOWN:
      NotifyDialog();
      return IpAddressControl::OnMessage(message, w, l);
    case vp::WM_MOUSEMOVE:
      return 0;
    case vp::WM_MOVE: {
      // The base handles the move first. For a move to (10, 20) with a client area of 120 by 22,
      // m_rect becomes {10, 20, 130, 42}.
      const vp::LResult result = IpAddressControl::OnMessage(message, w, l);
      const vp::Rect client = vp::GetClientRect(hwnd());
      const int x = vp::LowWordSigned(l);
      const int y = vp::HighWordSigned(l);
      m_rect = {x, y, x + client.Width(), y + client.Height()};
      return result;
    }
    default:
      return IpAddressControl::OnMessage(message, w, l);
  }
}
