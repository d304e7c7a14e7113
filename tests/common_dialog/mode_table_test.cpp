// Every mode opened headless: title, window rectangle, keep-above, taskbar entry, opacity,
// shape and the elements made from its table; a picture of each goes to the test artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "dialogs/common_dialog/common_dlg_mode.h"
#include "dialogs/layout/layout_tables.h"
#include "platform/gfx/region.h"
#include "platform/ui/messages.h"
#include "skin/CQZText.h"
#include "tests/common_dialog/common_dialog_fixture.h"

using velmora::dialogs::CommonDlgLayoutTable;
using velmora::dialogs::SkinLayoutRecord;
namespace skin_element_class = velmora::dialogs::skin_element_class;

namespace common_dialog_test {
namespace {

// Opens the dialog in one mode after another on a headless screen of 1280 by 720 and compares the
// window state kept by the backend with the rows of kModes. The expected contents come from
// CommonDlgLayoutTable itself: SkinRecordNames picks out the skin elements, and the records left
// over must exist as native controls. Mode 16 takes its place from an owner window, and the
// profile lists vary with SIZE and Windows version, so these have tests of their own.
struct ModeCase {
  int mode;
  const char* title;
  int width;
  int height;
  bool keep_above;
  bool tool_window;
};

// SIZE is 6 and the system is Windows 7 (Vista family): modes 13 and 15 are 200 + 40 * 2 high.
const ModeCase kModes[] = {
    {1, "Connect to a Access Point", 350, 199, false, false},
    {2, "Available Server List", 350, 222, false, false},
    {3, "", 368, 266, false, false},
    {4, "Network Security", 350, 199, false, false},
    {5, "About", 350, 199, false, false},
    {6, "Login", 350, 199, false, false},
    {7, "Profile Manager", 350, 250, false, false},
    {8, "Warrning", 453, 148, false, true},
    {9, "Warrning", 453, 148, false, true},
    {10, "Warrning", 459, 178, false, true},
    {11, "", 368, 266, false, true},
    {12, "Warrning", 459, 178, false, true},
    {13, "Profile Manager", 350, 280, false, false},
    {14, "Network Security", 350, 199, false, false},
    {15, "Profile Manager", 350, 280, false, false},
    {17, "", 453, 362, true, false},
    {18, "Send Audio Display", 459, 178, false, false},
    {19, "Send Audio Display", 453, 148, false, false},
    {22, "Detect VAC", 453, 148, false, false},
    {24, "Info", 309, 149, false, false},
};

// Reads the table for the given SIZE and os code 17, in table order, up to its end record. Records
// of other classes become native controls and are left out, because ElementNames does not report
// them.
std::vector<std::string> SkinRecordNames(int mode, int size) {
  std::vector<std::string> names;
  for (const SkinLayoutRecord& r : CommonDlgLayoutTable(mode, size, 17)) {
    if (r.IsEnd())
      break;
    if (r.m_szClass == skin_element_class::kText || r.m_szClass == skin_element_class::kImage ||
        r.m_szClass == skin_element_class::kButton)
      names.push_back(r.m_szName);
  }
  return names;
}

// EXPECT rather than ASSERT: a picture that cannot be saved fails the test but lets the remaining
// modes run.
void SaveArtefact(vp::HeadlessBackend& backend, vp::Hwnd hwnd, int mode) {
  const fs::path folder = fs::path(VELMORA_ARTEFACT_DIR) / "common-dialog";
  fs::create_directories(folder);
  EXPECT_TRUE(backend.SavePng(hwnd, (folder / ("mode-" + std::to_string(mode) + ".png")).string()));
}

TEST_F(CommonDialogTest, EveryModeOpensWithItsTitlePlaceAndElements) {
  for (const ModeCase& c : kModes) {
    // Names the mode in a failure message. An ASSERT that fails below ends the whole test, so the
    // modes after it are then not checked.
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // The message texts; pages of other families take none.
    velmora::dialogs::CommonDlgSetup setup =
        Setup(c.mode, velmora::dialogs::MessageSetup{"Title", "Message text"});
    setup.device = &device_;
    auto dialog = Make(setup);
    ASSERT_TRUE(dialog->Open());
    ui_.Pump();
    const auto state = ui_.backend().State(dialog->hwnd());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->title, c.title);
    // The window is centred with whole-number division: mode 1 is 350 by 199, so it lies at (1280
    // - 350) / 2 = 465 and (720 - 199) / 2 = 260.
    EXPECT_EQ(state->rect,
              vp::Rect::FromXywh((1280 - c.width) / 2, (720 - c.height) / 2, c.width, c.height));
    EXPECT_TRUE(state->visible);
    EXPECT_EQ(state->keep_above, c.keep_above);
    EXPECT_EQ((state->ex_style & vp::WS_EX_TOOLWINDOW) != 0, c.tool_window);
    EXPECT_EQ(state->opacity, 255);
    EXPECT_FALSE(state->shape.has_value());
    EXPECT_EQ(ElementNames(*dialog), SkinRecordNames(c.mode, 6));
    // Native controls named by the table are shown at their record's place.
    for (const SkinLayoutRecord& r : CommonDlgLayoutTable(c.mode, 6, 17)) {
      if (r.IsEnd())
        break;
      if (r.m_szClass == skin_element_class::kText || r.m_szClass == skin_element_class::kImage ||
          r.m_szClass == skin_element_class::kButton)
        continue;
      vp::Window* control = dialog->NativeControlByName(r.m_szName);
      ASSERT_NE(control, nullptr) << r.m_szName;
      EXPECT_TRUE(vp::IsWindowVisible(control->hwnd())) << r.m_szName;
      // A combo box's record height counts its open list; the Vista family refits the lists.
      const int height = r.m_szClass == skin_element_class::kCombo ? 20 : r.m_nHeight;
      if (r.m_szName != "SERVER_LIST") {
        // The record's coordinates are compared without adding the dialog's place on the screen,
        // so the rectangle is relative to the dialog. A combo box counts as at most 20 high: a
        // record of 100 gives 20, one of 12 stays 12.
        EXPECT_EQ(vp::GetWindowRect(control->hwnd()),
                  vp::Rect::FromXywh(r.m_nX, r.m_nY, r.m_nWidth, std::min(height, r.m_nHeight)))
            << r.m_szName;
      }
    }
    SaveArtefact(ui_.backend(), dialog->hwnd(), c.mode);
  }
}

TEST_F(CommonDialogTest, ReconnectNoticeLiesOverItsOwnerRoundAndHalfTransparent) {
  // Declared before the dialog, so the owner window is destroyed after the notice that lies over
  // it.
  vp::testing::RecordingWindow main_window;
  ASSERT_TRUE(main_window.Create(vp::testing::TopLevel(vp::Rect::FromXywh(40, 60, 320, 86))));
  auto dialog = Make(Setup(16, velmora::dialogs::ReconnectNoticeSetup{main_window.hwnd()}));
  ASSERT_TRUE(dialog->Open());
  ui_.Pump();
  const auto state = ui_.backend().State(dialog->hwnd());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->title, "Auto Reconnecting");
  EXPECT_EQ(state->rect, vp::Rect::FromXywh(40, 60, 320, 86));
  EXPECT_EQ(state->opacity, 150);
  ASSERT_TRUE(state->shape);
  // The shape is in the window's own coordinates and reaches one further each way than its 320 by
  // 86.
  EXPECT_EQ(state->shape->Bounds(), vp::Rect(0, 0, 321, 87));
  EXPECT_FALSE(state->shape->Contains({0, 0}));  // the rounded corner
  EXPECT_EQ(ElementNames(*dialog), SkinRecordNames(16, 6));
  SaveArtefact(ui_.backend(), dialog->hwnd(), 16);
}

