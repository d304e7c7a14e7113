// The IP address control: press notification to the dialog, the press the field receives,
// address order and typing.
#include <gtest/gtest.h>

#include "platform/ui/modal_loop.h"
#include "skin/CQZIPController.h"
#include "tests/ui/ui_test_support.h"

namespace {

namespace vp = velmora::platform;
using velmora::platform::testing::HeadlessUi;
using velmora::platform::testing::RecordingWindow;
using velmora::platform::testing::TopLevel;

constexpr vp::Point kControlOnScreen{100 + 40, 100 + 50};

class IpControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(TopLevel({100, 100, 500, 300})));
    ASSERT_TRUE(control.CreateAddress(dialog.hwnd(), CQZIPController::kCtrlId, {40, 50, 200, 72}));
    ui.Pump();
    dialog.Clear();
  }
  HeadlessUi ui;
  RecordingWindow dialog;
  CQZIPController control;
};

TEST_F(IpControllerTest, PressOnAnyFieldNotifiesTheDialogOnceAndReachesTheFieldAsFarRight) {
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    dialog.Clear();
    const vp::Rect field = vp::GetWindowRect(control.field(i));
    // The press as the loop pre-translates it for the field.
    vp::Message press{control.field(i), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON, vp::MakeLParam(3, 4)};
    EXPECT_FALSE(vp::WindowSystem::Current()->PreTranslate(press));
    EXPECT_EQ(press.wparam, 1006u);
    EXPECT_EQ(press.lparam, 1006);
    dialog.Clear();
    // Through real input: one notification per press.
    ui.backend().Click({kControlOnScreen.x + field.left + 3, kControlOnScreen.y + field.top + 3});
    ui.Pump();
    const auto commands = dialog.Of({vp::WM_COMMAND});
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].w, 1006u);
    EXPECT_EQ(commands[0].l, 1006);
    EXPECT_EQ(vp::GetFocus(), control.field(i)) << "the field still takes its press";
  }
  // A press between two fields lands on the control itself: reported once as well.
  dialog.Clear();
  const vp::Rect first = vp::GetWindowRect(control.field(0));
  ui.backend().Click({kControlOnScreen.x + first.right + 1, kControlOnScreen.y + 5});
  ui.Pump();
  EXPECT_EQ(dialog.Of({vp::WM_COMMAND}).size(), 1u);
  // Other messages and other windows are left alone.
  vp::Message move{control.field(0), vp::WM_MOUSEMOVE, 0, vp::MakeLParam(3, 4)};
  vp::WindowSystem::Current()->PreTranslate(move);
  EXPECT_EQ(move.lparam, vp::MakeLParam(3, 4));
  vp::Message elsewhere{dialog.hwnd(), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON, vp::MakeLParam(3, 4)};
  vp::WindowSystem::Current()->PreTranslate(elsewhere);
  EXPECT_EQ(elsewhere.lparam, vp::MakeLParam(3, 4));
}

TEST_F(IpControllerTest, OctetsRunFromTheFirstFieldAndTypingMovesOn) {
  control.SetAddress({192, 168, 1, 2});
  std::array<uint8_t, 4> address{};
  EXPECT_EQ(control.GetAddress(address), 4);
  EXPECT_EQ(address, (std::array<uint8_t, 4>{192, 168, 1, 2}));

  control.ClearAddress();
  EXPECT_TRUE(control.IsBlank());
  vp::SetFocus(control.field(0));
  // A third digit moves on by itself; a field above 255 becomes 255.
  for (const char ch : std::string("10.0.3007")) {
    ui.backend().TypeText(std::string(1, ch));
    ui.Pump();
  }
  EXPECT_EQ(control.GetAddress(address), 4);
  EXPECT_EQ(address, (std::array<uint8_t, 4>{10, 0, 255, 7}));
}

TEST_F(IpControllerTest, MovingKeepsTheRectangleCurrent) {
  vp::MoveWindow(control.hwnd(), {60, 80, 220, 102}, true);
  EXPECT_EQ(control.m_rect, (vp::Rect{60, 80, 220, 102}));
}

}  // namespace
