/*
 * Drives the controls and the menu model without a real screen. The fixture opens a 400 by 300
 * dialog whose handler records the commands and notifications its child controls send. A test
 * creates a control in that dialog, feeds clicks and keys to the headless backend, and lets the
 * queued input be handled with Pump or Advance before it checks the control's state and the
 * recorded messages. Time moves through Advance, which makes double clicks and tooltip delays
 * repeatable. The menu test uses menu handles alone and needs no window.
 */
#include <gtest/gtest.h>

#include "platform/ui/controls/browser_frame.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/ip_address.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/controls/tooltip.h"
#include "platform/ui/menu.h"
#include "tests/ui/ui_test_support.h"

namespace velmora::platform::testing {
namespace {

// The dialog sits at (100, 100) of the screen.
constexpr Point kOrigin{100, 100};
// Turns a point in the dialog into the screen point the backend expects: At(20, 20) is (120, 120).
// Control rectangles are relative to the dialog, so the same numbers can be used for both.
Point At(int x, int y) {
  return {kOrigin.x + x, kOrigin.y + y};
}

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler only observes. It returns nullopt for every message, so recording one does not
    // answer it.
    dialog.handler = [this](uint32_t m, WParam w, LParam l) -> std::optional<LResult> {
      if (m == WM_COMMAND)
        commands.push_back({LowWord(w), HighWord(w)});
      // The cast requires the sender to pass a ListViewNotify, so a control that notifies with
      // another structure needs a check before this line. The structure is copied, so the record
      // does not depend on the sender's memory.
      if (m == WM_NOTIFY)
        notes.push_back(*reinterpret_cast<const ListViewNotify*>(l));
      return std::nullopt;
    };
    ASSERT_TRUE(dialog.Create(TopLevel(Rect::FromXywh(kOrigin.x, kOrigin.y, 400, 300))));
    ui.Pump();
  }
  // Counts since the start of the test, because nothing clears the record. Expected numbers
  // therefore add up from one check to the next.
  int CommandsOf(uint16_t id, uint16_t code) const {
    int n = 0;
    for (const auto& c : commands)
      n += c.first == id && c.second == code;
    return n;
  }

  // Declared first so that it is constructed before the dialog and destroyed after it.
  HeadlessUi ui;
  RecordingWindow dialog;
  std::vector<std::pair<uint16_t, uint16_t>> commands;
  std::vector<ListViewNotify> notes;
};

TEST_F(ControlsTest, EditTypesWithinItsLimitMasksPasswordsAndReportsChanges) {
  EditControl edit;
  ASSERT_TRUE(edit.CreateControl(dialog.hwnd(), 1011, {10, 10, 110, 30}));
  edit.SetLimitText(5);
  ui.backend().Click(At(20, 20));
  // The limit counts characters, not bytes: "abcdé" is five characters but six bytes in UTF-8. The
  // f and g are refused and report no change, which leaves five EN_CHANGE.
  ui.backend().TypeText("abcdéfg");
  ui.Pump();
  EXPECT_EQ(edit.text(), "abcdé");
  EXPECT_EQ(CommandsOf(1011, EN_CHANGE), 5);
  // The first backspace removes é as one character, the second removes d.
  ui.backend().TypeText("\b\b");
  ui.Pump();
  EXPECT_EQ(edit.text(), "abc");
  edit.SetPasswordChar('*');
  EXPECT_EQ(edit.DisplayText(), "***");
  EXPECT_EQ(GetWindowText(edit.hwnd()), "abc");  // the real text stays readable to the dialog
  edit.SetText("a longer text");
  EXPECT_EQ(edit.text(), "a lon");  // cut to the limit
}

