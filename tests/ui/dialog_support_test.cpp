// What dialogs add to the window system: the editable combo box, list colours and column
// removal, raising a child, the bell, extended styles reaching the backend and the Tab order.
#include <gtest/gtest.h>

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialog_support.h"
#include "tests/ui/ui_test_support.h"

namespace velmora::platform::testing {
namespace {

constexpr Point kOrigin{100, 100};
// Clicks are given in screen coordinates, while rectangles passed to CreateControl are relative to
// the dialog.
Point At(int x, int y) {
  return {kOrigin.x + x, kOrigin.y + y};
}

class DialogSupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Observes commands only and returns nullopt, so it answers no message itself.
    dialog.handler = [this](uint32_t m, WParam w, LParam) -> std::optional<LResult> {
      if (m == WM_COMMAND)
        commands.push_back({LowWord(w), HighWord(w)});
      return std::nullopt;
    };
    ASSERT_TRUE(dialog.Create(TopLevel(Rect::FromXywh(kOrigin.x, kOrigin.y, 400, 300))));
    ui.Pump();
  }

  HeadlessUi ui;
  RecordingWindow dialog;
  // Control id and notification code, in order of arrival. Nothing clears the list, so the indexes
  // and the size a test checks count from its start.
  std::vector<std::pair<uint16_t, uint16_t>> commands;
};

TEST_F(DialogSupportTest, EditableComboTakesTypedTextAndChosenEntries) {
  ComboBox combo;
  ASSERT_TRUE(combo.CreateControl(dialog.hwnd(), 1015, {10, 10, 160, 30}));
  // Typing is accepted only in this mode; the second box of this test leaves it off and keeps its
  // entry.
  combo.SetEditable(true);
  for (const char* g : {"Base", "Office"})
    combo.AddString(g);
  ui.backend().Click(At(40, 20));  // the text part: no list
  ui.Pump();
  EXPECT_FALSE(combo.IsDroppedDown());
  // Five letters and a backspace, six keys in total, which leave "Trip".
  ui.backend().TypeText("Trips\b");
  ui.Pump();
  EXPECT_EQ(combo.GetText(), "Trip");
  EXPECT_EQ(GetWindowText(combo.hwnd()), "Trip");
  // A key sends the update first and the change after it. Six keys make 12 commands, so the click
  // in the text part sent none.
  EXPECT_EQ(commands.front(), (std::pair<uint16_t, uint16_t>{1015, CBN_EDITUPDATE}));
  EXPECT_EQ(commands[1], (std::pair<uint16_t, uint16_t>{1015, CBN_EDITCHANGE}));
  EXPECT_EQ(commands.size(), 12u);  // two for each of the six keys
  // x 150 is near the right edge at 160, where the arrow is, whereas x 40 above fell in the text
  // part.
  ui.backend().Click(At(150, 20));  // the arrow opens the list
  ui.Pump();
  ASSERT_TRUE(combo.IsDroppedDown());
  // Entries start at y 31 and are 18 high, so the second covers 49 to 66 and y 58 is its middle.
  ui.backend().Click(At(40, 30 + 1 + 18 + 9));  // "Office"
  ui.Pump();
  EXPECT_EQ(combo.GetText(), "Office");
  // Emptying the list also clears the text taken from it.
  combo.ResetContent();
  EXPECT_EQ(combo.GetText(), "");
  // A drop-down list takes no typing.
  ComboBox fixed;
  ASSERT_TRUE(fixed.CreateControl(dialog.hwnd(), 1014, {10, 100, 160, 120}));
  fixed.AddString("Base");
  fixed.SetCurSel(0);
  // Gives this box the keyboard without a click, which would have opened its list.
  SetFocus(fixed.hwnd());
  ui.backend().TypeText("x");
  ui.Pump();
  EXPECT_EQ(fixed.GetText(), "Base");
}

TEST_F(DialogSupportTest, ListColoursAndColumnRemoval) {
  ListView list;
  ASSERT_TRUE(list.CreateControl(dialog.hwnd(), 1009, {0, 0, 300, 200}));
  list.InsertColumn(0, "Address", 100);
  list.InsertColumn(1, "Name", 100);
  list.InsertItem(0, "10.0.0.1");
  list.SetItemText(0, 1, "Room");
  // A selected row could be drawn in highlight colours, which would hide the ones set below.
  list.SetSelected(-1);
  // Only columns 0 and 1 exist, so 2 is refused and nothing is removed.
  EXPECT_FALSE(list.DeleteColumn(2));
  EXPECT_TRUE(list.DeleteColumn(0));
  EXPECT_EQ(list.GetColumnCount(), 1);
  // Cell texts move along with their columns: "Room" was in column 1 and is now in column 0.
  EXPECT_EQ(list.GetItemText(0, 0), "Room");
  const Color back = Argb(0xFF, 219, 236, 255);
  const Color behind_text = Argb(0xFF, 200, 220, 240);
  list.SetBkColor(back);
  list.SetTextBkColor(behind_text);
  ui.Pump();
  const Surface shot = ui.backend().Snapshot(dialog.hwnd());
  const int row_top = ListView::kHeaderHeight;
  // The one column left is 100 wide, so x 95 lies inside it but away from the short text. The text
  // background thus fills the cell and not just the area behind the letters, while x 250 and y 150
  // show the list's own colour.
  EXPECT_EQ(shot.Pixel(95, row_top + 1), behind_text);  // inside the row, right of its text
  EXPECT_EQ(shot.Pixel(250, row_top + 1), back);        // right of the columns
  EXPECT_EQ(shot.Pixel(50, 150), back);                 // below the rows
}

