/*
 * Keeps a list of entries, one selected index and an edit text, and shows them as a box with a
 * popup list. Changes of the selection end in FollowSelection, which copies the entry into the
 * edit text and the window text and repaints; only ChooseFromList, used by the mouse and the arrow
 * keys, also tells the parent. The popup exists only while the list is open: ShowDropDown creates
 * it and gives it the mouse capture, and destroys it on closing. It reads the entries straight
 * from the box, so it must go before the box does.
 */
#include "platform/ui/controls/combo_box.h"

#include "platform/core/utf.h"
#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"

namespace velmora::platform {
namespace {
constexpr int kItemHeight = 18;
constexpr int kMaxVisibleItems = 8;
constexpr int kArrowWidth = 17;
}  // namespace

// The open list: a popup below the box that holds the mouse until an entry is chosen or the
// user clicks elsewhere.
class ComboBox::DropList : public Window {
 public:
  explicit DropList(ComboBox& box) : box_(box) {}
  ~DropList() override { Destroy(); }

  LResult WindowProc(uint32_t message, WParam w, LParam l) override {
    switch (message) {
      case WM_MOUSEMOVE: {
        const int hot = ItemAt(PointFromLParam(l));
        // Repaints only when the pointer enters another row, not on every move.
        if (hot != hot_) {
          hot_ = hot;
          InvalidateRect(hwnd());
        }
        return 0;
      }
      case WM_LBUTTONDOWN:
        // A press outside the list closes it (this window holds the mouse while open).
        if (!GetClientRect(hwnd()).Contains(PointFromLParam(l)))
          box_.ShowDropDown(false);
        return 0;
      case WM_LBUTTONUP: {
        // The release of the click that opened the list lands outside it and is ignored.
        const int index = ItemAt(PointFromLParam(l));
        if (!GetClientRect(hwnd()).Contains(PointFromLParam(l)) || index < 0)
          return 0;
        // Closing destroys this window: nothing of it may be used afterwards.
        ComboBox& box = box_;
        box.ShowDropDown(false);
        // Runs after the closing, so a parent handling CBN_SELCHANGE finds the list already gone.
        box.ChooseFromList(index);
        return 0;
      }
      case WM_CAPTURECHANGED:
        return 0;
      case WM_PAINT: {
        PaintScope paint(hwnd());
        if (Canvas* c = paint.canvas())
          Paint(*c);
        return 0;
      }
      default:
        return DefWindowProc(message, w, l);
    }
  }

 private:
  // The one-pixel frame is taken off first: y 1 to 18 is row 0 and y 19 is row 1. x is not looked
  // at, so a caller that cares about it tests the client rectangle itself.
  int ItemAt(Point p) const {
    if (p.y < 1)
      return -1;
    const int index = (p.y - 1) / kItemHeight;
    return index < box_.GetCount() ? index : -1;
  }
  void Paint(Canvas& c) {
    const Rect r = GetClientRect(hwnd());
    c.FillRect(r, system_colors::kWindow);
    c.DrawRect(r, system_colors::kFrame);
    TextFormat f;
    f.vertical = TextAlign::kCenter;
    f.ellipsis = true;
    for (int i = 0; i < box_.GetCount(); ++i) {
      const Rect row{1, 1 + i * kItemHeight, r.right - 1, 1 + (i + 1) * kItemHeight};
      const bool hot = i == hot_;
      if (hot)
        c.FillRect(row, system_colors::kHighlight);
      DrawText(c, box_.items_[static_cast<size_t>(i)], box_.font(),
               hot ? system_colors::kHighlightText : system_colors::kWindowText,
               {row.left + 3, row.top, row.right - 3, row.bottom}, f);
    }
  }

  ComboBox& box_;
  int hot_ = -1;
};

ComboBox::ComboBox() = default;

ComboBox::~ComboBox() {
  // The list holds a reference to this box and goes while the box's window still exists.
  drop_.reset();
  Destroy();
}

int ComboBox::AddString(const std::string& text) {
  items_.push_back(text);
  return static_cast<int>(items_.size()) - 1;
}

void ComboBox::ResetContent() {
  items_.clear();
  selected_ = -1;
  FollowSelection();
  Repaint();
}

int ComboBox::SetCurSel(int index) {
  selected_ = index >= 0 && index < GetCount() ? index : -1;
  FollowSelection();
  Repaint();
  return selected_;
}

void ComboBox::SetEditable(bool editable) {
  editable_ = editable;
  FollowSelection();
  Repaint();
}

std::string ComboBox::GetText() const {
  return editable_ ? edit_text_ : GetLBText(selected_);
}

void ComboBox::SetEditText(const std::string& text) {
  edit_text_ = text;
  // Before the window exists only the edit text is kept. GetText is used rather than the argument
  // because a box that is not editable shows its selected entry.
  if (hwnd())
    SetWindowText(hwnd(), GetText());
  Repaint();
}

void ComboBox::FollowSelection() {
  SetEditText(GetLBText(selected_));
}

void ComboBox::TypeChar(char32_t ch) {
  if (!editable_)
    return;
  // Works on a copy, so during CBN_EDITUPDATE GetText still gives the old text and at
  // CBN_EDITCHANGE the new one. Other control characters and a Backspace that removes nothing send
  // neither.
  std::string text = edit_text_;
  if (ch == VK_BACK) {
    if (!PopCodePoint(text))
      return;
  } else if (ch >= 0x20 && ch != 0x7F) {
    AppendUtf8(text, ch);
  } else {
    return;
  }
  NotifyCommand(CBN_EDITUPDATE);
  SetEditText(text);
  NotifyCommand(CBN_EDITCHANGE);
}

std::string ComboBox::GetLBText(int index) const {
  return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)] : std::string();
}

