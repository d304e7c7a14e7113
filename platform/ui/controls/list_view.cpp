/*
 * Holds columns and rows in vectors and paints them from first_visible_ down, below a fixed
 * header. Rows may hold fewer texts than there are columns; a missing text counts as empty
 * everywhere. Inserting and deleting shift selected_ so that it stays on the same row. Mouse and
 * keyboard input changes the selection first and then notifies the parent, while changes made
 * through the public methods only repaint.
 */
#include "platform/ui/controls/list_view.h"

#include <algorithm>

#include "platform/ui/system_colors.h"
#include "platform/ui/user.h"

namespace velmora::platform {

ListView::ListView()
    : bk_color_(system_colors::kWindow),
      text_bk_color_(system_colors::kWindow),
      text_color_(system_colors::kWindowText) {}

bool ListView::DeleteColumn(int index) {
  if (index < 0 || index >= GetColumnCount())
    return false;
  columns_.erase(columns_.begin() + index);
  for (Row& r : rows_) {
    // Rows that end before this column have nothing to remove.
    if (static_cast<int>(r.texts.size()) > index)
      r.texts.erase(r.texts.begin() + index);
  }
  Repaint();
  return true;
}

void ListView::SetBkColor(Color c) {
  bk_color_ = c;
  Repaint();
}

void ListView::SetTextBkColor(Color c) {
  text_bk_color_ = c;
  Repaint();
}

void ListView::SetTextColor(Color c) {
  text_color_ = c;
  Repaint();
}

int ListView::InsertColumn(int index, const std::string& text, int width) {
  index = std::clamp(index, 0, GetColumnCount());
  columns_.insert(columns_.begin() + index, Column{text, width});
  for (Row& r : rows_) {
    // A row that ends at or before the new column needs no filler, since its missing texts already
    // read as empty.
    if (static_cast<int>(r.texts.size()) > index)
      r.texts.insert(r.texts.begin() + index, "");
  }
  Repaint();
  return index;
}

int ListView::InsertItem(int index, const std::string& text, int image) {
  index = std::clamp(index, 0, GetItemCount());
  rows_.insert(rows_.begin() + index, Row{{text}, image, 0});
  // Keeps the same row selected: with row 2 selected, inserting at 1 makes it 3. The value -1 is
  // below every valid index and stays.
  if (selected_ >= index)
    ++selected_;
  Repaint();
  return index;
}

bool ListView::SetItemText(int item, int subitem, const std::string& text) {
  if (item < 0 || item >= GetItemCount() || subitem < 0)
    return false;
  auto& texts = rows_[static_cast<size_t>(item)].texts;
  // Fills the gap with empty texts: setting subitem 3 on a row with one text grows it to four. The
  // subitem is not checked against the header; a text beyond the last column is stored but not
  // painted.
  if (static_cast<int>(texts.size()) <= subitem)
    texts.resize(static_cast<size_t>(subitem) + 1);
  texts[static_cast<size_t>(subitem)] = text;
  Repaint();
  return true;
}

std::string ListView::GetItemText(int item, int subitem) const {
  if (item < 0 || item >= GetItemCount() || subitem < 0)
    return {};
  const auto& texts = rows_[static_cast<size_t>(item)].texts;
  return subitem < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(subitem)]
                                                  : std::string();
}

bool ListView::SetItemData(int item, uintptr_t data) {
  if (item < 0 || item >= GetItemCount())
    return false;
  rows_[static_cast<size_t>(item)].data = data;
  return true;
}

uintptr_t ListView::GetItemData(int item) const {
  // An index outside the list gives 0, the same as a row whose data was never set.
  return item >= 0 && item < GetItemCount() ? rows_[static_cast<size_t>(item)].data : 0;
}

bool ListView::DeleteItem(int item) {
  if (item < 0 || item >= GetItemCount())
    return false;
  rows_.erase(rows_.begin() + item);
  // Deleting the selected row leaves nothing selected, and -1 then fails the next test. With row 4
  // selected, deleting row 2 makes it 3.
  if (selected_ == item)
    selected_ = -1;
  if (selected_ > item)
    --selected_;
  // Keeps the top row inside the shortened list; the inner max gives a valid range of 0 to 0 when
  // the list is empty.
  first_visible_ = std::clamp(first_visible_, 0, std::max(0, GetItemCount() - 1));
  Repaint();
  return true;
}

void ListView::DeleteAllItems() {
  rows_.clear();
  selected_ = -1;
  first_visible_ = 0;
  Repaint();
}

void ListView::SetImageList(std::shared_ptr<ImageList> images) {
  images_ = std::move(images);
  Repaint();
}

void ListView::SetSelected(int item) {
  // Any index outside the list clears the selection. No notification is sent from here; the input
  // handlers send their own.
  if (item < -1 || item >= GetItemCount())
    item = -1;
  selected_ = item;
  Repaint();
}

int ListView::RowHeight() const {
  const int text = GetFontMetrics(font()).line_height + 4;
  const int icon = images_ ? images_->icon_size().height + 2 : 0;
  // The taller of text and icon decides: a line of 13 gives 17, an icon of 16 gives 18, so rows
  // are 18 high.
  return std::max(text, icon);
}

int ListView::VisibleRows() const {
  // Counts whole rows: a height of 200 less the header's 20, with rows of 18, gives 10. At least 1
  // is returned even when the header fills the window.
  return std::max(1, (Client().Height() - kHeaderHeight) / RowHeight());
}