TEST_F(ControlsTest, EditKeysWorkAsInADesktopFieldAndFocusFromTheProgramSelectsTheText) {
  EditControl edit;
  ASSERT_TRUE(edit.CreateControl(dialog.hwnd(), 1005, {10, 10, 160, 30}));
  edit.SetText("login-user");
  auto key = [this](uint32_t vk, Modifiers m = {}) {
    ui.backend().KeyDown(vk, m);
    ui.backend().KeyUp(vk, m);
  };
  // The focus given as a dialog's opening or Tab gives it: typing replaces the prefilled name.
  SetFocus(edit.hwnd());
  ui.backend().TypeText("bob");
  ui.Pump();
  EXPECT_EQ(edit.text(), "bob");
  // Starting from "bob", Delete at the front leaves "ob" and Backspace at the end leaves "o". Left
  // then puts the caret before it, so x gives "xo".
  key(VK_HOME);
  key(VK_DELETE);
  key(VK_END);
  ui.backend().TypeText("\b");
  key(VK_LEFT);
  ui.backend().TypeText("x");
  ui.Pump();
  EXPECT_EQ(edit.text(), "xo");
  // Shift+Right selects the x. The r replaces it and the i goes in after the r, which gives "rio".
  key(VK_HOME);
  key(VK_RIGHT, {.shift = true});
  ui.backend().TypeText("ri");
  ui.Pump();
  EXPECT_EQ(edit.text(), "rio");
  key('A', {.control = true});
  ui.backend().TypeText("carol");
  ui.Pump();
  EXPECT_EQ(edit.text(), "carol");
  // One change for SetText, three for "bob", two for Delete and Backspace, one for x, two for "ri"
  // and five for "carol", 14 in total. Typing over a selection counts once, and moving the caret
  // counts nothing.
  EXPECT_EQ(CommandsOf(1005, EN_CHANGE), 1 + 3 + 2 + 1 + 2 + 5);
  // A press places the caret where it lands instead: at the end here, so typing appends.
  SetFocus(dialog.hwnd());
  // x 150 is still inside the box, whose right edge is 160, but lies past the end of the short
  // text.
  ui.backend().Click(At(150, 20));
  ui.backend().TypeText("!");
  ui.Pump();
  EXPECT_EQ(edit.text(), "carol!");
  // A read-only box moves its caret but never changes.
  edit.SetReadOnly(true);
  key(VK_HOME);
  key(VK_DELETE);
  ui.backend().TypeText("\bz");
  ui.Pump();
  EXPECT_EQ(edit.text(), "carol!");
  // Home was the last key that had an effect; the refused Delete, Backspace and z left the caret
  // at the start.
  EXPECT_EQ(edit.caret(), 0u);
}

TEST_F(ControlsTest, RadioButtonsOfAGroupExcludeEachOther) {
  RadioButton a, b, c;
  ASSERT_TRUE(a.CreateControl(dialog.hwnd(), 1, {10, 10, 100, 30}));
  ASSERT_TRUE(b.CreateControl(dialog.hwnd(), 2, {10, 40, 100, 60}));
  ASSERT_TRUE(c.CreateControl(dialog.hwnd(), 3, {10, 70, 100, 90}));
  // a and b stay in the group they were created with, while c moves to its own. Checking b by a
  // click must therefore clear a and leave c alone.
  c.SetGroup(1);
  c.SetCheck(true);
  a.SetCheck(true);
  ui.backend().Click(At(20, 50));
  ui.Pump();
  EXPECT_FALSE(a.checked());
  EXPECT_TRUE(b.checked());
  EXPECT_TRUE(c.checked());  // another group
  EXPECT_EQ(CommandsOf(2, BN_CLICKED), 1);
  // A release outside the button is no click.
  ui.backend().MouseDown(At(20, 20));
  ui.backend().MouseUp(At(300, 200));
  ui.Pump();
  EXPECT_FALSE(a.checked());
}

TEST_F(ControlsTest, ComboBoxDropsDownSelectsAndReportsTheChange) {
  ComboBox combo;
  ASSERT_TRUE(combo.CreateControl(dialog.hwnd(), 1014, {10, 10, 160, 32}));
  for (const char* g : {"Base", "Office", "Lab"})
    combo.AddString(g);
  EXPECT_EQ(combo.SelectString("Office"), 1);
  // An index past the three entries is answered with -1.
  EXPECT_EQ(combo.SetCurSel(7), -1);
  // Starts from the first entry so that picking the third one below is a real change.
  combo.SetCurSel(0);
  ui.backend().Click(At(50, 20));
  ui.Pump();
  ASSERT_TRUE(combo.IsDroppedDown());
  // Entries are 18 pixels high below the box (bottom at 32): the third one is at y 32 + 1 + 36.
  ui.backend().Click(At(50, 32 + 1 + 36 + 9));
  ui.Pump();
  EXPECT_FALSE(combo.IsDroppedDown());
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "Lab");
  // The single report comes from the pick in the list. The earlier SelectString and SetCurSel
  // calls, made by the program, sent none.
  EXPECT_EQ(CommandsOf(1014, CBN_SELCHANGE), 1);
  // A press elsewhere closes the list without a change.
  ui.backend().Click(At(50, 20));
  ui.Pump();
  ASSERT_TRUE(combo.IsDroppedDown());
  ui.backend().Click(At(300, 250));
  ui.Pump();
  EXPECT_FALSE(combo.IsDroppedDown());
  EXPECT_EQ(CommandsOf(1014, CBN_SELCHANGE), 1);
  // The box still has the keyboard after the press elsewhere. Up on the closed list moves from
  // entry 2 to entry 1 and is reported like a pick.
  ui.backend().KeyDown(VK_UP);
  ui.Pump();
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(CommandsOf(1014, CBN_SELCHANGE), 2);
}