// With os codes 16 and 18 the height is 200 plus 20 for each unit of SIZE above 2: SIZE 4 gives
// 200 + 40 = 240, SIZE 20 gives 200 + 360 = 560. SIZE 9 and a blank SIZE have no layout, so the
// window stays at 368 by 266.
TEST_F(CommonDialogTest, ProfileListsFollowSizeAndFamily) {
  const struct {
    int mode;
    const char* size;
    int os_code;
    std::optional<int> height;  // nullopt: template size, no elements
  } cases[] = {
      {13, "2", 14, 199},  {13, "6", 14, 240},          {13, "20", 14, 480},
      {15, "2", 14, 200},  {15, "8", 14, 280},          {13, "4", 16, 240},
      {15, "20", 18, 560}, {13, "9", 17, std::nullopt}, {15, "", 17, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " SIZE " + c.size + " os " + std::to_string(c.os_code));
    WriteJxsIni(std::string("[JXS]\nSIZE=") + c.size + "\n");
    vp::FixedWindowsVersion version(VersionOfCode(c.os_code));
    // Declared after the version it refers to, so it ends first, and the next round can put its
    // own version in place.
    vp::ScopedWindowsVersionProvider use(version);
    auto dialog = Open(c.mode);
    const auto state = ui_.backend().State(dialog->hwnd());
    EXPECT_EQ(state->title, "Profile Manager");
    const int height = c.height.value_or(266);
    const int width = c.height ? 350 : 368;
    EXPECT_EQ(state->rect,
              vp::Rect::FromXywh((1280 - width) / 2, (720 - height) / 2, width, height));
    EXPECT_EQ(dialog->m_vecChildren.empty(), !c.height.has_value());
  }
}

}  // namespace
}  // namespace common_dialog_test
