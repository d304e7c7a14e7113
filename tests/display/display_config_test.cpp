// The display-configuration functions on an in-memory display configuration.
#include "platform/display/DisplayConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/display/fake_display_config.h"

namespace {

using velmora::platform::FakeDisplayConfig;
namespace vp = velmora::platform;

// Drives the free display-configuration functions against a scripted in-memory backend, so that
// attaching, detaching, restoring and querying can be checked without real displays. Install
// builds the same small topology for nearly every test, hands it to the functions as their backend
// and keeps a raw pointer for scripting refusals and reading back recorded calls. The functions
// share one virtual display state outside the fixture, so TearDown removes the backend after each
// test. Device indices count from 1 while source ids count from 0, so source 1 is device 2.
constexpr uint32_t kPrimaryTarget = 10;
constexpr uint32_t kSpareTarget = 11;
// With both bits set, an attach needs no persistence call. With the forcible bit alone it must
// first make the target persistent, as the table below shows.
constexpr uint32_t kAvailable =
    vp::kDisplayTargetForcible | vp::kDisplayTargetForcedAvailabilitySystem;

std::vector<uint32_t> ApplyFlags(const FakeDisplayConfig& fake) {
  std::vector<uint32_t> flags;
  for (const auto& call : fake.apply_calls())
    flags.push_back(call.flags);
  return flags;
}

class DisplayConfigTest : public ::testing::Test {
 protected:
  // One desktop (source 0, 1920x1080) shown on target 10; source 1 and target 11 unused, with the
  // given flags for target 11.
  FakeDisplayConfig& Install(uint32_t spare_target_flags) {
    auto fake = std::make_unique<FakeDisplayConfig>();
    fake->AddSource(0, "DISPLAY1");
    fake->AddSource(1, "DISPLAY2");
    fake->AddTarget(kPrimaryTarget, 0);
    fake->AddTarget(kSpareTarget, spare_target_flags);
    fake->Activate({0, kPrimaryTarget, 1920, 1080, 0, 0});
    fake->AddDevice("DISPLAY1", vp::kDisplayDevicePrimary | vp::kDisplayDeviceAttachedToDesktop);
    fake->AddDevice("DISPLAY2", 0);
    // Taken before the move, which leaves the local pointer empty. The installed backend owns the
    // object from then on.
    fake_ = fake.get();
    DisplayConfigUseBackend(std::move(fake));
    return *fake_;
  }
  void TearDown() override { DisplayConfigUseBackend(nullptr); }

