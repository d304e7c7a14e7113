/*
 * Drives VirtualDisplay with a scripted device list and a fake driver plug-in, then checks its
 * results, the display numbers and how often the plug-in was called. FakeDisplayConfiguration
 * plays the system, while FakeDriver opens the same library file that VirtualDisplay loads, so
 * both work on one set of answers and counters. That state outlives a single VirtualDisplay, which
 * is why Reset comes before each use. SetUp, with a version code and a plug-in folder, precedes
 * every other call on a display; a full run then detects, activates, asks for the number and
 * deactivates.
 */
#include "desktop/virtual_display.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/shared_library.h"

namespace velmora::desktop {
namespace {

constexpr char kDriverDevice[] = "Virtual Display Adapter";

// Devices from a short text, one letter each: P primary, E extended (attached, neither primary nor
// mirroring), M attached mirroring driver, V the driver's own (mirroring) device, - not attached.
std::vector<DisplayDeviceInfo> Devices(const std::string& letters) {
  std::vector<DisplayDeviceInfo> devices;
  for (char letter : letters) {
    DisplayDeviceInfo device;
    // Numbered from 1 by position, with unattached devices counted too: in "P-E" the last one is
    // OUT-3.
    device.device_name = "OUT-" + std::to_string(devices.size() + 1);
    device.device_string = letter == 'V' ? kDriverDevice : "Monitor";
    device.attached_to_desktop = letter != '-';
    device.primary = letter == 'P';
    device.mirroring_driver = letter == 'M' || letter == 'V';
    devices.push_back(device);
  }
  return devices;
}

// Attaching works once, while a target is free and nothing is remembered, and detaching takes it
// back. The tests fill in the list and the flag directly and read the counters, which also count
// refused attempts.
class FakeDisplayConfiguration final : public ExtendedDisplayConfiguration {
 public:
  std::vector<DisplayDeviceInfo> devices;
  bool target_free = false;  // an unused target can be extended onto
  int index = 0;
  bool remembered = false;
  int attaches = 0, detaches = 0;

