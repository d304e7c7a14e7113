#include "skin/CQZIPController.h"

#include "platform/ui/messages.h"
#include "platform/ui/user.h"

namespace vp = velmora::platform;

bool CQZIPController::PreTranslateMessage(vp::Message& message) {
  if (message.message == vp::WM_LBUTTONDOWN &&
      (message.hwnd == hwnd() || IsFieldWindow(message.hwnd))) {
    message.wparam = kCtrlId;
    message.lparam = kCtrlId;
  }
  return false;
}

void CQZIPController::NotifyDialog() {
  vp::SendMessage(vp::GetParent(hwnd()), vp::WM_COMMAND, kCtrlId, kCtrlId);
}

void CQZIPController::OnFieldPressed(IpAddressField& field, uint32_t flags, vp::Point point) {
  NotifyDialog();
  IpAddressControl::OnFieldPressed(field, flags, point);
}

vp::LResult CQZIPController::WindowProc(uint32_t message, vp::WParam w, vp::LParam l) {
  switch (message) {
    case vp::WM_LBUTTONDOWN:
      NotifyDialog();
      return IpAddressControl::WindowProc(message, w, l);
    case vp::WM_MOUSEMOVE:
      return 0;
    case vp::WM_MOVE: {
      const vp::LResult result = IpAddressControl::WindowProc(message, w, l);
      const vp::Rect client = vp::GetClientRect(hwnd());
      const int x = vp::LowWordSigned(l);
      const int y = vp::HighWordSigned(l);
      m_rect = {x, y, x + client.Width(), y + client.Height()};
      return result;
    }
    default:
      return IpAddressControl::WindowProc(message, w, l);
  }
}