TEST_F(ControlsTest, ListViewReportsColumnClicksRowClicksAndDoubleClicks) {
  ListView list;
  ASSERT_TRUE(list.CreateControl(dialog.hwnd(), 1009, {0, 0, 300, 200}));
  list.InsertColumn(0, "Name", 150);
  list.InsertColumn(1, "Address", 150);
  for (int i = 0; i < 3; ++i) {
    list.InsertItem(i, "Receiver " + std::to_string(i));
    list.SetItemText(i, 1, "10.0.0." + std::to_string(i));
  }
  EXPECT_EQ(list.GetItemText(2, 1), "10.0.0.2");
  const int row = list.RowHeight();
  ui.backend().Click(At(200, 10));  // header, second column
  // Lets enough time pass that the next click is not paired with this one into a double click. The
  // same pause comes before the click below the rows.
  ui.Advance(1000);
  // Lands 2 pixels into the second row, index 1. The two clicks follow each other without any time
  // passing, so they form a double click.
  ui.backend().Click(At(20, ListView::kHeaderHeight + row + 2));
  ui.backend().Click(At(20, ListView::kHeaderHeight + row + 2));
  ui.Advance(1000);
  ui.backend().Click(At(20, 190));  // below the rows
  ui.Pump();
  std::vector<std::pair<int, int>> seen;  // code, item (or column)
  // A column click carries its column in subitem while the row messages carry their row in item,
  // so the pair takes the field that fits the code.
  for (const auto& n : notes)
    seen.push_back({n.header.code, n.header.code == LVN_COLUMNCLICK ? n.subitem : n.item});
  // The selection change comes before the click that caused it. The second press sends no further
  // change, because the row is already selected, and a click below the rows reports item -1.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{LVN_COLUMNCLICK, 1},
                                                    {LVN_ITEMCHANGED, 1},
                                                    {NM_CLICK, 1},
                                                    {NM_DBLCLK, 1},
                                                    {NM_CLICK, -1}}));
  // The click below the rows did not clear the selection.
  EXPECT_EQ(list.GetSelected(), 1);
  EXPECT_EQ(notes[0].header.id, 1009u);
  list.DeleteItem(0);
  EXPECT_EQ(list.GetSelected(), 0);  // the same row, moved up
  list.DeleteAllItems();
  EXPECT_EQ(list.GetSelected(), -1);
}

TEST_F(ControlsTest, ListViewDrawsIconsFromItsImageListWithTheColourKey) {
  ListView list;
  ASSERT_TRUE(list.CreateControl(dialog.hwnd(), 1009, {0, 0, 200, 100}));
  // Room for two icons of 16 by 16, filled with the key colour. The bar covers x 16 to 31 and y 4
  // to 11, so it belongs to icon 1 and leaves keyed pixels above and below it.
  auto strip = std::make_shared<Surface>(32, 16, kMagentaKey);
  Canvas(*strip).FillRect({16, 4, 32, 12}, 0xFF00C000);  // icon 1: a green bar on magenta
  list.SetImageList(std::make_shared<ImageList>(strip, Size{16, 16}));
  list.InsertColumn(0, "Name", 200);
  list.InsertItem(0, "", 1);
  // With no row selected, a highlight cannot replace the plain background checked below.
  list.SetSelected(-1);
  ui.Pump();
  const Surface shot = ui.backend().Snapshot(dialog.hwnd());
  // The icon is centred in the row's height and starts 4 pixels from the left. Offset 8 then falls
  // in the bar and offset 1 above it. The list sits at the dialog's origin, so its coordinates
  // hold for the snapshot too.
  const int top = ListView::kHeaderHeight + (list.RowHeight() - 16) / 2;
  EXPECT_EQ(shot.Pixel(4 + 8, top + 8), 0xFF00C000u);
  EXPECT_EQ(shot.Pixel(4 + 8, top + 1), 0xFFFFFFFFu);  // keyed: the list's background
}

