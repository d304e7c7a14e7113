// Owner selection, the root walk, the child list and picture elements.
#include <gtest/gtest.h>

#include "skin/CQZButton.h"
#include "skin/CQZImage.h"
#include "skin/CQZText.h"
#include "tests/skin/skin_test_dialog.h"
#include "tests/ui/ui_test_support.h"

namespace {

namespace vp = velmora::platform;
using skin_test::SkinTestDialog;

// A strip of `frames` solid frames 4 x 4, frame i in colour FrameColour(i).
vp::Color FrameColour(int i) {
  return vp::Argb(0xFF, static_cast<uint8_t>(40 * (i + 1)), 0x10, 0x20);
}
// A count of 0 or less still gives one frame of 4 by 4, so the strip always has something to draw.
std::shared_ptr<const vp::Surface> SolidStrip(int frames) {
  auto strip = std::make_shared<vp::Surface>(4 * std::max(frames, 1), 4);
  for (int i = 0; i < std::max(frames, 1); ++i) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x)
        strip->SetPixel(4 * i + x, y, FrameColour(i));
    }
  }
  return strip;
}

class ElementTest : public ::testing::Test {
 protected:
  // The dialog's corner is at screen (100, 100) and its size is 320 by 86. Mouse points in these
  // tests are therefore dialog points plus 100.
  void SetUp() override { ASSERT_TRUE(dialog.CreateAt({100, 100, 420, 186})); }
  vp::Color At(int x, int y) { return dialog.back_buffer().Pixel(x, y); }

  velmora::platform::testing::HeadlessUi ui;
  SkinTestDialog dialog;
};

TEST_F(ElementTest, OwnerClassNameChoosesTargetAndClickReceiver) {
  struct Case {
    std::string_view owner_class;
    bool offers_main, offers_common;
    bool expect_drawn;
    const char* expect_call;  // "" for none
  };
  // The owner's class name decides where an element draws and whom it calls, and the two flags
  // decide whether that receiver can be reached. With a known name but no receiver the button is
  // still drawn and the click goes nowhere. With an unknown name it is not drawn either.
  const Case cases[] = {
      {skin_owner_class::kMainDlg, true, true, true, "DoEvent"},
      {skin_owner_class::kCommonDlg, true, true, true, "Clicked"},
      {"CQZSomethingElse", true, true, false, ""},
      {"cqzinmaindlg", true, true, false, ""},  // exact, case-sensitive
      // The name promises a dialog whose side the owner does not offer: nothing is called.
      {skin_owner_class::kMainDlg, false, true, true, ""},
      {skin_owner_class::kCommonDlg, true, false, true, ""},
  };
  int id = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.owner_class) + (c.offers_main ? " main" : "") +
                 (c.offers_common ? " common" : ""));
    dialog.offers_main_window = c.offers_main;
    dialog.offers_common_dialog = c.offers_common;
    dialog.calls.clear();
    dialog.ClearBackBuffer();
    auto* button = dialog.Add<CQZButton>(++id, "SOME_BUTTON", {10, 10, 14, 14}, 0, 1, true, true,
                                         c.owner_class);
    button->m_pImage = SolidStrip(1);
    button->Draw();
    // Compares two truth values: the pixel must show the frame in the cases that expect drawing,
    // and must not show it in the others.
    EXPECT_EQ(At(11, 11) == FrameColour(0), c.expect_drawn);
    ui.backend().Click({111, 111});
    ui.Pump();
    if (*c.expect_call) {
      ASSERT_EQ(dialog.calls.size(), 1u);
      EXPECT_EQ(dialog.calls[0].what, c.expect_call);
      EXPECT_EQ(dialog.calls[0].element, button);
      EXPECT_EQ(dialog.calls[0].value, DOEVENT_CLICK);
    } else {
      EXPECT_TRUE(dialog.calls.empty());
    }
    vp::ShowWindow(button->hwnd(), vp::SW_HIDE);  // out of the way of the next case
  }
}

