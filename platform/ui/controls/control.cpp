/*
 * Creates the child windows of controls and splits their messages: painting and printing go to
 * Paint, erasing is answered here, and the rest goes to OnMessage. Notifications are sent to the
 * parent and handled before the call returns.
 */
#include "platform/ui/controls/control.h"

#include "platform/ui/user.h"

namespace velmora::platform {

bool Control::CreateControl(Hwnd parent, int id, const Rect& rect, uint32_t style) {
  CreateParams p;
  p.class_name = "Control";
  p.rect = rect;
  p.parent = parent;
  p.id = id;
  p.style = WS_CHILD | WS_VISIBLE | style;
  p.class_style = CS_DBLCLKS;
  return Create(p);
}

void Control::SetFont(const FontSpec& font) {
  font_ = font;
  Repaint();
}

int Control::id() const {
  return GetDlgCtrlID(hwnd());
}

Rect Control::Client() const {
  return GetClientRect(hwnd());
}

LResult Control::WindowProc(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(hwnd());
      if (Canvas* c = paint.canvas())
        Paint(*c);
      return 0;
    }
    case WM_PRINTCLIENT:
      // wParam carries a pointer to the canvas to print into; zero draws nothing.
      if (w)
        Paint(*reinterpret_cast<Canvas*>(w));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // Paint covers the whole client area
    default:
      return OnMessage(message, w, l);
  }
}

void Control::NotifyCommand(uint16_t code) {
  // The code goes in the high word and the id in the low one: code 1 from control 100 is
  // 0x00010064.
  SendMessage(GetParent(hwnd()), WM_COMMAND,
              (static_cast<WParam>(code) << 16) | static_cast<uint16_t>(id()),
              static_cast<LParam>(hwnd().value));
}

LResult Control::NotifyParent(NotifyHeader& header, int code) {
  header.from = hwnd();
  header.id = static_cast<uintptr_t>(id());
  header.code = code;
  return SendMessage(GetParent(hwnd()), WM_NOTIFY, header.id, reinterpret_cast<LParam>(&header));
}

}  // namespace velmora::platform
