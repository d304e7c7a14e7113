// The display-configuration service the DisplayConfig functions work on: display paths (a source,
// that is a part of the desktop, shown on a target, that is an output), their modes, the
// persistence of a target, the name of a source, and the list of display devices. The records
// keep the layout and flag values of the system interface the functions were written against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::platform {

struct DisplayAdapterId {
  uint32_t low = 0;
  int32_t high = 0;
  friend bool operator==(const DisplayAdapterId&, const DisplayAdapterId&) = default;
};

inline constexpr uint32_t kDisplayModeIndexInvalid = 0xFFFFFFFF;

// DisplayPath::flags
inline constexpr uint32_t kDisplayPathActive = 0x1;
// DisplayPathSource::status_flags
inline constexpr uint32_t kDisplaySourceInUse = 0x1;
// DisplayPathTarget::status_flags
inline constexpr uint32_t kDisplayTargetInUse = 0x1;
inline constexpr uint32_t kDisplayTargetForcible = 0x2;
inline constexpr uint32_t kDisplayTargetForcedAvailabilityBoot = 0x4;
inline constexpr uint32_t kDisplayTargetForcedAvailabilityPath = 0x8;
inline constexpr uint32_t kDisplayTargetForcedAvailabilitySystem = 0x10;

// DisplayPathTarget::rotation
inline constexpr uint32_t kDisplayRotationIdentity = 1;
inline constexpr uint32_t kDisplayRotation90 = 2;
inline constexpr uint32_t kDisplayRotation180 = 3;
inline constexpr uint32_t kDisplayRotation270 = 4;

// DisplayMode::type
inline constexpr uint32_t kDisplayModeSource = 1;
inline constexpr uint32_t kDisplayModeTarget = 2;

// DisplayMode::pixel_format
inline constexpr int32_t kDisplayPixelFormat8 = 1;
inline constexpr int32_t kDisplayPixelFormat16 = 2;
inline constexpr int32_t kDisplayPixelFormat24 = 3;
inline constexpr int32_t kDisplayPixelFormat32 = 4;
inline constexpr int32_t kDisplayPixelFormatNonGdi = 5;

// Apply flags
inline constexpr uint32_t kDisplayTopologyExtend = 0x4;
inline constexpr uint32_t kDisplayUseSuppliedConfig = 0x20;
inline constexpr uint32_t kDisplayValidate = 0x40;
inline constexpr uint32_t kDisplayApply = 0x80;
inline constexpr uint32_t kDisplaySaveToDatabase = 0x200;
inline constexpr uint32_t kDisplayAllowChanges = 0x400;
inline constexpr uint32_t kDisplayPathPersistIfRequired = 0x800;

// Results: 0 success, else an error number.
inline constexpr long kDisplayErrorInvalidParameter = 87;
inline constexpr long kDisplayErrorInsufficientBuffer = 122;
inline constexpr long kDisplayErrorNotSupported = 50;

// DisplayDevice::state_flags
inline constexpr uint32_t kDisplayDeviceAttachedToDesktop = 0x1;
inline constexpr uint32_t kDisplayDevicePrimary = 0x4;

struct DisplayPathSource {
  DisplayAdapterId adapter;
  uint32_t id = 0;
  uint32_t mode_index = 0;
  uint32_t status_flags = 0;
};

struct DisplayPathTarget {
  DisplayAdapterId adapter;
  uint32_t id = 0;
  uint32_t mode_index = 0;
  uint32_t rotation = 0;
  uint32_t status_flags = 0;
};

struct DisplayPath {
  DisplayPathSource source;
  DisplayPathTarget target;
  uint32_t flags = 0;
};

// One record serves as a source mode (width, height, pixel format, position) or a target mode
// (active size), as its type says.
struct DisplayMode {
  uint32_t type = 0;
  DisplayAdapterId adapter;
  uint32_t id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t pixel_format = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t active_cx = 0;
  uint32_t active_cy = 0;
};

enum class DisplayQueryScope { kAllPaths, kOnlyActivePaths };

struct DisplayDevice {
  std::string name;
  uint32_t state_flags = 0;
};

class DisplayConfigBackend {
 public:
  virtual ~DisplayConfigBackend() = default;

  // False when this backend offers no path configuration (only the device list).
  virtual bool HasPathConfiguration() const = 0;
  // The array sizes a following query needs.
  virtual long GetBufferSizes(DisplayQueryScope scope, uint32_t& path_count,
                              uint32_t& mode_count) = 0;
  // Fills at most path_count paths and mode_count modes (the arrays hold at least that many) and
  // sets the counts written; kDisplayErrorInsufficientBuffer when they do not fit.
  virtual long Query(DisplayQueryScope scope, uint32_t& path_count, DisplayPath* paths,
                     uint32_t& mode_count, DisplayMode* modes) = 0;
  // Validates or applies a configuration (Apply flags).
  virtual long Apply(uint32_t path_count, const DisplayPath* paths, uint32_t mode_count,
                     const DisplayMode* modes, uint32_t flags) = 0;
  virtual long SetTargetPersistence(DisplayAdapterId adapter, uint32_t target_id, bool on) = 0;
  // The display device name of a source.
  virtual long GetSourceName(DisplayAdapterId adapter, uint32_t source_id, std::string& name) = 0;
  // False when no device list is available.
  virtual bool EnumDisplayDevices(std::vector<DisplayDevice>& devices) = 0;
};

// Writes a built topology into a caller's arrays (as Query does): the counts written, or
// kDisplayErrorInsufficientBuffer when the arrays are too small.
inline long CopyDisplayTopology(const std::vector<DisplayPath>& built_paths,
                                const std::vector<DisplayMode>& built_modes, uint32_t& path_count,
                                DisplayPath* paths, uint32_t& mode_count, DisplayMode* modes) {
  if (built_paths.size() > path_count || built_modes.size() > mode_count)
    return kDisplayErrorInsufficientBuffer;
  std::copy(built_paths.begin(), built_paths.end(), paths);
  std::copy(built_modes.begin(), built_modes.end(), modes);
  path_count = static_cast<uint32_t>(built_paths.size());
  mode_count = static_cast<uint32_t>(built_modes.size());
  return 0;
}

}  // namespace velmora::platform
