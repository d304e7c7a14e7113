// A report-style list: a header of columns, rows of texts with an icon in the first column,
// one selected row. The parent hears NM_CLICK and NM_DBLCLK for rows (item -1 below the last
// row), LVN_COLUMNCLICK for header clicks and LVN_ITEMCHANGED when the selection moves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/image_list.h"

namespace velmora::platform {

// lParam of this control's WM_NOTIFY.
struct ListViewNotify {
  NotifyHeader header;
  int item = -1;
  int subitem = 0;  // the column of LVN_COLUMNCLICK
};

class ListView : public Control {
 public:
  static constexpr int kHeaderHeight = 20;

  ListView();
  ~ListView() override { Destroy(); }
  int InsertColumn(int index, const std::string& text, int width);
  // Removes a column and its texts in every row; false for an index outside the header.
  bool DeleteColumn(int index);
  int GetColumnCount() const { return static_cast<int>(columns_.size()); }
  // The area below the rows, the area behind the row texts and the text colour.
  void SetBkColor(Color c);
  void SetTextBkColor(Color c);
  void SetTextColor(Color c);
  Color bk_color() const { return bk_color_; }
  Color text_bk_color() const { return text_bk_color_; }
  // Inserts a row at `index` (clamped to the end); returns its index.
  int InsertItem(int index, const std::string& text, int image = -1);
  bool SetItemText(int item, int subitem, const std::string& text);
  std::string GetItemText(int item, int subitem) const;
  bool SetItemData(int item, uintptr_t data);
  uintptr_t GetItemData(int item) const;
  bool DeleteItem(int item);
  void DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(rows_.size()); }
  void SetImageList(std::shared_ptr<ImageList> images);
  // -1 clears the selection.
  void SetSelected(int item);
  int GetSelected() const { return selected_; }
  void EnsureVisible(int item);
  int RowHeight() const;
  // The row at a client point, or -1.
  int HitTest(Point client) const;

 protected:
  void Paint(Canvas& canvas) override;
  LResult OnMessage(uint32_t message, WParam w, LParam l) override;

 private:
  struct Column {
    std::string text;
    int width;
  };
  struct Row {
    std::vector<std::string> texts;
    int image = -1;
    uintptr_t data = 0;
  };
  int VisibleRows() const;
  int ColumnAt(int x) const;
  void Notify(int code, int item, int subitem = 0);

  std::vector<Column> columns_;
  std::vector<Row> rows_;
  std::shared_ptr<ImageList> images_;
  int selected_ = -1;
  int first_visible_ = 0;
  Color bk_color_;
  Color text_bk_color_;
  Color text_color_;
};

}  // namespace velmora::platform
