// The virtual display on the program's display configuration, over its in-memory system.
#include <memory>

#include <gtest/gtest.h>

#include "desktop/display_config_extended_display.h"
#include "desktop/virtual_display.h"
#include "platform/core/shared_library.h"
#include "platform/display/DisplayConfig.h"
#include "platform/display/fake_display_config.h"

namespace velmora::desktop {
namespace {

namespace vp = velmora::platform;

constexpr uint32_t kPrimaryTarget = 10;
// Not in use at the start; whether it can be extended onto depends on the flags given to Install.
constexpr uint32_t kSpareTarget = 11;

// Each test calls Install first, because configuration_ takes no backend of its own and works on
// the one set for the whole process.
class VirtualDisplayConfigTest : public ::testing::Test {
 protected:
  // One desktop shown on target 10; a second desktop part and target 11 are unused.
  vp::FakeDisplayConfig& Install(uint32_t spare_target_flags) {
    auto fake = std::make_unique<vp::FakeDisplayConfig>();
    fake->AddSource(0, "DISPLAY1");
    fake->AddSource(1, "DISPLAY2");
    fake->AddTarget(kPrimaryTarget, 0);
    fake->AddTarget(kSpareTarget, spare_target_flags);
    fake->Activate({0, kPrimaryTarget, 1920, 1080, 0, 0});
    fake->AddDevice("DISPLAY1", vp::kDisplayDevicePrimary | vp::kDisplayDeviceAttachedToDesktop);
    fake->AddDevice("DISPLAY2", 0);
    // Taken before the move: ownership passes on but the object stays where it is, so the
    // reference holds until TearDown replaces the backend.
    vp::FakeDisplayConfig& installed = *fake;
    DisplayConfigUseBackend(std::move(fake));
    return installed;
  }
  void TearDown() override { DisplayConfigUseBackend(nullptr); }

  DisplayConfigExtendedDisplay configuration_;
  // Opens the same library file that SetUp loads from this folder, so the answers set and the
  // calls counted here are those of the plug-in VirtualDisplay uses.
  vp::SharedLibrary driver_{std::filesystem::path(FAKE_DRIVER_FOLDER) /
                            kVirtualDisplayDriverLibrary};
};

// Detection reports the driver as needed because no extended display is attached, yet activation
// succeeds on the free target first, so the driver is never switched on.
TEST_F(VirtualDisplayConfigTest, Windows7ExtendsOntoAFreeTargetAndDetachesIt) {
  auto& system = Install(vp::kDisplayTargetForcible | vp::kDisplayTargetForcedAvailabilitySystem);
  // Detection and activation would answer 1 and deactivation 2.
  driver_.Symbol<void(int, int, int, const char*)>("FakeVirtDesk_Reset")(1, 1, 2, "DISPLAY2");
  VirtualDisplay display(configuration_);
  display.SetUp(17, FAKE_DRIVER_FOLDER);

  ASSERT_TRUE(display.DetectVirtualDisplay());
  EXPECT_TRUE(display.driver_needed());
  EXPECT_EQ(display.ActivateVirtualDisplay(), kResultOk);
  EXPECT_FALSE(display.driver_active());
  EXPECT_EQ(driver_.Symbol<int(const char*)>("FakeVirtDesk_Calls")("ActivateMDriver"), 0);
  EXPECT_TRUE(GetVirtualDisplayState().attached);
  // Target 10 and the newly extended target 11.
  EXPECT_EQ(system.active_paths().size(), 2u);

  // A display change activates again: the extension stays as it is.
  EXPECT_EQ(display.ActivateVirtualDisplay(), kResultOk);
  EXPECT_EQ(system.active_paths().size(), 2u);

  EXPECT_EQ(display.DeactivateVirtualDisplay(), 2);  // the driver's answer
  EXPECT_FALSE(GetVirtualDisplayState().attached);
  EXPECT_EQ(system.active_paths().size(), 1u);
}

// The folder holds no plug-in either, so deactivation has no driver answer to pass on and fails as
// well.
TEST_F(VirtualDisplayConfigTest, Windows7WithoutTargetOrDriverFails) {
  Install(0);  // the spare target can be neither used nor forced
  VirtualDisplay display(configuration_);
  display.SetUp(17, "/nonexistent");
  EXPECT_FALSE(display.DetectVirtualDisplay());
  EXPECT_EQ(display.ActivateVirtualDisplay(), kResultFail);
  EXPECT_FALSE(GetVirtualDisplayState().attached);
  EXPECT_EQ(display.DeactivateVirtualDisplay(), kResultFail);
}

// Order matters because display numbers are positions in this list, counted from 1.
TEST_F(VirtualDisplayConfigTest, DeviceListKeepsOrderAndFlags) {
  Install(0);
  const auto devices = configuration_.ListDisplayDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].device_name, "DISPLAY1");
  EXPECT_TRUE(devices[0].primary && devices[0].attached_to_desktop);
  EXPECT_EQ(devices[1].device_string, "DISPLAY2");
  EXPECT_FALSE(devices[1].primary || devices[1].attached_to_desktop || devices[1].mirroring_driver);
}

}  // namespace
}  // namespace velmora::desktop
