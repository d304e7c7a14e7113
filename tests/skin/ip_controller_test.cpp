// The IP address control: press notification to the dialog, address byte order and typing.
#include <gtest/gtest.h>

#include "skin/CQZIPController.h"
#include "tests/ui/ui_test_support.h"

namespace {

namespace vp = velmora::platform;
using velmora::platform::testing::HeadlessUi;
using velmora::platform::testing::RecordingWindow;
using velmora::platform::testing::TopLevel;

class IpControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(TopLevel({100, 100, 500, 300})));
    ASSERT_TRUE(control.CreateControl(dialog.hwnd(), {40, 50, 200, 72}, CQZIPController::kCtrlId));
    ui.Pump();
    dialog.Clear();
  }
  HeadlessUi ui;
  RecordingWindow dialog;
  CQZIPController control;
};

TEST_F(IpControllerTest, PressOnAnyFieldNotifiesTheDialogAndReachesTheFieldAsFarRight) {
  for (int i = 0; i < IpAddressControl::kFields; ++i) {
    SCOPED_TRACE(i);
    dialog.Clear();
    const vp::Rect field = vp::GetWindowRect(control.Field(i)->hwnd());
    // The press as a modal loop would see it: pre-translated, then dispatched.
    vp::Message press{control.Field(i)->hwnd(), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON,
                      vp::MakeLParam(3, 4)};
    EXPECT_FALSE(vp::WindowSystem::Current()->PreTranslate(press));
    EXPECT_EQ(press.wparam, 1006u);
    EXPECT_EQ(press.lparam, 1006);
    // Through real input as well.
    ui.backend().Click({100 + 40 + field.left + 3, 100 + 50 + field.top + 3});
    ui.Pump();
    const auto commands = dialog.Of({vp::WM_COMMAND});
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].w, 1006u);
    EXPECT_EQ(commands[0].l, 1006);
    EXPECT_EQ(vp::GetFocus(), control.Field(i)->hwnd());
  }
  // Other messages and other windows are left alone.
  vp::Message move{control.Field(0)->hwnd(), vp::WM_MOUSEMOVE, 0, vp::MakeLParam(3, 4)};
  vp::WindowSystem::Current()->PreTranslate(move);
  EXPECT_EQ(move.lparam, vp::MakeLParam(3, 4));
  vp::Message elsewhere{dialog.hwnd(), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON, vp::MakeLParam(3, 4)};
  vp::WindowSystem::Current()->PreTranslate(elsewhere);
  EXPECT_EQ(elsewhere.lparam, vp::MakeLParam(3, 4));
}

TEST_F(IpControllerTest, AddressOctetsRunFromTheFirstFieldToTheLast) {
  control.SetAddress(0xC0A80102);
  EXPECT_EQ(control.Field(0)->text(), "192");
  EXPECT_EQ(control.Field(1)->text(), "168");
  EXPECT_EQ(control.Field(2)->text(), "1");
  EXPECT_EQ(control.Field(3)->text(), "2");
  uint32_t address = 0;
  EXPECT_EQ(control.GetAddress(address), 4);
  EXPECT_EQ(address, 0xC0A80102u);

  control.ClearAddress();
  EXPECT_TRUE(control.IsBlank());
  vp::SetFocus(control.Field(0)->hwnd());
  // The third field stops at 255 and moves on by itself.
  for (const char ch : std::string("10.0.3007")) {
    ui.backend().TypeText(std::string(1, ch));
    ui.Pump();
  }
  EXPECT_EQ(control.GetAddress(address), 4);
  EXPECT_EQ(address, 0x0A00FF07u);
}

TEST_F(IpControllerTest, MovingKeepsTheRectangleCurrent) {
  vp::MoveWindow(control.hwnd(), {60, 80, 220, 102}, true);
  EXPECT_EQ(control.m_rect, (vp::Rect{60, 80, 220, 102}));
}

}  // namespace