TEST_F(ElementTest, RootWalkAddsParentPositionsAndStopsAtAMissingParent) {
  auto* root = dialog.Add<CQZButton>(1, "ROOT", {50, 20, 150, 60}, 0, 1, true, false);
  // These pictures live on the stack and are linked through m_pParent alone. They must not be put
  // into m_vecChildren, whose owner would delete them.
  CQZImage child;
  child.m_rect = {5, 6, 9, 10};
  child.m_pParent = root;
  child.m_bVisible = 1;
  child.m_pImage = SolidStrip(1);
  CQZImage grandchild;
  grandchild.m_rect = {1, 2, 5, 6};
  grandchild.m_pParent = &child;
  grandchild.m_bVisible = 1;
  grandchild.m_pImage = SolidStrip(1);

  int x = 0, y = 0;
  // The walk adds the offsets of the grandchild, the child and the root: 1 + 5 + 50 = 56 across
  // and 2 + 6 + 20 = 28 down.
  grandchild.GetAbsolutePosition(x, y);
  EXPECT_EQ(x, 56);
  EXPECT_EQ(y, 28);
  EXPECT_EQ(grandchild.GetRootElement(), root);
  grandchild.Draw();
  EXPECT_EQ(At(56, 28), FrameColour(0)) << "drawn at the absolute position";

  CQZImage orphan;  // not a root and without a parent
  orphan.m_rect = {3, 3, 7, 7};
  orphan.m_bVisible = 1;
  orphan.m_pImage = SolidStrip(1);
  EXPECT_EQ(orphan.GetRootElement(), nullptr);
  // Without a parent the walk ends at once and gives the element's own position. It overwrites x,
  // which still held 56. Drawing, in contrast, needs a root, so the buffer stays clean.
  orphan.GetAbsolutePosition(x, y);
  EXPECT_EQ(x, 3);
  dialog.ClearBackBuffer();
  orphan.Draw();
  EXPECT_EQ(At(4, 4), SkinTestDialog::kBackground);
}

TEST(ElementList, FindsByIdAndIndex) {
  CQZContainer list;
  EXPECT_EQ(list.FindById(7), nullptr);
  EXPECT_EQ(list.GetAt(0), nullptr);
  // Created with new because the list deletes its elements when it goes out of scope.
  auto* first = new CQZImage;
  auto* second = new CQZImage;
  auto* third = new CQZImage;
  // The first and third elements share id 7. The search returns the earlier one, so the order in
  // the list matters when ids repeat.
  first->m_nCtrlID = 7;
  second->m_nCtrlID = 8;
  third->m_nCtrlID = 7;
  list.m_vecChildren = {first, second, third};
  EXPECT_EQ(list.FindById(7), first);
  EXPECT_EQ(list.FindById(8), second);
  EXPECT_EQ(list.FindById(9), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(2), third);
  EXPECT_EQ(list.GetAt(3), nullptr);
}

// The list is the one owner of its elements, in a dialog's list and in a button's alike.
TEST(ElementList, DeletesItsElementsOnceAndOnlyOnce) {
  struct Counted : CQZImage {
    explicit Counted(int& deleted) : deleted_(deleted) {}
    ~Counted() override { ++deleted_; }
    // Refers to the test's counter, which is declared outside the inner blocks and so outlives
    // each element that counts on it.
    int& deleted_;
  };
  int deleted = 0;
  {
    CQZButton button;
    button.m_vecChildren = {new Counted(deleted), new Counted(deleted)};
  }
  EXPECT_EQ(deleted, 2);

  {
    CQZContainer list;
    list.m_vecChildren = {new Counted(deleted)};
    // The list must be empty after the deletion. Pointers left in it would be deleted a second
    // time by the list's destructor at the end of the block.
    list.DeleteChildren();
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(list.m_vecChildren.empty());
    list.m_vecChildren = {new Counted(deleted)};
  }
  EXPECT_EQ(deleted, 4);
}