TEST_F(ControlsTest, IpAddressFieldsMoveOnDotsAndFullFieldsAndClampTo255) {
  IpAddressControl ip;
  ASSERT_TRUE(ip.CreateAddress(dialog.hwnd(), 1006, {10, 10, 170, 32}));
  EXPECT_TRUE(ip.IsBlank());
  ui.backend().Click(At(15, 20));
  // 192 and 168 fill their parts and move on by themselves, so the dots after them are ignored.
  // The x is refused, and the dot after the short 1 does the moving. The 300 goes into the last
  // part and reads back as 255 once the focus has left.
  ui.backend().TypeText("192.168.1x.300");
  ui.Pump();
  EXPECT_EQ(GetFocus(), ip.field(3));
  ui.backend().Click(At(300, 200));  // the dialog takes the focus away from the last field
  SetFocus(dialog.hwnd());
  ui.Pump();
  std::array<uint8_t, 4> address{};
  EXPECT_EQ(ip.GetAddress(address), 4);
  EXPECT_EQ(address, (std::array<uint8_t, 4>{192, 168, 1, 255}));
  ip.ClearAddress();
  ip.SetAddress({10, 0, 0, 7});
  EXPECT_EQ(ip.GetAddress(address), 4);
  EXPECT_EQ(address[3], 7);
  // The field under a press gets it.
  ui.backend().Click(At(10 + 3 * 40 + 10, 20));
  ui.Pump();
  EXPECT_EQ(GetFocus(), ip.field(3));
}

TEST_F(ControlsTest, IpAddressPartsAreTypedOverAndKeysCrossBetweenParts) {
  IpAddressControl ip;
  ASSERT_TRUE(ip.CreateAddress(dialog.hwnd(), 1006, {10, 10, 170, 32}));
  auto part = [&](int i) { return GetWindowText(ip.field(i)); };
  auto key = [this](uint32_t vk) {
    ui.backend().KeyDown(vk);
    ui.backend().KeyUp(vk);
  };
  ip.SetAddress({0, 0, 0, 0});
  EXPECT_EQ(part(0) + "|" + part(1) + "|" + part(2) + "|" + part(3), "|||");
  ip.SetAddress({127, 0, 0, 1});
  EXPECT_EQ(part(0) + "." + part(1) + "." + part(2) + "." + part(3), "127.0.0.1");
  // Tab reaches the control itself: it hands the focus on to its first part, selected.
  SetFocus(ip.hwnd());
  // The 2 replaces the selected 127 instead of being added to it.
  ui.backend().TypeText("2");
  ui.Pump();
  EXPECT_EQ(GetFocus(), ip.field(0));
  ui.backend().TypeText("55");  // a full part moves on; the '.' typed next is ignored
  ui.backend().TypeText(".");
  // Moving on to a full part's neighbour selects its text, so this 1 replaces the old 0.
  ui.backend().TypeText("1");
  ui.Pump();
  EXPECT_EQ(part(0) + "." + part(1), "255.1");
  // Backspace empties the part, then goes back to the end of the one before.
  ui.backend().TypeText("\b\b");
  ui.backend().TypeText("\b4");
  ui.Pump();
  EXPECT_EQ(GetFocus(), ip.field(1));  // filled again, so on again
  EXPECT_EQ(part(0) + "." + part(1), "254.");
  // Left at a part's start goes to the end of the one before, Right at its end to the next
  // one's start.
  ui.backend().TypeText("1");
  // From the end of "1", the first Left goes before the digit and the second crosses into 254.
  // Right crosses back to the start of the part, so 9 gives 91.
  key(VK_LEFT);
  key(VK_LEFT);
  key(VK_RIGHT);
  ui.backend().TypeText("9");
  // The first Right passes the 1 of 91 and the second enters the third part. Arrows do not select
  // the part they enter, so 3 is put before the old 0 and gives 30.
  key(VK_RIGHT);
  key(VK_RIGHT);
  ui.backend().TypeText("3");
  ui.Pump();
  std::array<uint8_t, 4> address{};
  EXPECT_EQ(ip.GetAddress(address), 4);
  EXPECT_EQ(address, (std::array<uint8_t, 4>{254, 91, 30, 1}));
}

