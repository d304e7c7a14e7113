/*
 * Turns the items of a menu into stacked rows and maps mouse, hover and keyboard input onto them.
 * Presses, hovers over submenu items, Return, Right and mnemonics share one path: a button-down
 * message reaches OnLButtonDown, which posts kMenuActivateItem back to the bar, and OnActivateItem
 * then opens the submenu or posts the command to the owner and closes the chain. A row's index in
 * buttons_ is its item's position in the menu, and -1 stands for no row. CreateBar must run first,
 * since hit testing, navigation and drawing rely on the rectangles it computes.
 */
#include "skin/menu/menu_toolbar.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"
#include "skin/menu/gradient_menu.h"

using namespace velmora::platform;
namespace colors = velmora::platform::system_colors;

namespace {

// The character after the '&' of a text, upper-cased; 0 when there is none.
char32_t Mnemonic(const std::string& text) {
  // Comparing i + 1 with the size keeps a trailing '&' from reading past the end and avoids an
  // unsigned wrap on empty text.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&')
      continue;
    // A doubled '&' is a literal one, so both characters are skipped: "Save && E&xit" yields 'X'.
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char32_t>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// Used for both measuring and drawing, so the width reserved in CreateBar matches the label that
// is painted.
std::string WithoutAmpersands(std::string text) {
  std::erase(text, '&');
  return text;
}

constexpr std::array<uint8_t, 8> kDither{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

}  // namespace

// Works in two passes because the common row width is known only after the widest item has been
// measured. With 22-pixel rows and a 60-pixel text the width is 22 + 2 + 60 + 8 + 15 = 107.
bool MenuToolBar::CreateBar(Hwnd parent, const MenuHandle& items) {
  items_ = items;
  buttons_.clear();
  const FontSpec font = MenuFont();
  const int row_height = RowHeight();
  int widest = 0;
  for (int i = 0; i < items->GetItemCount(); ++i) {
    const MenuItem& item = *items->ItemAt(i);
    Button b;
    b.item = item;
    // Separators count as disabled, which is what makes hovering, presses and arrow keys pass over
    // them.
    b.enabled = !item.separator && !(item.state & (MF_GRAYED | MF_DISABLED));
    buttons_.push_back(b);
    if (!item.separator) {
      // Check square (as wide as the row is high), 2 pixels, the text, a margin.
      widest = std::max(widest,
                        row_height + 2 + MeasureText(font, WithoutAmpersands(item.text)).width + 8);
    }
  }
  // One item per row, whatever its state.
  const int width = widest + kCheckWidth;
  int y = 0;
  // Rows touch without gaps: an item, a separator and an item at row height 22 cover 0-22, 22-30
  // and 30-52.
  for (Button& b : buttons_) {
    const int h = b.item.separator ? kSeparatorHeight : row_height;
    b.rect = Rect::FromXywh(0, y, width, h);
    y += h;
  }
  CreateParams p;
  p.class_name = "ToolbarWindow32";
  p.rect = Rect::FromXywh(0, 0, width, y);
  p.parent = parent;
  p.id = 0xE800;
  p.style = WS_CHILD;
  return Create(p);
}

int MenuToolBar::RowHeight() {
  // A line height of 16 gives 22; one of 10 would give 16 and is raised to 18.
  return std::max(GetFontMetrics(MenuFont()).line_height + 6, 18);
}

Size MenuToolBar::BarSize() const {
  if (buttons_.empty())
    return {};
  // Rows start at 0 and share one width, so the last row's right and bottom edges are the size of
  // the whole bar.
  return {buttons_.back().rect.right, buttons_.back().rect.bottom};
}

const MenuToolBar::Button* MenuToolBar::ButtonAt(int index) const {
  // Accepts the -1 of HitTest, so callers can chain the two and test only for null.
  return index >= 0 && index < ButtonCount() ? &buttons_[static_cast<size_t>(index)] : nullptr;
}

int MenuToolBar::HitTest(Point p) const {
  for (int i = 0; i < ButtonCount(); ++i) {
    if (buttons_[static_cast<size_t>(i)].rect.Contains(p))
      return i;
  }
  return -1;
}

// Makes a row hot, repaints, and tells the owner through WM_MENUSELECT when the reported id
// changes. A negative index clears the highlight without a message; an index past the end changes
// nothing.
void MenuToolBar::SetHotItem(int index) {
  if (index == hot_ || !ButtonAt(index)) {
    if (index < 0 && hot_ >= 0) {
      hot_ = -1;
      InvalidateRect(hwnd());
    }
    return;
  }
  hot_ = index;
  InvalidateRect(hwnd());
  const Button& b = buttons_[static_cast<size_t>(index)];
  const bool popup = b.item.submenu != nullptr;
  // WM_MENUSELECT identifies a submenu by its position and a command by its id; the high word
  // carries the state flags.
  const int id = popup ? index : static_cast<int>(b.item.id);
  if (id == last_hot_id_)
    return;
  last_hot_id_ = id;
  const uint32_t state = b.item.state | (popup ? MF_POPUP : 0);
  SendMessage(menu_.owner(), WM_MENUSELECT,
              (static_cast<WParam>(state & 0xFFFF) << 16) | static_cast<uint16_t>(id),
              reinterpret_cast<LParam>(items_.get()));
}

LResult MenuToolBar::WindowProc(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(hwnd());
      if (Canvas* c = paint.canvas())
        OnCustomDraw(*c);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      OnHotItem(PointFromLParam(l));
      return 0;
    case WM_MOUSEHOVER: {
      // Hovering replays a press at the point where the row was entered, so it opens a submenu
      // just as a click does. OnLButtonDown drops it if that row is already the open one.
      const Button* b = ButtonAt(hover_item_);
      if (b && b->enabled && b->item.submenu) {
        const LParam at = LParamFromPoint(hover_point_);
        SendMessage(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessage(hwnd(), WM_LBUTTONUP, 0, at);
      } else {
        menu_.CloseOpenSubmenus();
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnLButtonDown(w, l);
      return 0;
    case kMenuActivateItem:
      OnActivateItem(w, l);
      return 0;
    case kMenuForgetOpenItem:
      open_item_ = -1;
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(w);
      return 0;
    case WM_CHAR:
      OnChar(static_cast<char32_t>(w));
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

void MenuToolBar::OnHotItem(Point p) {
  const int index = HitTest(p);
  const Button* b = ButtonAt(index);
  // A repeated move at the stored point is ignored, so a resting mouse does not take the highlight
  // back after an arrow key has moved it.
  if (!b || !b->enabled || p == hover_point_)
    return;
  SetHotItem(index);
  // Hover tracking is requested once per row entered, not for each move inside it.
  if (index == hover_item_)
    return;
  hover_item_ = index;
  hover_point_ = p;
  TrackMouseEvent(hwnd(), TME_HOVER, HOVER_DEFAULT);
}

void MenuToolBar::OnLButtonDown(WParam w, LParam l) {
  const int index = HitTest(PointFromLParam(l));
  const Button* b = ButtonAt(index);
  if (!b || !b->enabled || index == open_item_)
    return;
  menu_.CloseOpenSubmenus();
  // Posted rather than sent, so this handler returns before the activation can start a submenu's
  // modal loop.
  PostMessage(hwnd(), kMenuActivateItem, w, l);
  // Further presses on this row are ignored until open_item_ is reset, so a double click on a
  // command does not activate it twice.
  open_item_ = index;
}

void MenuToolBar::OnActivateItem(WParam w, LParam l) {
  const Button* b = ButtonAt(HitTest(PointFromLParam(l)));
  if (!b || !b->enabled)
    return;
  if (b->item.submenu) {
    SendMessage(menu_.hwnd(), kMenuOpenSubmenu, static_cast<WParam>(l),
                static_cast<LParam>(w & kMenuKeyboardFlag));
    return;
  }
  // Posted before closing, so the owner handles the command from its queue and not inside this
  // call.
  PostMessage(menu_.owner(), WM_COMMAND, b->item.id, 0);
  menu_.CloseAll();
}

void MenuToolBar::SimulateClick(int index, WParam keys) {
  const Button* b = ButtonAt(index);
  if (!b)
    return;
  // One pixel inside the row's corner, so HitTest finds the same row again.
  const LParam at = MakeLParam(b->rect.left + 1, b->rect.top + 1);
  SendMessage(hwnd(), WM_LBUTTONDOWN, keys, at);
  SendMessage(hwnd(), WM_LBUTTONUP, keys & ~WParam{MK_LBUTTON}, at);
}

void MenuToolBar::MoveHot(int step) {
  const int n = ButtonCount();
  int index = hot_;
  for (int tries = 0; tries < n; ++tries) {
    // Adding n keeps the remainder from going negative: with 4 rows, Up from row 0 gives (0 - 1 +
    // 4) % 4 = 3. With no hot row, Down starts at the first and Up at the last. The loop stops
    // after n tries when every row is disabled.
    index = index < 0 ? (step > 0 ? 0 : n - 1) : (index + step + n) % n;
    if (buttons_[static_cast<size_t>(index)].enabled) {
      SetHotItem(index);
      return;
    }
  }
}

void MenuToolBar::OnKeyDown(WParam key) {
  switch (key) {
    case VK_RETURN:
    case VK_RIGHT: {
      const Button* b = ButtonAt(hot_);
      if (!b || (key == VK_RIGHT && !b->item.submenu))
        return;
      // Without this reset OnLButtonDown would ignore the key for a row it still holds as open.
      open_item_ = -1;
      SimulateClick(hot_, kMenuKeyboardFlag | MK_LBUTTON);
      return;
    }
    case VK_ESCAPE:
      menu_.CloseAll();
      return;
    case VK_LEFT:
      if (CGradientMenu* parent = menu_.ParentMenu()) {
        parent->CloseOpenSubmenus();
        // The parent must forget the row, or a press on it could not open the same submenu again.
        SendMessage(parent->hwnd(), kMenuForgetOpenItem, 0, 0);
      }
      return;
    case VK_UP:
      MoveHot(-1);
      return;
    case VK_DOWN:
      MoveHot(1);
      return;
    default:
      return;
  }
}

void MenuToolBar::OnChar(char32_t ch) {
  // Return and Escape also arrive as characters 13 and 27; OnKeyDown handles those keys.
  if (ch < 0x20)
    return;
  const char32_t wanted =
      ch < 0x80 ? static_cast<char32_t>(std::toupper(static_cast<int>(ch))) : ch;
  std::vector<int> matches;
  for (int i = 0; i < ButtonCount(); ++i) {
    if (Mnemonic(buttons_[static_cast<size_t>(i)].item.text) == wanted)
      matches.push_back(i);
  }
  if (matches.empty()) {
    const LResult answer =
        SendMessage(menu_.owner(), WM_MENUCHAR,
                    (static_cast<WParam>(MF_POPUP) << 16) | static_cast<uint16_t>(ch),
                    reinterpret_cast<LParam>(items_.get()));
    // The high word of the owner's answer picks the action and the low word the command:
    // 0x00020065 sends command 101.
    const uint16_t action = HighWord(static_cast<uintptr_t>(answer));
    if (action == 1)
      menu_.CloseAll();
    if (action == 2)
      SendMessage(menu_.owner(), WM_COMMAND, LowWord(static_cast<uintptr_t>(answer)), 0);
    return;
  }
  if (matches.size() == 1) {
    SetHotItem(matches[0]);
    SimulateClick(matches[0], kMenuKeyboardFlag | MK_LBUTTON);
    return;
  }
  // Several rows share the letter, so it only moves the highlight, wrapping round: with matches 1,
  // 4 and 6, row 4 leads to 6 and row 6 to 1.
  auto next = std::find_if(matches.begin(), matches.end(), [&](int i) { return i > hot_; });
  SetHotItem(next != matches.end() ? *next : matches.front());
}

void MenuToolBar::OnCustomDraw(Canvas& c) {
  c.FillRect(GetClientRect(hwnd()), colors::kMenu);
  for (int i = 0; i < ButtonCount(); ++i)
    DrawItem(c, i);
}

void MenuToolBar::DrawItem(Canvas& c, int index) {
  const Button& b = buttons_[static_cast<size_t>(index)];
  const Rect r = b.rect;
  if (b.item.separator) {
    const int y = r.top + r.Height() / 2;
    c.FillRect({r.left + 2, y - 1, r.right - 2, y}, colors::kButtonShadow);
    c.FillRect({r.left + 2, y, r.right - 2, y + 1}, colors::kButtonHighlight);
    return;
  }
  const bool hot = index == hot_;
  const bool grey = !b.enabled;
  Color text = colors::kMenuText;
  if (hot) {
    c.FillRect(r, colors::kHighlight);
    text = colors::kHighlightText;
  }
  // Tested after the hot colour, so a disabled row keeps grey text even when highlighted.
  if (grey)
    text = colors::kGrayText;

  // Check-mark square, as wide as the row is high.
  const Rect square{r.left, r.top, r.left + r.Height(), r.bottom};
  if (b.item.state & MF_CHECKED) {
    c.FillPattern({square.left + 1, square.top + 1, square.right - 1, square.bottom - 1}, kDither,
                  colors::kButtonHighlight, hot && !grey ? colors::kHighlight : colors::kMenu);
    c.DrawSunkenEdge(square, colors::kButtonShadow, colors::kButtonHighlight);
    const int cx = (square.left + square.right) / 2, cy = (square.top + square.bottom) / 2;
    const Color mark = grey ? colors::kGrayText : colors::kButtonText;
    // The same stroke drawn twice, one pixel lower the second time, makes the mark two pixels
    // thick.
    for (int t = 0; t < 2; ++t) {
      c.DrawLine({cx - 4, cy - 1 + t}, {cx - 2, cy + 1 + t}, mark);
      c.DrawLine({cx - 2, cy + 1 + t}, {cx + 3, cy - 4 + t}, mark);
    }
  }

  TextFormat f;
  f.vertical = TextAlign::kCenter;
  // Leaves out the check square and the arrow column: in a 107-pixel row of height 22 the text
  // runs from 24 to 92, its 60 pixels plus the 8-pixel margin.
  const Rect text_rect{square.right + 2, r.top, r.right - MenuToolBar::kCheckWidth, r.bottom};
  const std::string label = WithoutAmpersands(b.item.text);
  const FontSpec font = MenuFont();
  // The light copy goes first, one pixel down and right, so the grey text on top looks engraved.
  if (grey && !hot) {
    DrawText(c, label, font, colors::kButtonHighlight, text_rect.Offset(1, 1), f);
  }
  DrawText(c, label, font, text, text_rect, f);

  if (b.item.submenu) {
    const int cx = r.right - kCheckWidth / 2, cy = (r.top + r.bottom) / 2;
    const Point arrow[] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
    c.FillPolygon(arrow, text);
  }
}