TEST_F(ElementTest, ShowFrameKeepsItsFrameForRepaintsOfEveryPicture) {
  for (const int id : {10033, 10004}) {
    SCOPED_TRACE(id);
    auto* picture = dialog.Add<CQZImage>(id, "PICTURE", {20, 20, 24, 24}, 0, 4, true, false);
    picture->m_pImage = SolidStrip(4);
    // ShowFrame paints at once, so no Draw is needed before the check.
    picture->ShowFrame(2);
    EXPECT_EQ(At(21, 21), FrameColour(2));
    dialog.ClearBackBuffer();
    picture->Draw();
    EXPECT_EQ(At(21, 21), FrameColour(2)) << "a repaint keeps the shown frame";
    // A frame number outside 0 to 3 selects frame 0. The first value follows a shown frame 2, so
    // there the change is visible.
    for (const int outside : {4, 9, -1}) {
      picture->ShowFrame(outside);
      EXPECT_EQ(At(21, 21), FrameColour(0)) << outside;
    }
    picture->m_bVisible = 0;
    dialog.ClearBackBuffer();
    picture->ShowFrame(1);
    picture->Draw();
    EXPECT_EQ(At(21, 21), SkinTestDialog::kBackground) << "hidden pictures are not drawn";
  }
}

TEST_F(ElementTest, PicturesWithoutImageOrWithOneFrameDrawPredictably) {
  auto* none = dialog.Add<CQZImage>(1, "NONE", {10, 10, 14, 14}, 0, 1, true, false);
  // An element without a picture must survive Draw and leave the background as it was.
  EXPECT_EQ(none->Image(), nullptr);
  none->Draw();
  EXPECT_EQ(At(11, 11), SkinTestDialog::kBackground);
  auto* base = dialog.Add<CQZImage>(2, "BASE", {30, 10, 34, 14}, 0, 0, true, false);
  base->m_pImage = SolidStrip(1);
  base->CQZin::Draw();  // the base draws frame 0 of a strip whose count 0 counts as 1
  EXPECT_EQ(At(31, 11), FrameColour(0));
}

TEST_F(ElementTest, PressOnAPictureReachesNobody) {
  auto* picture = dialog.Add<CQZImage>(3, "PICTURE", {10, 10, 50, 50}, 0, 1, true, true);
  // The picture does have a window, so the silence checked below is not just the result of having
  // nothing to click on.
  ASSERT_TRUE(picture->hwnd());
  ui.backend().Click({120, 120});
  ui.backend().Click({120, 120});  // a double click too
  ui.Pump();
  EXPECT_TRUE(dialog.received.empty());
  EXPECT_TRUE(dialog.calls.empty());
}

TEST_F(ElementTest, TextReleaseInTheCommonDialogGoesToTheDialog) {
  auto* title = dialog.Add<CQZText>(10014, "TITLE", {10, 10, 110, 30}, 0, 1, true, true,
                                    skin_owner_class::kCommonDlg);
  auto* main_text = dialog.Add<CQZText>(10006, "MAIN_TEXT", {10, 40, 110, 60}, 0, 1, true, true,
                                        skin_owner_class::kMainDlg);
  ASSERT_TRUE(title->hwnd() && main_text->hwnd());
  // Dialog point (15, 15), which lies on the title. The later click at (15, 45) lies on the text
  // below it, which belongs to the main window.
  ui.backend().Click({100 + 15, 100 + 15});
  ui.Pump();
  // The title posts its press to the dialog (so it can be moved), then its release.
  ASSERT_EQ(dialog.received, (std::vector<uint32_t>{vp::WM_LBUTTONDOWN, vp::WM_LBUTTONUP}));
  dialog.received.clear();
  ui.backend().Click({100 + 15, 100 + 45});
  ui.Pump();
  EXPECT_TRUE(dialog.received.empty()) << "a text of the main window ignores the mouse";
}

}  // namespace