TEST_F(ControlsTest, TooltipShowsAfterTheDelayAndHidesOnPress) {
  Tooltip tip;
  ASSERT_TRUE(tip.CreateTooltip(dialog.hwnd()));
  tip.AddTool(dialog.hwnd(), 1, {0, 0, 50, 50}, "Close");
  EXPECT_TRUE(tip.HasTool(1));
  // Changed before the tip is shown, so the text that appears must be the new one.
  tip.UpdateTipText(1, "Exit");
  tip.RelayEvent({dialog.hwnd(), WM_MOUSEMOVE, 0, MakeLParam(10, 10)});
  // Stops one millisecond short of the delay, then adds it, which pins the moment the tip appears.
  ui.Advance(Tooltip::kInitialDelayMs - 1);
  EXPECT_EQ(tip.ShownText(), "");
  ui.Advance(1);
  EXPECT_EQ(tip.ShownText(), "Exit");
  EXPECT_TRUE(IsWindowVisible(tip.hwnd()));
  EXPECT_EQ(GetActiveWindow(), dialog.hwnd());  // showing it took no activation
  tip.RelayEvent({dialog.hwnd(), WM_LBUTTONDOWN, 0, MakeLParam(10, 10)});
  EXPECT_FALSE(IsWindowVisible(tip.hwnd()));
  // Switched off, the tip ignores a fresh mouse move even after a full second.
  tip.Activate(false);
  tip.RelayEvent({dialog.hwnd(), WM_MOUSEMOVE, 0, MakeLParam(12, 10)});
  ui.Advance(1000);
  EXPECT_EQ(tip.ShownText(), "");
}

TEST_F(ControlsTest, BrowserFrameRecordsWhereItWasSentAndOpensNothing) {
  BrowserFrame browser;
  ASSERT_TRUE(browser.CreateControl(dialog.hwnd(), 0, {0, 0, 200, 100}));
  // The address is kept as given, query included, and one navigation makes one history entry.
  browser.Navigate("http://127.0.0.1/cgi-bin/operating.cgi?lang=en");
  EXPECT_EQ(browser.location(), "http://127.0.0.1/cgi-bin/operating.cgi?lang=en");
  EXPECT_EQ(browser.history().size(), 1u);
}

TEST(MenuModelTest, ItemsStatesAndSubmenusByCommandAndPosition) {
  MenuHandle top = Menu::Create();
  MenuHandle sub = Menu::Create();
  sub->Append(MF_STRING | MF_CHECKED, 2001, "&Main screen");
  sub->Append(MF_STRING, 2002, "&Extended screen");
  top->Append(MF_STRING, 1001, "&Search");
  top->Append(MF_SEPARATOR, 0, "");
  // top and sub refer to the same submenu, so changes made by command through top can be checked
  // on sub.
  top->Append(MF_POPUP, 0, "&Projection", sub);
  top->Append(MF_STRING | MF_GRAYED, 1002, "E&xit");
  EXPECT_EQ(top->GetItemCount(), 4);
  EXPECT_EQ(top->GetItemId(2), kMenuItemNotFound);  // a popup has no command
  EXPECT_EQ(top->GetSubMenu(2), sub);
  EXPECT_TRUE(top->ItemAt(1)->separator);
  // By command: found in the submenu too.
  EXPECT_EQ(top->CheckItem(2001, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(top->CheckItem(2002, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(sub->GetState(2002, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(top->EnableItem(1002, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(top->GetState(3, MF_BYPOSITION), 0u);
  // For a popup the state also carries the number of its items in the next byte, here 2 shifted
  // left by 8.
  EXPECT_EQ(top->GetState(2, MF_BYPOSITION), MF_POPUP | (2u << 8));
  EXPECT_EQ(top->CheckItem(9999, MF_BYCOMMAND | MF_CHECKED), kMenuItemNotFound);
  EXPECT_TRUE(top->Delete(2002, MF_BYCOMMAND));
  EXPECT_EQ(sub->GetItemCount(), 1);
  // Removing the first item moves the others up, so the separator goes from position 1 to 0.
  EXPECT_TRUE(top->Delete(0, MF_BYPOSITION));
  EXPECT_TRUE(top->ItemAt(0)->separator);
  // Three items are left, and a position past them deletes nothing and returns false.
  EXPECT_FALSE(top->Delete(10, MF_BYPOSITION));
}

}  // namespace
}  // namespace velmora::platform::testing
