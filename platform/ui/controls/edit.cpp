#include "platform/ui/controls/edit.h"

#include "platform/core/utf.h"
#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"

namespace velmora::platform {
namespace {

std::string Truncated(const std::string& text, size_t limit) {
  if (limit == 0 || CountCodePoints(text) <= limit)
    return text;
  std::string out = text;
  while (CountCodePoints(out) > limit)
    PopCodePoint(out);
  return out;
}

}  // namespace

void EditControl::SetText(const std::string& text) {
  SetWindowText(hwnd(), Truncated(text, limit_));
  Repaint();
  NotifyCommand(EN_CHANGE);
}

std::string EditControl::text() const {
  return GetWindowText(hwnd());
}

void EditControl::SetPasswordChar(char32_t mask) {
  mask_ = mask;
  Repaint();
}

void EditControl::SetLimitText(size_t max_chars) {
  limit_ = max_chars;
  const std::string current = text();
  if (Truncated(current, limit_) != current)
    SetText(current);
}

std::string EditControl::DisplayText() const {
  const std::string t = text();
  if (!mask_)
    return t;
  std::string masked;
  for (size_t i = CountCodePoints(t); i > 0; --i)
    AppendUtf8(masked, mask_);
  return masked;
}

bool EditControl::TypeChar(char32_t ch) {
  std::string t = text();
  if (ch == VK_BACK) {
    if (!PopCodePoint(t))
      return false;
  } else {
    if (ch < 0x20 || ch == 0x7F)
      return false;
    if (digits_only_ && (ch < '0' || ch > '9'))
      return false;
    if (limit_ && CountCodePoints(t) >= limit_)
      return false;
    AppendUtf8(t, ch);
  }
  SetWindowText(hwnd(), t);
  return true;
}

LResult EditControl::OnMessage(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_LBUTTONDOWN:
      SetFocus(hwnd());
      return 0;
    case WM_CHAR:
      if (!read_only_ && TypeChar(static_cast<char32_t>(w))) {
        Repaint();
        NotifyCommand(EN_CHANGE);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Repaint();
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

void EditControl::Paint(Canvas& c) {
  const Rect r = Client();
  c.FillRect(r, IsWindowEnabled(hwnd()) ? system_colors::kWindow : system_colors::kButtonFace);
  c.DrawRect(r, system_colors::kFrame);
  const Rect inner{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
  TextFormat f;
  f.vertical = TextAlign::kCenter;
  const std::string shown = DisplayText();
  // The end of a long text stays in view, where typing happens.
  const int width = MeasureText(font(), shown).width;
  Rect layout = inner;
  if (width > inner.Width())
    layout.left = inner.right - width;
  Canvas clipped = c;
  clipped.IntersectClip(inner);
  DrawText(
      clipped, shown, font(), system_colors::kWindowText,
      {layout.left, layout.top, std::max(layout.right, layout.left + width + 1), layout.bottom}, f);
  if (GetFocus() == hwnd()) {
    const int x = std::min(inner.left + width + 1, inner.right - 1);
    c.FillRect({x, inner.top + 2, x + 1, inner.bottom - 2}, system_colors::kWindowText);
  }
}

}  // namespace velmora::platform