  bool AttachVirtualDisplay() override {
    ++attaches;
    if (!target_free || remembered)
      return false;
    DisplayDeviceInfo extension;
    extension.device_name = "OUT-" + std::to_string(devices.size() + 1);
    extension.attached_to_desktop = true;
    // Goes in second place, so the list must not be empty: "P" becomes two devices, and the
    // extension's number, counted from 1, is 2.
    devices.insert(devices.begin() + 1, extension);
    index = 2;
    remembered = true;
    return true;
  }
  int GetVirtualDisplayIndex() override { return index; }
  bool HasRememberedExtendedTarget() override { return remembered; }
  bool DetachRememberedTarget() override {
    ++detaches;
    // Removes the second device whatever it is, so at least two must be listed.
    devices.erase(devices.begin() + 1);
    remembered = false;
    index = 0;
    return true;
  }
  std::vector<DisplayDeviceInfo> ListDisplayDevices() override { return devices; }
};

// The test's own handle on a fake driver plug-in, to set its answers and count its calls.
class FakeDriver {
 public:
  explicit FakeDriver(const char* folder)
      : folder_(folder), library_(std::filesystem::path(folder) / kVirtualDisplayDriverLibrary) {}
  // Also starts the call counts afresh. The defaults are what the scenario table expects back: 1
  // from an activation by the driver, 2 from a deactivation.
  void Reset(int detect, int activate = 1, int deactivate = 2, const char* device = kDriverDevice) {
    library_.Symbol<void(int, int, int, const char*)>("FakeVirtDesk_Reset")(detect, activate,
                                                                            deactivate, device);
  }
  // Takes the plug-in's own entry name, such as DetectMDriver, and gives its calls since the last
  // Reset.
  int Calls(const char* entry) {
    return library_.Symbol<int(const char*)>("FakeVirtDesk_Calls")(entry);
  }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  // Handed to SetUp so that VirtualDisplay loads the same file as library_; with another file,
  // answers and counts would be separate.
  std::filesystem::path folder_;
  platform::SharedLibrary library_;
};

struct Scenario {
  const char* name;
  int code;
  bool plugin;
  int driver_detect;  // what DetectMDriver answers
  const char* devices;
  bool target_free;
  // Expected:
  bool detected;
  // Read after activation, as is driver_needed, and independent of it: with a free target on 17
  // the driver is needed but not active, with a working driver on 14 it is active but not needed.
  bool driver_active;
  bool driver_needed;
  // kResultOk for an extended display, the driver's own 1 when the driver did the work.
  HRESULT activated;
  int driver_activations;
  int driver_detections;
  int number;
  // The driver's 2 when the plug-in is loaded and the code is 14 or above, even if the driver was
  // never activated; otherwise kResultFail.
  HRESULT deactivated;
  int detaches;
};

// Codes 6 and 8 use neither the plug-in nor a free target, and 14 and 16 go by the driver. 17 and
// 18 prefer an extended display or a free target and fall back on the driver; with a plug-in that
// answers 0, detection on 18 still succeeds and it is activation that fails.
TEST(VirtualDisplayTest, ScenariosByVersionCode) {
  const Scenario scenarios[] = {
      {"Windows 2000", 6, true, 1, "PV", true, false, false, false, kResultFail, 0, 0, -2,
       kResultFail, 0},
      {"Server 2003 R2", 8, true, 1, "PV", true, false, false, false, kResultFail, 0, 0, -2,
       kResultFail, 0},
      {"XP SP2 with driver", 14, true, 1, "PV", false, true, true, false, 1, 1, 1, 2, 2, 0},
      {"XP SP2 driver unusable", 14, true, 0, "PV", false, false, false, false, kResultFail, 0, 1,
       -2, 2, 0},
      {"XP SP1 without plug-in", 12, false, 1, "P", false, false, false, false, kResultFail, 0, 0,
       -2, kResultFail, 0},
      {"Vista with driver", 16, true, 1, "PV", false, true, true, false, 1, 1, 1, 2, 2, 0},
      {"7 extended display attached", 17, true, 1, "PE", true, true, false, false, kResultOk, 0, 0,
       2, 2, 1},
      {"7 no extension, no plug-in", 17, false, 1, "P", false, false, false, false, kResultFail, 0,
       0, -2, kResultFail, 0},
      {"7 free target", 17, true, 1, "P", true, true, false, true, kResultOk, 0, 0, 2, 2, 1},
      {"8 no target, driver", 18, true, 1, "PV", false, true, true, true, 1, 1, 1, 2, 2, 0},
      {"8 no target, driver unusable", 18, true, 0, "PV", false, true, false, true, kResultFail, 0,
       1, -2, 2, 0},
  };
  FakeDriver driver(FAKE_DRIVER_FOLDER);
  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Without this the counts of the previous row would be added to this one's.
    driver.Reset(s.driver_detect);
    FakeDisplayConfiguration configuration;
    configuration.devices = Devices(s.devices);
    configuration.target_free = s.target_free;
    VirtualDisplay display(configuration);
    display.SetUp(s.code, s.plugin ? driver.folder() : std::filesystem::path("/nonexistent"));

    // These checks are also the steps of the run, so their order counts: the number has to be read
    // before deactivation takes the extension off the list.
    EXPECT_EQ(display.DetectVirtualDisplay(), s.detected);
    EXPECT_EQ(display.ActivateVirtualDisplay(), s.activated);
    EXPECT_EQ(display.driver_active(), s.driver_active);
    EXPECT_EQ(display.driver_needed(), s.driver_needed);
    EXPECT_EQ(driver.Calls("ActivateMDriver"), s.driver_activations);
    EXPECT_EQ(driver.Calls("DetectMDriver"), s.driver_detections);
    EXPECT_EQ(display.GetVirtualDisplayNumber(), s.number);
    EXPECT_EQ(display.DeactivateVirtualDisplay(), s.deactivated);
    EXPECT_EQ(configuration.detaches, s.detaches);
  }
}

// Result 1 means an attached extended display, 2 only an attached mirroring one, 4 neither. An
// extended display wins even behind a mirroring one, so "PME" gives 1 and number 3; without one
// the number is -1.
TEST(VirtualDisplayTest, FindExtendedDisplayTable) {
  const struct {
    const char* devices;
    int result;
    int number;
  } cases[] = {
      {"", 4, -1},   {"P", 4, -1},  {"PE", 1, 2},   {"EP", 1, 1},  {"PM", 2, -1},
      {"PME", 1, 3}, {"PEM", 1, 2}, {"P-M", 2, -1}, {"P-", 4, -1}, {"P-E", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    FakeDisplayConfiguration configuration;
    configuration.devices = Devices(c.devices);
    VirtualDisplay display(configuration);
    display.SetUp(17, "/nonexistent");
    EXPECT_EQ(display.FindExtendedDisplay(), c.result);
    EXPECT_EQ(display.display_number(), c.number);
  }
}

TEST(VirtualDisplayTest, GetVirtualDisplayNumberTable) {
  // Without the driver: the first attached display that is neither primary nor mirroring.
  const std::pair<const char*, int> without_driver[] = {{"P", -2}, {"PE", 2},  {"PME", 3},
                                                        {"E", 1},  {"P-", -2}, {"PV", -2}};
  // The answer is also kept as display_number(), including -2 when nothing fits.
  for (const auto& [devices, number] : without_driver) {
    SCOPED_TRACE(devices);
    FakeDisplayConfiguration configuration;
    configuration.devices = Devices(devices);
    VirtualDisplay display(configuration);
    display.SetUp(17, "/nonexistent");
    EXPECT_EQ(display.GetVirtualDisplayNumber(), number);
    EXPECT_EQ(display.display_number(), number);
  }

  // With the driver active: the device whose description the driver gives.
  FakeDriver driver(FAKE_DRIVER_FOLDER);
  // The driver's description decides, not the kind of display: "PEV" gives 3 although E stands at
  // 2. A description that no device carries gives 0, and a driver that returns no description
  // gives -3.
  const struct {
    const char* devices;
    const char* driver_device;
    int number;
  } with_driver[] = {{"PEV", kDriverDevice, 3}, {"PE", kDriverDevice, 0}, {"PV", nullptr, -3}};
  for (const auto& c : with_driver) {
    SCOPED_TRACE(c.devices);
    driver.Reset(1, 0, 0, c.driver_device);
    FakeDisplayConfiguration configuration;
    configuration.devices = Devices(c.devices);
    VirtualDisplay display(configuration);
    display.SetUp(14, driver.folder());
    // Detection is what makes the driver active on 14; without it the search above would run
    // instead and the expected numbers would not apply.
    ASSERT_TRUE(display.DetectVirtualDisplay());
    EXPECT_EQ(display.GetVirtualDisplayNumber(), c.number);
  }

  // A driver plug-in without its device-name entry.
  FakeDriver partial(FAKE_PARTIAL_DRIVER_FOLDER);
  partial.Reset(1);
  FakeDisplayConfiguration configuration;
  configuration.devices = Devices("PV");
  VirtualDisplay display(configuration);
  display.SetUp(14, partial.folder());
  ASSERT_TRUE(display.DetectVirtualDisplay());
  // -1 tells the missing entry apart from an entry that returns nothing (-3), and asking again
  // gives the same answer.
  EXPECT_EQ(display.GetVirtualDisplayNumber(), -1);
  EXPECT_EQ(display.GetVirtualDisplayNumber(), -1);

  // On 6 the plug-in in the folder plays no part, and the plain search passes over the mirroring
  // V, hence -2.
  VirtualDisplay windows_2000(configuration);
  windows_2000.SetUp(6, driver.folder());
  EXPECT_EQ(windows_2000.GetVirtualDisplayNumber(), -2);
}

// Neither detection nor activation comes first: the settings need only the plug-in that SetUp
// loaded, and the device list stays empty.
TEST(VirtualDisplayTest, DriverDisplaySettingsNeedThePlugin) {
  FakeDriver driver(FAKE_DRIVER_FOLDER);
  driver.Reset(1);
  FakeDisplayConfiguration configuration;
  VirtualDisplay with_plugin(configuration);
  with_plugin.SetUp(14, driver.folder());
  EXPECT_TRUE(with_plugin.IsDriverLibraryLoaded());
  EXPECT_EQ(with_plugin.SetDriverDisplayMode(1280, 960), kResultOk);
  EXPECT_EQ(with_plugin.SetDriverBitCount(32), kResultOk);
  // Only the display mode call counts here; setting the bit count goes elsewhere.
  EXPECT_EQ(driver.Calls("SetDisplayMode"), 1);

  VirtualDisplay without_plugin(configuration);
  without_plugin.SetUp(17, "/nonexistent");
  EXPECT_FALSE(without_plugin.IsDriverLibraryLoaded());
  EXPECT_EQ(without_plugin.SetDriverDisplayMode(1280, 960), kResultFail);
  EXPECT_EQ(without_plugin.SetDriverBitCount(32), kResultFail);
}

}  // namespace
}  // namespace velmora::desktop