  FakeDisplayConfig* fake_ = nullptr;
};

// Each row installs a fresh fake and attaches once. The third row ends attached and the fourth
// attaches again with no detach between, so the table relies on installing a backend to clear the
// earlier state.
TEST_F(DisplayConfigTest, AttachesToWhatTheTopologyOffers) {
  struct Row {
    const char* name;
    uint32_t spare_flags;
    bool spare_in_use;
    bool refuse_target;
    bool refuse_persistence;
    bool attached;
    bool persistence;
    // Expected calls in order, as target id and whether persistence is switched on. A refused
    // target gives {11, true} then {11, false}, the second undoing the first; refused persistence
    // has nothing to undo.
    std::vector<std::pair<uint32_t, bool>> persistence_calls;
  };
  const Row rows[] = {
      {"every target in use", kAvailable, true, false, false, false, false, {}},
      {"an unused target that is not forcible", 0, false, false, false, false, false, {}},
      {"an available target", kAvailable, false, false, false, true, false, {}},
      {"a forcible target is made persistent first",
       vp::kDisplayTargetForcible,
       false,
       false,
       false,
       true,
       true,
       {{kSpareTarget, true}}},
      {"a forcible target the system refuses",
       vp::kDisplayTargetForcible,
       false,
       true,
       false,
       false,
       false,
       {{kSpareTarget, true}, {kSpareTarget, false}}},
      {"a forcible target whose persistence is refused",
       vp::kDisplayTargetForcible,
       false,
       false,
       true,
       false,
       false,
       {{kSpareTarget, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeDisplayConfig& fake = Install(row.spare_flags);
    // Uses up target 11 as well, placed at x = 1920 beside the first desktop, which leaves the
    // attach no unused target.
    if (row.spare_in_use)
      fake.Activate({1, kSpareTarget, 1920, 1080, 1920, 0});
    if (row.refuse_target)
      fake.RefuseTarget(kSpareTarget);
    if (row.refuse_persistence)
      fake.RefusePersistence(kSpareTarget);

    EXPECT_EQ(AttachVirtualDisplay(), row.attached);
    const VirtualDisplayState& state = GetVirtualDisplayState();
    EXPECT_EQ(state.attached, row.attached);
    EXPECT_EQ(state.persistence, row.persistence);
    EXPECT_EQ(fake.persistence_calls(), row.persistence_calls);
    // A target whose extension failed is left as it was found.
    EXPECT_EQ(fake.TargetFlags(kSpareTarget) & vp::kDisplayTargetForcedAvailabilityBoot,
              row.persistence ? vp::kDisplayTargetForcedAvailabilityBoot : 0u);
    if (row.attached) {
      // Fatal on purpose: the next line indexes the second path, which would be out of range if
      // the extension had not happened.
      ASSERT_EQ(fake.active_paths().size(), 2u);
      const auto& extended = fake.active_paths()[1];
      EXPECT_EQ(extended.source_id, 1u);
      EXPECT_EQ(extended.target_id, kSpareTarget);
      EXPECT_EQ(extended.x, 1920);  // to the right of the first desktop part
      EXPECT_EQ(state.source_id, 1u);
      EXPECT_EQ(GetVirtualDisplayIndex(), 2);
    } else {
      EXPECT_EQ(GetVirtualDisplayIndex(), 0);
      // Calls without the apply bit are tolerated here, and so is an empty list. Only a call that
      // would change the configuration fails the row.
      for (uint32_t flags : ApplyFlags(fake))
        EXPECT_EQ(flags & vp::kDisplayApply, 0u);  // nothing was changed
    }
  }
}

TEST_F(DisplayConfigTest, ExtendsOnlyOntoTheRequestedAdapter) {
  FakeDisplayConfig& fake = Install(kAvailable);
  // Differs from the fake's adapter only in the low half. The failed request must leave target 11
  // free, or the next line could not succeed.
  EXPECT_FALSE(ExtendToDisplayTarget(fake.adapter().low + 1, 0));
  EXPECT_TRUE(ExtendToDisplayTarget(fake.adapter().low, fake.adapter().high));
}

TEST_F(DisplayConfigTest, ASecondAttachChangesNothing) {
  FakeDisplayConfig& fake = Install(kAvailable);
  ASSERT_TRUE(AttachVirtualDisplay());
  const size_t calls = fake.apply_calls().size();
  EXPECT_FALSE(AttachVirtualDisplay());
  // An unchanged total means that the second attempt fails before it makes any apply call.
  EXPECT_EQ(fake.apply_calls().size(), calls);
}

TEST_F(DisplayConfigTest, DetachUndoesTheExtensionAndThePersistence) {
  // Starts from a forcible target so that the attach has switched persistence on and the detach
  // has something to switch off.
  FakeDisplayConfig& fake = Install(vp::kDisplayTargetForcible);
  ASSERT_TRUE(AttachVirtualDisplay());
  EXPECT_THAT(ApplyFlags(fake), ::testing::Contains(0x884u));
  EXPECT_TRUE(DetachDisplayTarget(GetVirtualDisplayState()));
  EXPECT_FALSE(GetVirtualDisplayState().attached);
  EXPECT_FALSE(GetVirtualDisplayState().persistence);
  EXPECT_EQ(fake.active_paths().size(), 1u);
  EXPECT_EQ(fake.persistence_calls().back(), std::make_pair(kSpareTarget, false));
  // Compares the whole flag word, so a leftover boot availability bit would fail here.
  EXPECT_EQ(fake.TargetFlags(kSpareTarget), vp::kDisplayTargetForcible);
  // Detaching what is detached is done at once.
  EXPECT_TRUE(DetachDisplayTarget(GetVirtualDisplayState()));
}

TEST_F(DisplayConfigTest, AttachSetsBackAChangedPrimaryResolution) {
  FakeDisplayConfig& fake = Install(vp::kDisplayTargetForcible);
  // Makes the fake shrink the first desktop from 1920x1080 to 1280x720 as a side effect of
  // extending, which the attach then has to reverse.
  fake.ResizeFirstOnExtend(1280, 720);
  ASSERT_TRUE(AttachVirtualDisplay());
  int width = 0, height = 0, bits = 0, x = 0, y = 0;
  ASSERT_EQ(GetDisplayDeviceInfo(FindPrimaryDisplayIndex(), width, height, bits, x, y), 1);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  // Setting the size back must not drop the new extension.
  EXPECT_EQ(fake.active_paths().size(), 2u);
}

TEST_F(DisplayConfigTest, ARefusedResolutionLeavesTheSnapshotAlone) {
  FakeDisplayConfig& fake = Install(kAvailable);
  fake.AllowSizes({{1920, 1080}});
  EXPECT_FALSE(RestoreDisplayResolution(1, 1024, 768));
  // The commit follows the refusal directly: had 1024x768 stayed in the snapshot, this call would
  // try to apply a size the fake does not allow.
  EXPECT_TRUE(CommitDisplaySnapshot());
  EXPECT_EQ(fake.active_paths()[0].width, 1920u);
  EXPECT_TRUE(RestoreDisplayResolution(1, 1920, 1080));
}

TEST_F(DisplayConfigTest, AnExtendedDisplayTheUserTurnedOffIsNoLongerAttached) {
  FakeDisplayConfig& fake = Install(kAvailable);
  ASSERT_TRUE(AttachVirtualDisplay());
  // Removes the extension behind the functions' back, so the shared state still says attached
  // until it is compared with the active paths.
  fake.Deactivate(1);
  EXPECT_EQ(GetVirtualDisplayIndex(), 0);
  EXPECT_FALSE(GetVirtualDisplayState().attached);
}

// Builds its own list instead of calling Install, with the primary in second place, so that taking
// the first device for the primary would be noticed.
TEST_F(DisplayConfigTest, ReadsTheDisplayDeviceList) {
  auto fake = std::make_unique<FakeDisplayConfig>();
  fake->AddDevice("DISPLAY1", vp::kDisplayDeviceAttachedToDesktop);
  fake->AddDevice("DISPLAY2", vp::kDisplayDevicePrimary | vp::kDisplayDeviceAttachedToDesktop);
  fake->AddDevice("DISPLAY3", 0);
  DisplayConfigUseBackend(std::move(fake));
  EXPECT_EQ(GetDisplayDeviceCount(), 3);
  EXPECT_EQ(FindPrimaryDisplayIndex(), 2);
  EXPECT_TRUE(IsPrimaryDisplayDevice(2));
  EXPECT_FALSE(IsPrimaryDisplayDevice(1));
  EXPECT_FALSE(IsPrimaryDisplayDevice(4));
  EXPECT_EQ(FindDisplayDeviceIndex("DISPLAY3"), 3);
  EXPECT_EQ(FindDisplayDeviceIndex("DISPLAY9"), -1);
  std::string name;
  EXPECT_FALSE(GetDisplayDeviceName(0, name));  // device 0 is not the primary
  EXPECT_TRUE(GetDisplayDeviceName(3, name));
  EXPECT_EQ(name, "DISPLAY3");
  EXPECT_FALSE(GetDisplayDeviceName(4, name));
}

TEST_F(DisplayConfigTest, ARotatedSourceReportsItsSizeExchanged) {
  FakeDisplayConfig& fake = Install(kAvailable);
  // The upright desktop goes first, so that source 0 is not active twice.
  fake.Deactivate(0);
  fake.Activate(
      {0, kPrimaryTarget, 1920, 1080, 0, 0, vp::kDisplayRotation90, vp::kDisplayPixelFormat16});
  const auto sources = BuildDisplaySourceList();
  ASSERT_EQ(sources.size(), 2u);
  // The mode stays 1920x1080; the quarter turn makes the reported size 1080x1920.
  EXPECT_EQ(sources[0].width, 1080);
  EXPECT_EQ(sources[0].height, 1920);
  EXPECT_EQ(sources[0].bits_per_pixel, 16);
  EXPECT_EQ(sources[0].in_use, 1);
  EXPECT_EQ(sources[1].in_use, 0);
  int width = 0, height = 0, bits = 0, x = 0, y = 0;
  // Index 0 is accepted here and gives the primary's size, unlike in GetDisplayDeviceName.
  ASSERT_EQ(GetDisplayDeviceInfo(0, width, height, bits, x, y), 1);
  EXPECT_EQ(width, 1080);
  EXPECT_EQ(height, 1920);
}

TEST_F(DisplayConfigTest, WithoutPathConfigurationNothingAttaches) {
  FakeDisplayConfig& fake = Install(kAvailable);
  fake.SetHasPathConfiguration(false);
  EXPECT_FALSE(DisplayConfigBind());
  EXPECT_FALSE(AttachVirtualDisplay());
  EXPECT_EQ(GetDisplaySourceCount(), 2);  // the device count
  int width = 0, height = 0, bits = 0, x = 0, y = 0;
  EXPECT_EQ(GetDisplayDeviceInfo(1, width, height, bits, x, y), 0);
  EXPECT_TRUE(CommitDisplaySnapshot());
  // Set by hand because the attach above failed. It separates the two results: 0 when nothing is
  // attached, -1 when something is but its path cannot be looked up.
  GetVirtualDisplayState().attached = true;
  EXPECT_EQ(GetVirtualDisplayIndex(), -1);
}

TEST_F(DisplayConfigTest, QueryingAgainWhenTheConfigurationGrew) {
  FakeDisplayConfig& fake = Install(kAvailable);
  // The first size answer is too small for the real data, so the query succeeds only by asking for
  // the sizes again.
  fake.UnderreportSizesOnce();
  uint32_t path_count = 0, mode_count = 0;
  std::vector<vp::DisplayPath> paths;
  std::vector<vp::DisplayMode> modes;
  ASSERT_TRUE(
      QueryDisplayPaths(vp::DisplayQueryScope::kAllPaths, path_count, mode_count, paths, modes));
  // Two sources times two targets give four pairs, of which only source 0 with target 10 is
  // active.
  EXPECT_EQ(path_count, 4u);  // one active path and three inactive pairs
  EXPECT_EQ(mode_count, 2u);
}

}  // namespace
