/*
 * Keeps one radio button checked per group of siblings and turns a mouse press and release into a
 * click. OnMessage captures the mouse on a press; a release inside the client area goes through
 * SetCheck, which clears the other members, and then notifies the parent. Paint draws from
 * checked_, pressed_ and the window's text.
 */
#include "platform/ui/controls/radio_button.h"

#include "platform/gfx/region.h"
#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"

namespace velmora::platform {

void RadioButton::SetText(const std::string& text) {
  SetWindowText(hwnd(), text);
  Repaint();
}

void RadioButton::SetCheck(bool checked) {
  // An unchanged state ends here, with no repaint and no walk over the siblings.
  if (checked == checked_)
    return;
  checked_ = checked;
  Repaint();
  // Unchecking stops here, so the SetCheck(false) calls made below do not walk the siblings again.
  if (!checked)
    return;
  WindowSystem* ws = WindowSystem::Current();
  for (Hwnd sibling : ws->GetChildren(GetParent(hwnd()))) {
    auto* other = dynamic_cast<RadioButton*>(ws->FromHandle(sibling));
    if (other && other != this && other->group_ == group_)
      other->SetCheck(false);
  }
}

LResult RadioButton::OnMessage(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      pressed_ = true;
      SetCapture(hwnd());
      return 0;
    case WM_LBUTTONUP:
      // Without the capture, this release does not complete a press made on this button.
      if (GetCapture() != hwnd())
        return 0;
      ReleaseCapture();
      pressed_ = false;
      if (Client().Contains(PointFromLParam(l))) {
        // The state changes first, so a parent handling BN_CLICKED reads the new selection.
        SetCheck(true);
        NotifyCommand(BN_CLICKED);
      }
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

void RadioButton::Paint(Canvas& c) {
  const Rect r = Client();
  c.FillRect(r, system_colors::kButtonFace);
  // With a height of 20, d is 13 and the mark starts at y = 3; the dot, inset by 4, is 5 pixels
  // across.
  const int d = std::min(13, r.Height());
  const Rect mark = Rect::FromXywh(0, (r.Height() - d) / 2, d, d);
  c.FillRegion(Region::RoundRect(mark, d, d), system_colors::kFrame);
  const Rect inside{mark.left + 1, mark.top + 1, mark.right - 1, mark.bottom - 1};
  c.FillRegion(Region::RoundRect(inside, d - 2, d - 2),
               pressed_ ? system_colors::kButtonFace : system_colors::kWindow);
  if (checked_) {
    const Rect dot{mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4};
    c.FillRegion(Region::RoundRect(dot, dot.Width(), dot.Height()), system_colors::kWindowText);
  }
  TextFormat f;
  f.vertical = TextAlign::kCenter;
  const Color text =
      IsWindowEnabled(hwnd()) ? system_colors::kButtonText : system_colors::kGrayText;
  DrawText(c, GetWindowText(hwnd()), font(), text, {d + 4, 0, r.right, r.bottom}, f);
}

}  // namespace velmora::platform