int ComboBox::SelectString(const std::string& text) {
  for (int i = 0; i < GetCount(); ++i) {
    if (items_[static_cast<size_t>(i)] == text)
      return SetCurSel(i);
  }
  return -1;
}

bool ComboBox::IsDroppedDown() const {
  return drop_ && drop_->hwnd();
}

void ComboBox::ShowDropDown(bool show) {
  if (!show) {
    if (drop_) {
      // The capture is released only if the list still has it; another window may have taken it
      // since.
      if (GetCapture() == drop_->hwnd())
        ReleaseCapture();
      drop_.reset();
    }
    return;
  }
  if (IsDroppedDown() || items_.empty())
    return;
  const Rect box = WindowSystem::Current()->GetScreenRect(hwnd());
  const int rows = std::min(GetCount(), kMaxVisibleItems);
  drop_ = std::make_unique<DropList>(*this);
  CreateParams p;
  p.class_name = "ComboLBox";
  // Two pixels are added for the frame: three entries make 3 * 18 + 2 = 56, and the height stops
  // at 8 rows, 146.
  p.rect = Rect::FromXywh(box.left, box.bottom, box.Width(), rows * kItemHeight + 2);
  p.owner = WindowSystem::Current()->GetTopLevel(hwnd());
  p.style = WS_POPUP | WS_VISIBLE;
  // WS_EX_NOACTIVATE matters here: if the popup took the focus, WM_KILLFOCUS in the box would
  // close the list at once.
  p.ex_style = WS_EX_UNMANAGED_POPUP | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW;
  if (!drop_->Create(p)) {
    drop_.reset();
    return;
  }
  SetCapture(drop_->hwnd());
}

void ComboBox::ChooseFromList(int index) {
  // Choosing the entry already selected is no change and sends nothing.
  if (index == selected_)
    return;
  SetCurSel(index);
  NotifyCommand(CBN_SELCHANGE);
}

LResult ComboBox::OnMessage(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd());
      // An editable box opens its list from the arrow only; its text part takes typing.
      const int arrow_left = Client().right - kArrowWidth;
      if (!editable_ || PointFromLParam(l).x >= arrow_left)
        ShowDropDown(!IsDroppedDown());
      return 0;
    }
    case WM_CHAR:
      TypeChar(static_cast<char32_t>(w));
      return 0;
    case WM_KEYDOWN:
      // With nothing selected, -1 + 1 is 0, so Down picks the first entry. The ends do not wrap.
      if (w == VK_DOWN && selected_ + 1 < GetCount())
        ChooseFromList(selected_ + 1);
      if (w == VK_UP && selected_ > 0)
        ChooseFromList(selected_ - 1);
      if (w == VK_ESCAPE || w == VK_RETURN)
        ShowDropDown(false);
      return 0;
    case WM_KILLFOCUS:
      ShowDropDown(false);
      return 0;
    case WM_DESTROY:
      ShowDropDown(false);
      return 0;
    default:
      return DefWindowProc(message, w, l);
  }
}

void ComboBox::Paint(Canvas& c) {
  const Rect r = Client();
  c.FillRect(r, system_colors::kWindow);
  c.DrawRect(r, system_colors::kFrame);
  // A box narrower than the arrow gives its whole width to it.
  const int arrow_w = std::min(kArrowWidth, r.Width());
  const Rect arrow{r.right - arrow_w, r.top + 1, r.right - 1, r.bottom - 1};
  c.FillRect(arrow, system_colors::kButtonFace);
  const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
  const Point triangle[] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 3}};
  c.FillPolygon(triangle, system_colors::kButtonText);
  TextFormat f;
  f.vertical = TextAlign::kCenter;
  f.ellipsis = true;
  DrawText(c, GetText(), font(), system_colors::kWindowText,
           {r.left + 3, r.top, arrow.left - 2, r.bottom}, f);
}

}  // namespace velmora::platform
