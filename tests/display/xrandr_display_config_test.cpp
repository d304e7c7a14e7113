// The display-configuration functions on a real X server (Xvfb) through XRandR.
#include <gtest/gtest.h>

#include "platform/display/DisplayConfig.h"
#include "platform/display/xrandr_display_config.h"
#include "tests/support/required_tool.h"
#include "tests/support/xvfb.h"

namespace {

namespace vp = velmora::platform;

// Runs the same display-configuration functions against a live X server, where the single output
// is already in use, so the tests cover reading, refusing and reapplying rather than a successful
// extension. SetUp drops any installed backend before binding, so that the functions choose the
// real one, and a failed bind keeps the test body from running. TearDown drops it again, so no
// test inherits another's backend.
class XRandRDisplayConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (velmora::testing::SharedXvfbDisplay().empty())
      VELMORA_SKIP_WITHOUT_TOOL("Xvfb");
    DisplayConfigUseBackend(nullptr);
    ASSERT_TRUE(DisplayConfigBind());
  }
  void TearDown() override { DisplayConfigUseBackend(nullptr); }
};

TEST_F(XRandRDisplayConfigTest, ReportsTheScreenAsOneDisplay) {
  EXPECT_EQ(GetDisplayDeviceCount(), 1);
  EXPECT_EQ(FindPrimaryDisplayIndex(), 1);
  EXPECT_EQ(GetDisplaySourceCount(), 1);
  int width = 0, height = 0, bits = 0, x = 0, y = 0;
  ASSERT_EQ(GetDisplayDeviceInfo(1, width, height, bits, x, y), 1);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  EXPECT_EQ(bits, 32);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(XRandRDisplayConfigTest, NothingToExtendOntoWithTheOnlyOutputInUse) {
  const auto targets = ListDisplayTargets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_TRUE(targets[0].status_flags & vp::kDisplayTargetInUse);
  // The one listed target is in use, so the attach has no candidate and the index stays 0.
  EXPECT_FALSE(AttachVirtualDisplay());
  EXPECT_EQ(GetVirtualDisplayIndex(), 0);
  // The adapter comes from the listed target, so a wrong adapter does not account for the refusal.
  EXPECT_FALSE(SetTargetPersistence(7, targets[0].adapter.low, targets[0].adapter.high, true));
}

TEST_F(XRandRDisplayConfigTest, KeepsOrRefusesAResolution) {
  EXPECT_TRUE(RestoreDisplayResolution(1, 1920, 1080));
  EXPECT_TRUE(CommitDisplaySnapshot());                  // applies the same configuration again
  EXPECT_FALSE(RestoreDisplayResolution(1, 1000, 500));  // no such mode
  // Succeeds only if the refused 1000x500 was kept out of the snapshot; the size is then read back
  // to confirm it.
  EXPECT_TRUE(CommitDisplaySnapshot());
  int width = 0, height = 0, bits = 0, x = 0, y = 0;
  ASSERT_EQ(GetDisplayDeviceInfo(1, width, height, bits, x, y), 1);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
}

// Stands outside the fixture because it opens the backend directly and needs no running server. A
// failed connection is reported as a null pointer.
TEST(XRandRDisplayConfigOpenTest, AMissingDisplayGivesNoBackend) {
  EXPECT_EQ(vp::XRandRDisplayConfig::Open(":9999"), nullptr);
}

}  // namespace