void ListView::EnsureVisible(int item) {
  if (item < 0 || item >= GetItemCount())
    return;
  if (item < first_visible_)
    first_visible_ = item;
  // Scrolls just far enough to make the row the last whole one: with 10 rows visible from 0, item
  // 12 moves the top to 3.
  if (item >= first_visible_ + VisibleRows())
    first_visible_ = item - VisibleRows() + 1;
  Repaint();
}

int ListView::HitTest(Point p) const {
  if (!Client().Contains(p) || p.y < kHeaderHeight)
    return -1;
  // With top row 3 and rows 18 high, y 60 is 40 below the header, so 40 / 18 = 2 gives row 5.
  const int row = first_visible_ + (p.y - kHeaderHeight) / RowHeight();
  return row < GetItemCount() ? row : -1;
}

int ListView::ColumnAt(int x) const {
  int left = 0;
  for (int i = 0; i < GetColumnCount(); ++i) {
    left += columns_[static_cast<size_t>(i)].width;
    // A column's right edge belongs to the next one: with widths 100 and 50, x 100 is column 1 and
    // x 150 is past the last, giving -1.
    if (x < left)
      return i;
  }
  return -1;
}

void ListView::Notify(int code, int item, int subitem) {
  // A local, so the parent must copy whatever it wants to keep after its handler returns.
  ListViewNotify n;
  n.item = item;
  n.subitem = subitem;
  NotifyParent(n.header, code);
}

LResult ListView::OnMessage(uint32_t message, WParam w, LParam l) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd());
      const Point p = PointFromLParam(l);
      if (p.y < kHeaderHeight) {
        const int column = ColumnAt(p.x);
        if (message == WM_LBUTTONDOWN && column >= 0)
          Notify(LVN_COLUMNCLICK, -1, column);
        return 0;
      }
      const int item = HitTest(p);
      // A press below the last row keeps the selection but still reports a click with item -1. The
      // selection is set before the parent hears of it, so GetSelected already gives the new row.
      if (item >= 0 && item != selected_) {
        SetSelected(item);
        Notify(LVN_ITEMCHANGED, item);
      }
      Notify(message == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK, item);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The signed cast keeps the direction, as the wheel delta is negative when turned towards
      // the user. Each 120 moves three rows, stopping where the last rows fill the view: 30 rows
      // with 10 visible stop at 20.
      const int steps = static_cast<int16_t>(HighWord(w)) / 120;
      first_visible_ =
          std::clamp(first_visible_ - 3 * steps, 0, std::max(0, GetItemCount() - VisibleRows()));
      Repaint();
      return 0;
    }
    case WM_KEYDOWN: {
      int next = selected_;
      // With nothing selected, Down goes to row 0. On the last row, or in an empty list, next
      // equals selected_ and nothing is sent.
      if (w == VK_DOWN)
        next = std::min(selected_ + 1, GetItemCount() - 1);
      if (w == VK_UP)
        next = std::max(selected_ - 1, 0);
      if (next != selected_ && next >= 0) {
        SetSelected(next);
        EnsureVisible(next);
        Notify(LVN_ITEMCHANGED, next);
      }
      return 0;
    }
    default:
      return DefWindowProc(message, w, l);
  }
}

void ListView::Paint(Canvas& c) {
  const Rect r = Client();
  c.FillRect(r, bk_color_);
  TextFormat f;
  f.vertical = TextAlign::kCenter;
  f.ellipsis = true;
  int x = 0;
  for (const Column& col : columns_) {
    const Rect cell{x, 0, x + col.width, kHeaderHeight};
    c.FillRect(cell, system_colors::kButtonFace);
    c.DrawSunkenEdge({cell.left, cell.top, cell.right, cell.bottom},
                     system_colors::kButtonHighlight, system_colors::kButtonShadow);
    DrawText(c, col.text, font(), system_colors::kButtonText,
             {cell.left + 4, 0, cell.right - 4, kHeaderHeight}, f);
    x += col.width;
  }
  const int height = RowHeight();
  for (int i = first_visible_; i < GetItemCount(); ++i) {
    const int top = kHeaderHeight + (i - first_visible_) * height;
    // A row cut by the bottom edge is still drawn; the first one wholly below ends the loop.
    if (top >= r.bottom)
      break;
    const bool selected = i == selected_;
    const Color text = selected ? system_colors::kHighlightText : text_color_;
    // Here x is the total width of the columns, so the area to their right keeps the list
    // background unless the row is selected.
    c.FillRect({0, top, x, top + height}, selected ? system_colors::kHighlight : text_bk_color_);
    if (selected)
      c.FillRect({x, top, r.right, top + height}, system_colors::kHighlight);
    const Row& row = rows_[static_cast<size_t>(i)];
    int left = 0;
    for (size_t col = 0; col < columns_.size(); ++col) {
      Rect cell{left + 4, top, left + columns_[col].width - 4, top + height};
      // The icon takes space from the first cell alone, pushing its text right; a row with image
      // -1 keeps the full width.
      if (col == 0 && images_ && row.image >= 0) {
        images_->Draw(c, row.image, {cell.left, top + (height - images_->icon_size().height) / 2});
        cell.left += images_->icon_size().width + 4;
      }
      if (col < row.texts.size())
        DrawText(c, row.texts[col], font(), text, cell, f);
      left += columns_[col].width;
    }
  }
  // Drawn last so that cells and highlights do not cover the frame.
  c.DrawRect(r, system_colors::kFrame);
}

}  // namespace velmora::platform