TEST_F(DialogSupportTest, ARaisedChildIsHitAndPaintedAboveItsSiblings) {
  EditControl below;
  ASSERT_TRUE(below.CreateControl(dialog.hwnd(), 1, {10, 10, 110, 40}));
  RecordingWindow cover;  // a later sibling over the edit, erased red
  // The rectangle covers the edit completely, so which of the two is on top decides both the hit
  // and the pixel.
  auto params = Child(dialog.hwnd(), {0, 0, 200, 100}, 2);
  params.background = 0xFFFF0000;
  ASSERT_TRUE(cover.Create(params));
  ui.Pump();
  // The point is relative to the dialog, unlike the screen points given to Click.
  EXPECT_EQ(ui.system().ChildWindowFromPoint(dialog.hwnd(), {20, 20}), cover.hwnd());
  EXPECT_EQ(ui.backend().Snapshot(dialog.hwnd()).Pixel(100, 20), 0xFFFF0000u);
  BringWindowToTop(below.hwnd());
  // The new order has to be painted before the snapshot below can show it.
  ui.Pump();
  EXPECT_EQ(ui.system().ChildWindowFromPoint(dialog.hwnd(), {20, 20}), below.hwnd());
  EXPECT_EQ(ui.backend().Snapshot(dialog.hwnd()).Pixel(100, 20), 0xFFFFFFFFu);  // the edit
  // Mouse input must follow the new order too: the click reaches the edit, and the typed text ends
  // up there.
  ui.backend().Click(At(20, 20));
  ui.backend().TypeText("ok");
  ui.Pump();
  EXPECT_EQ(below.text(), "ok");
}

TEST_F(DialogSupportTest, ExtendedStylesReachTheBackendAndTheBellIsRecorded) {
  // Keeps the styles already set and adds one. SetWindowExStyle replaces the whole value, as the
  // call with 0 below shows.
  SetWindowExStyle(dialog.hwnd(), GetWindowExStyle(dialog.hwnd()) | WS_EX_TOOLWINDOW);
  EXPECT_TRUE(ui.backend().State(dialog.hwnd())->ex_style & WS_EX_TOOLWINDOW);
  SetWindowExStyle(dialog.hwnd(), 0);
  EXPECT_EQ(ui.backend().State(dialog.hwnd())->ex_style, 0u);
  Beep(600, 100);
  // Asserted before the entry is read, since indexing an empty list would be undefined.
  ASSERT_EQ(ui.backend().bells().size(), 1u);
  EXPECT_EQ(ui.backend().bells()[0].frequency_hz, 600);
  EXPECT_EQ(ui.backend().bells()[0].duration_ms, 100);
}

TEST_F(DialogSupportTest, TabOrderSkipsHiddenDisabledAndPlainChildren) {
  EditControl a, hidden, disabled, plain, b;
  ASSERT_TRUE(a.CreateControl(dialog.hwnd(), 1, {0, 0, 50, 20}, WS_TABSTOP));
  ASSERT_TRUE(hidden.CreateControl(dialog.hwnd(), 2, {0, 30, 50, 50}, WS_TABSTOP));
  ASSERT_TRUE(disabled.CreateControl(dialog.hwnd(), 3, {0, 60, 50, 80}, WS_TABSTOP));
  // Created without WS_TABSTOP, so it is visible and enabled but not part of the Tab order.
  ASSERT_TRUE(plain.CreateControl(dialog.hwnd(), 4, {0, 90, 50, 110}));
  RecordingWindow group;  // a tab stop with a part of its own (as an address box's fields)
  auto params = Child(dialog.hwnd(), {0, 120, 100, 140}, 5);
  params.style |= WS_TABSTOP;
  ASSERT_TRUE(group.Create(params));
  // A child of the group, not of the dialog, and no tab stop itself.
  ASSERT_TRUE(b.CreateControl(group.hwnd(), 6, {0, 0, 50, 20}));
  ShowWindow(hidden.hwnd(), SW_HIDE);
  EnableWindow(disabled.hwnd(), false);
  // Only a and group remain as stops. An empty start gives the first one going forward and the
  // last one going back.
  EXPECT_EQ(GetNextDlgTabItem(dialog.hwnd(), {}, false), a.hwnd());
  EXPECT_EQ(GetNextDlgTabItem(dialog.hwnd(), a.hwnd(), false), group.hwnd());
  // b counts as its group, so the next stop is the one after the group, which wraps round to a.
  EXPECT_EQ(GetNextDlgTabItem(dialog.hwnd(), b.hwnd(), false), a.hwnd());  // from inside, wraps
  EXPECT_EQ(GetNextDlgTabItem(dialog.hwnd(), a.hwnd(), true), group.hwnd());
  EXPECT_EQ(GetNextDlgTabItem(dialog.hwnd(), {}, true), group.hwnd());
}

}  // namespace
}  // namespace velmora::platform::testing
