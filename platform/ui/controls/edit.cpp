/*
 * Runs a one-line text field whose text lives twice: in text_, which also has the caret and
 * selection, and in the window text, which other code may set. FollowWindowText copies the window
 * text into text_ before input is handled, and TextChanged writes text_ back, repaints and sends
 * EN_CHANGE. Positions are code point indexes, which CaretOffsets turns into pixels. Painting sets
 * scroll_ and text_left_, and PositionAt later uses text_left_ to turn a click into a position.
 */
#include "platform/ui/controls/edit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/utf.h"
#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"

namespace velmora::platform {
namespace {

std::string Truncated(const std::string& text, size_t limit) {
  // A limit of 0 means no limit.
  if (limit == 0)
    return text;
  return std::string(TruncateCodePoints(text, limit));
}

// The byte offset of code point `index` in UTF-8 text.
size_t ByteOffset(const std::string& text, size_t index) {
  return TruncateCodePoints(text, index).size();
}

constexpr char32_t kSelectAllKey = 'A';

}  // namespace

void EditControl::SetText(const std::string& text) {
  text_.Set(Truncated(text, rules_.limit));
  TextChanged();
}

std::string EditControl::text() const {
  return GetWindowText(hwnd());
}

void EditControl::SetPasswordChar(char32_t mask) {
  mask_ = mask;
  Repaint();
}

void EditControl::SetLimitText(size_t max_chars) {
  rules_.limit = max_chars;
  FollowWindowText();
  const std::string current = text_.Utf8();
  // Cuts the text and sends EN_CHANGE only when it is over the new limit.
  if (Truncated(current, rules_.limit) != current)
    SetText(current);
}

std::string EditControl::DisplayText() const {
  const std::string t = text();
  if (!mask_)
    return t;
  std::string masked;
  // One mask per code point, not per byte, keeps caret positions valid in the masked text.
  for (size_t i = CountCodePoints(t); i > 0; --i)
    AppendUtf8(masked, mask_);
  return masked;
}

void EditControl::SetSel(size_t anchor, size_t caret) {
  FollowWindowText();
  text_.Select(anchor, caret);
  Repaint();
}

void EditControl::SelectAll() {
  SetSel(0, text_.size());
}

void EditControl::FollowWindowText() {
  if (!hwnd())
    return;
  const std::string window_text = GetWindowText(hwnd());
  // Equal texts are left alone so that the caret and selection stay put.
  if (window_text != text_.Utf8())
    text_.Set(window_text);
}

void EditControl::TextChanged() {
  // The window text comes first because text() reads it, and a parent may call text() while
  // handling EN_CHANGE.
  SetWindowText(hwnd(), text_.Utf8());
  Repaint();
  NotifyCommand(EN_CHANGE);
}

bool EditControl::TypeChar(char32_t ch) {
  if (read_only_)
    return false;
  if (ch == VK_BACK)
    return text_.Backspace();
  return text_.Insert(ch, rules_);
}

bool EditControl::OnKeyDown(uint32_t vk) {
  const bool shift = IsKeyDown(VK_SHIFT);
  switch (vk) {
    case VK_LEFT:
      text_.Left(shift);
      break;
    case VK_RIGHT:
      text_.Right(shift);
      break;
    case VK_HOME:
      text_.Home(shift);
      break;
    case VK_END:
      text_.End(shift);
      break;
    case VK_DELETE:
      if (!read_only_ && text_.Delete()) {
        TextChanged();
        return true;
      }
      break;
    case kSelectAllKey:
      // Without Ctrl the key is a plain letter and is left to WM_CHAR.
      if (!IsKeyDown(VK_CONTROL))
        return false;
      text_.SelectAll();
      break;
    default:
      return false;
  }
  Repaint();
  return true;
}

void EditControl::OnFocusGained(bool by_press) {
  if (!by_press)
    text_.SelectAll();
  Repaint();
}

LResult EditControl::OnMessage(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_LBUTTONDOWN:
      FollowWindowText();
      if (GetFocus() != hwnd()) {
        // SetFocus brings WM_SETFOCUS to this control before it returns; the flag tells that
        // handler not to select everything, as the press sets the caret itself.
        focus_by_press_ = true;
        SetFocus(hwnd());
        focus_by_press_ = false;
      }
      text_.Select(PositionAt(PointFromLParam(l).x), PositionAt(PointFromLParam(l).x));
      Repaint();
      return 0;
    case WM_CHAR:
      FollowWindowText();
      if (TypeChar(static_cast<char32_t>(w)))
        TextChanged();
      return 0;
    case WM_KEYDOWN:
      FollowWindowText();
      if (OnKeyDown(static_cast<uint32_t>(w)))
        return 0;
      return DefWindowProc(message, w, l);
    case WM_SETFOCUS:
      FollowWindowText();
      OnFocusGained(focus_by_press_);
      return 0;
    case WM_KILLFOCUS:
      Repaint();
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

// Gives one offset for each caret place, so one more than the code points: "abc" has four and
// empty text has just 0. Whole prefixes are measured, so spacing between letters counts.
std::vector<int> EditControl::CaretOffsets(const std::string& shown) const {
  std::vector<int> offsets;
  const size_t count = CountCodePoints(shown);
  offsets.reserve(count + 1);
  for (size_t i = 0; i <= count; ++i)
    offsets.push_back(i == 0 ? 0
                             : MeasureText(font(), shown.substr(0, ByteOffset(shown, i))).width);
  return offsets;
}

size_t EditControl::PositionAt(int x) const {
  const std::vector<int> offsets = CaretOffsets(DisplayText());
  size_t best = 0;
  for (size_t i = 1; i < offsets.size(); ++i) {
    // Picks the nearest caret place, the earlier one on a tie. With text_left_ 3 and offsets 0, 8
    // and 16, x = 12 is 9, 1 and 7 away, giving 1.
    if (std::abs(text_left_ + offsets[i] - x) < std::abs(text_left_ + offsets[best] - x))
      best = i;
  }
  return best;
}

void EditControl::PaintText(Canvas& c, const Rect& inner, bool centred) {
  const std::string shown = DisplayText();
  const std::vector<int> offsets = CaretOffsets(shown);
  // The window text can have changed since text_ last followed it, so positions are held within
  // the text shown.
  const size_t caret = std::min(text_.caret(), offsets.size() - 1);
  const int width = offsets.back();
  // Scrolled so that the caret stays in view.
  const int room = std::max(1, inner.Width() - 2);
  if (width <= room) {
    scroll_ = 0;
  } else {
    // Moves no further than needed: with room 100, width 200 and scroll_ 0, a caret at 150 gives
    // 50; back at 30 it gives 30. The second clamp leaves no gap after the end of the text.
    scroll_ = std::clamp(scroll_, offsets[caret] - room, offsets[caret]);
    scroll_ = std::clamp(scroll_, 0, width - room);
  }
  text_left_ = inner.left - scroll_;
  if (centred && width <= room)
    text_left_ = inner.left + (inner.Width() - width) / 2;

  Canvas clipped = c;
  clipped.IntersectClip(inner);
  TextFormat f;
  f.vertical = TextAlign::kCenter;
  auto draw = [&](size_t from, size_t to, Color color) {
    if (from >= to)
      return;
    const std::string part =
        shown.substr(ByteOffset(shown, from), ByteOffset(shown, to) - ByteOffset(shown, from));
    const int left = text_left_ + offsets[from];
    DrawText(clipped, part, font(), color,
             {left, inner.top, left + offsets[to] - offsets[from] + 1, inner.bottom}, f);
  };
  const bool focused = GetFocus() == hwnd();
  const size_t start = std::min(text_.selection_start(), offsets.size() - 1);
  const size_t end = std::min(text_.selection_end(), offsets.size() - 1);
  if (focused && start < end) {
    clipped.FillRect(
        {text_left_ + offsets[start], inner.top + 1, text_left_ + offsets[end], inner.bottom - 1},
        system_colors::kHighlight);
    draw(0, start, system_colors::kWindowText);
    draw(start, end, system_colors::kHighlightText);
    draw(end, offsets.size() - 1, system_colors::kWindowText);
  } else {
    draw(0, offsets.size() - 1, system_colors::kWindowText);
  }
  if (focused && start == end) {
    // Keeps the one-pixel caret inside the inner rectangle, even at either end.
    const int x = std::clamp(text_left_ + offsets[caret], inner.left, inner.right - 1);
    c.FillRect({x, inner.top + 2, x + 1, inner.bottom - 2}, system_colors::kWindowText);
  }
}

void EditControl::Paint(Canvas& c) {
  const Rect r = Client();
  c.FillRect(r, IsWindowEnabled(hwnd()) ? system_colors::kWindow : system_colors::kButtonFace);
  c.DrawRect(r, system_colors::kFrame);
  PaintText(c, {r.left + 3, r.top + 1, r.right - 3, r.bottom - 1}, false);
}

}  // namespace velmora::platform
