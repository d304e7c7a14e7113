/*
 * Attaches a virtual display to the desktop, finds it, detaches it, and changes display sizes, all
 * through one backend. A process-wide object holds that backend, the record of the attached
 * display and a working snapshot of paths and modes. A backend has to be bound or supplied first.
 * A change usually reads the paths and modes, edits the records, and has the backend validate them
 * before the same arrays are applied. Resolution changes are instead collected in the snapshot and
 * reach the display when it is applied.
 */
#include "platform/display/DisplayConfig.h"

#include "platform/display/xrandr_display_config.h"

using velmora::platform::DisplayAdapterId;
using velmora::platform::DisplayConfigBackend;
using velmora::platform::DisplayDevice;
using velmora::platform::DisplayMode;
using velmora::platform::DisplayPath;
using velmora::platform::DisplayQueryScope;

namespace vp = velmora::platform;

namespace {

// The trial counterpart of kApplyFlags: the validate bit stands in place of the apply and save
// bits, and the other two bits are the same.
constexpr uint32_t kValidateFlags =
    vp::kDisplayAllowChanges | vp::kDisplayValidate | vp::kDisplayUseSuppliedConfig;  // 0x460
constexpr uint32_t kApplyFlags = vp::kDisplayAllowChanges | vp::kDisplaySaveToDatabase |
                                 vp::kDisplayApply | vp::kDisplayUseSuppliedConfig;  // 0x6A0
// This set lacks the supplied-config bit, which is why the call that uses it passes no paths and
// no modes.
constexpr uint32_t kExtendTopologyFlags =
    vp::kDisplayPathPersistIfRequired | vp::kDisplayApply | vp::kDisplayTopologyExtend;  // 0x884
// Used as a mask: any one of the three bits is enough for a target to count as forced available.
constexpr uint32_t kForcedAvailability = vp::kDisplayTargetForcedAvailabilityBoot |
                                         vp::kDisplayTargetForcedAvailabilityPath |
                                         vp::kDisplayTargetForcedAvailabilitySystem;
// A configuration that changes on every query would otherwise keep the size loop going.
constexpr int kQueryAttempts = 32;

// Loops and backend calls go by the two counts, not by the vector sizes. Both counts at zero mean
// that no configuration is held: a commit then has nothing to do, and a resolution change takes a
// snapshot first.
struct Snapshot {
  uint32_t path_count = 0;
  uint32_t mode_count = 0;
  std::vector<DisplayPath> paths;
  std::vector<DisplayMode> modes;
  bool empty() const { return path_count == 0 && mode_count == 0; }
};

struct DisplayConfigGlobals {
  std::unique_ptr<DisplayConfigBackend> backend;
  VirtualDisplayState state;
  Snapshot snapshot;
};

// Created on first use. Later access takes no lock, so callers have to serialise their calls.
DisplayConfigGlobals& Globals() {
  static DisplayConfigGlobals globals;
  return globals;
}

// The backend when it offers path configuration (the "entries are bound").
DisplayConfigBackend* Bound() {
  DisplayConfigBackend* backend = Globals().backend.get();
  return backend && backend->HasPathConfiguration() ? backend : nullptr;
}

DisplayAdapterId Adapter(uint32_t low, int32_t high) {
  return DisplayAdapterId{low, high};
}

// Mode indexes in path records can hold the invalid marker, so they are checked here before they
// subscript a modes array.
bool ValidModeIndex(uint32_t index, uint32_t mode_count) {
  return index != vp::kDisplayModeIndexInvalid && index < mode_count;
}

// A format of -1 counts as 32 bits, and an unknown format gives 0 rather than an error.
int BitsPerPixel(int32_t pixel_format) {
  switch (pixel_format) {
    case vp::kDisplayPixelFormat8:
      return 8;
    case vp::kDisplayPixelFormat16:
      return 16;
    case vp::kDisplayPixelFormat24:
      return 24;
    case vp::kDisplayPixelFormat32:
    case -1:
      return 32;
    default:
      return 0;
  }
}

// A failed lookup gives an empty name, whatever the backend may have left in the string.
std::string SourceName(DisplayConfigBackend& backend, const DisplayPath& path) {
  std::string name;
  if (backend.GetSourceName(path.source.adapter, path.source.id, name) != 0)
    name.clear();
  return name;
}

// Passes on the backend's result code, where 0 is success; with no bound backend the code is the
// not-supported error, so callers see a failure.
long ApplySnapshot(uint32_t flags) {
  DisplayConfigBackend* backend = Bound();
  if (!backend)
    return vp::kDisplayErrorNotSupported;
  const Snapshot& snapshot = Globals().snapshot;
  return backend->Apply(snapshot.path_count, snapshot.paths.data(), snapshot.mode_count,
                        snapshot.modes.data(), flags);
}

}  // namespace

// The reference is to the live record: what a caller changes in it is what the attach and index
// functions read next.
VirtualDisplayState& GetVirtualDisplayState() {
  return Globals().state;
}

// The old display record and snapshot describe the previous backend's configuration, so they are
// dropped together with it. An attached display is only forgotten here, not detached.
void DisplayConfigUseBackend(std::unique_ptr<DisplayConfigBackend> backend) {
  Globals() = DisplayConfigGlobals{};
  Globals().backend = std::move(backend);
}

void DisplayConfigInit() {
  DisplayConfigBind();
}

// A backend that is already set is kept, so one given to DisplayConfigUseBackend takes precedence
// over XRandR. After a failed open the next call tries again. The result is false as well for a
// backend without path configuration.
bool DisplayConfigBind() {
  if (!Globals().backend) {
    auto xrandr = vp::XRandRDisplayConfig::Open();
    if (xrandr)
      Globals().backend = std::move(xrandr);
  }
  return Bound() != nullptr;
}

// Asks for the sizes, allocates, then fills. The configuration can grow between the two backend
// calls; the insufficient-buffer result then starts another round with new sizes, while any other
// error ends the query. On failure the counts and vectors may already have been changed, so
// callers must not use them.
bool QueryDisplayPaths(DisplayQueryScope scope, uint32_t& path_count, uint32_t& mode_count,
                       std::vector<DisplayPath>& paths, std::vector<DisplayMode>& modes) {
  DisplayConfigBackend* backend = Bound();
  if (!backend)
    return false;
  for (int attempt = 0; attempt < kQueryAttempts; ++attempt) {
    if (backend->GetBufferSizes(scope, path_count, mode_count) != 0)
      return false;
    paths.assign(path_count, DisplayPath{});
    modes.assign(mode_count, DisplayMode{});
    const long result = backend->Query(scope, path_count, paths.data(), mode_count, modes.data());
    if (result != vp::kDisplayErrorInsufficientBuffer)
      return result == 0;
  }
  return false;
}

// Tries each idle path whose target is forced available, until the backend accepts one as an
// additional active path. Adapter 0, 0 stands for any adapter. On success the source's identity is
// recorded, so that the display can be found and detached later.
bool ExtendToDisplayTarget(uint32_t adapter_low, int32_t adapter_high) {
  DisplayConfigBackend* backend = Bound();
  uint32_t path_count = 0;
  uint32_t mode_count = 0;
  std::vector<DisplayPath> paths;
  std::vector<DisplayMode> modes;
  if (!backend ||
      !QueryDisplayPaths(DisplayQueryScope::kAllPaths, path_count, mode_count, paths, modes)) {
    return false;
  }
  // Two free mode records right after the filled ones: a copy of the first path's target mode and
  // of its source mode, placed to the right of that source.
  const uint32_t free_slot = mode_count;
  // With mode_count 5 the free records are 5 and 6, so the vector needs at least 7 entries, and
  // the backend is given a mode count of 7.
  if (modes.size() < free_slot + 2)
    modes.resize(free_slot + 2);
  const DisplayMode target_mode = modes[0];
  const DisplayMode source_mode = modes[1];
  modes[free_slot] = target_mode;
  modes[free_slot + 1] = source_mode;
  // A first source 1920 pixels wide puts the new one at (1920, 0).
  modes[free_slot + 1].x = static_cast<int32_t>(source_mode.width);
  modes[free_slot + 1].y = 0;

  const bool any_adapter = adapter_low == 0 && adapter_high == 0;
  for (uint32_t i = 0; i < path_count; ++i) {
    DisplayPath& path = paths[i];
    const uint32_t target_flags = path.target.status_flags;
    // Both ends of the path must be idle: a source in use already shows a desktop, and a target in
    // use already has a path. The target must also be forcible and have its availability forced.
    const bool candidate =
        !(path.source.status_flags & vp::kDisplaySourceInUse) &&
        !(target_flags & vp::kDisplayTargetInUse) && (target_flags & vp::kDisplayTargetForcible) &&
        (target_flags & kForcedAvailability) &&
        (any_adapter || path.target.adapter == Adapter(adapter_low, adapter_high));
    if (!candidate)
      continue;
    path.flags = vp::kDisplayPathActive;
    path.target.mode_index = free_slot;
    path.source.mode_index = free_slot + 1;
    // Each mode record carries the adapter and id of its owner. The copies still name the first
    // path's target and source, so they are relabelled for every candidate.
    modes[free_slot].adapter = path.target.adapter;
    modes[free_slot].id = path.target.id;
    modes[free_slot + 1].adapter = path.source.adapter;
    modes[free_slot + 1].id = path.source.id;
    // The apply call runs only after validation succeeds; a refusal by either one leads to the
    // reset below and on to the next candidate.
    if (backend->Apply(path_count, paths.data(), mode_count + 2, modes.data(), kValidateFlags) ==
            0 &&
        backend->Apply(path_count, paths.data(), mode_count + 2, modes.data(), kApplyFlags) == 0) {
      VirtualDisplayState& state = Globals().state;
      state.source_adapter_low = path.source.adapter.low;
      state.source_adapter_high = path.source.adapter.high;
      state.source_id = path.source.id;
      state.attached = true;
      uint32_t active_paths = 0;
      uint32_t active_modes = 0;
      std::vector<DisplayPath> active_path_list;
      std::vector<DisplayMode> active_mode_list;
      // The lists are discarded; only whether the active configuration can be read back counts.
      return QueryDisplayPaths(DisplayQueryScope::kOnlyActivePaths, active_paths, active_modes,
                               active_path_list, active_mode_list);
    }
    // Returns the path to its inactive form, so the next candidate is tried alone. Otherwise two
    // active paths would point at the same two free mode records. Those records need no reset, as
    // the next candidate overwrites their owners.
    path.target.mode_index = vp::kDisplayModeIndexInvalid;
    path.source.mode_index = vp::kDisplayModeIndexInvalid;
    path.flags = 0;
  }
  return false;
}

// Works in two stages: first with targets that are already forced available, then by forcing the
// remaining candidates one at a time. It also returns false when a display is already attached.
bool AttachVirtualDisplay() {
  VirtualDisplayState& state = Globals().state;
  if (!Bound() || state.attached)
    return false;
  // Read before anything changes, because extending the desktop can alter the primary display's
  // size and the old values would then be lost.
  int old_width = 0, old_height = 0, bits = 0, x = 0, y = 0;
  const bool old_size_known =
      GetDisplayDeviceInfo(FindPrimaryDisplayIndex(), old_width, old_height, bits, x, y) == 1;
  if (ExtendToDisplayTarget(0, 0))
    return true;

  for (const DisplayTargetEntry& target : ListDisplayTargets()) {
    // Compares the whole flag word, not one bit: a target that is in use or already forced has
    // further bits set and is skipped.
    if (target.status_flags != vp::kDisplayTargetForcible)
      continue;
    if (!SetTargetPersistence(target.target_id, target.adapter.low, target.adapter.high, true))
      continue;
    if (ExtendToDisplayTarget(0, 0)) {
      // The target is recorded only on this path, where its persistence was switched on here;
      // DetachDisplayTarget needs the identity to switch it off again.
      state.target_adapter_low = target.adapter.low;
      state.target_adapter_high = target.adapter.high;
      state.target_id = target.target_id;
      state.persistence = true;
      Bound()->Apply(0, nullptr, 0, nullptr, kExtendTopologyFlags);
      // Extending may have changed the primary display's resolution: set it back. (Without the
      // size read before, there is nothing to set back to.)
      const int primary = FindPrimaryDisplayIndex();
      int new_width = 0, new_height = 0;
      GetDisplayDeviceInfo(primary, new_width, new_height, bits, x, y);
      // If the second read fails, the new size stays 0 by 0 and differs from a real old size, so
      // the restore is attempted in that case too.
      if (old_size_known && (new_width != old_width || new_height != old_height)) {
        // This call edits and validates the snapshot; the old size reaches the display with the
        // commit that follows.
        RestoreDisplayResolution(primary, old_width, old_height);
        CommitDisplaySnapshot();
      }
      return true;
    }
    // Forcing this target did not help, so it is released before the next one is tried.
    SetTargetPersistence(target.target_id, target.adapter.low, target.adapter.high, false);
  }
  return false;
}

// Gives 0 when nothing is attached, a device number from 1 when the display is found, -1 without a
// backend or when the device list lacks its name, and -2 when its source name cannot be read.
int GetVirtualDisplayIndex() {
  VirtualDisplayState& state = Globals().state;
  if (!state.attached)
    return 0;
  DisplayConfigBackend* backend = Bound();
  if (!backend)
    return -1;
  for (const DisplaySourceRecord& source : BuildDisplaySourceList()) {
    if (source.adapter_low == state.source_adapter_low &&
        source.adapter_high == state.source_adapter_high && source.source_id == state.source_id) {
      // The source is still listed but no longer shows a desktop, so the display was detached by
      // other means. Clearing the record lets AttachVirtualDisplay work again.
      if (!source.in_use) {
        state.attached = false;
        return 0;
      }
      break;
    }
  }
  std::string name;
  if (backend->GetSourceName(Adapter(state.source_adapter_low, state.source_adapter_high),
                             state.source_id, name) != 0) {
    return -2;
  }
  return FindDisplayDeviceIndex(name);
}

// Releases the forced target first, then removes the active path. Each flag is cleared as soon as
// its own step succeeds, so a call repeated after a failure resumes with what is left.
bool DetachDisplayTarget(VirtualDisplayState& state) {
  if (state.persistence) {
    if (!SetTargetPersistence(state.target_id, state.target_adapter_low, state.target_adapter_high,
                              false)) {
      return false;
    }
    state.persistence = false;
  }
  if (!state.attached)
    return true;
  DisplayConfigBackend* backend = Bound();
  uint32_t path_count = 0;
  uint32_t mode_count = 0;
  std::vector<DisplayPath> paths;
  std::vector<DisplayMode> modes;
  if (!backend || !QueryDisplayPaths(DisplayQueryScope::kOnlyActivePaths, path_count, mode_count,
                                     paths, modes)) {
    return false;
  }
  for (uint32_t i = 0; i < path_count; ++i) {
    DisplayPath& path = paths[i];
    // The source alone identifies the path, since the record does not always hold a target.
    if (path.source.adapter == Adapter(state.source_adapter_low, state.source_adapter_high) &&
        path.source.id == state.source_id && path.flags == vp::kDisplayPathActive) {
      path.flags = 0;
      if (backend->Apply(path_count, paths.data(), mode_count, modes.data(), kValidateFlags) != 0)
        return false;
    }
  }
  // When no path matched, the configuration is applied unchanged and the display still ends up
  // marked as detached.
  if (backend->Apply(path_count, paths.data(), mode_count, modes.data(), kApplyFlags) != 0)
    return false;
  state.attached = false;
  return true;
}

bool SetTargetPersistence(uint32_t target_id, uint32_t adapter_low, int32_t adapter_high, bool on) {
  DisplayConfigBackend* backend = Bound();
  return backend &&
         backend->SetTargetPersistence(Adapter(adapter_low, adapter_high), target_id, on) == 0;
}

// One target can occur in several paths, once for each source it can be joined to: six paths
// pairing two sources with three targets give three entries. The flags come from the first path
// seen, and a failed query gives an empty list.
std::vector<DisplayTargetEntry> ListDisplayTargets() {
  std::vector<DisplayTargetEntry> targets;
  uint32_t path_count = 0;
  uint32_t mode_count = 0;
  std::vector<DisplayPath> paths;
  std::vector<DisplayMode> modes;
  if (!QueryDisplayPaths(DisplayQueryScope::kAllPaths, path_count, mode_count, paths, modes))
    return targets;
  for (uint32_t i = 0; i < path_count; ++i) {
    const DisplayPath& path = paths[i];
    bool known = false;
    for (const auto& target : targets)
      known =
          known || (target.adapter == path.target.adapter && target.target_id == path.target.id);
    if (!known)
      targets.push_back({path.target.adapter, path.target.id, path.target.status_flags});
  }
  return targets;
}

// Lists each source once, in the order of first appearance. The first path of a source decides its
// whole record; later paths of the same source are skipped.
std::vector<DisplaySourceRecord> BuildDisplaySourceList() {
  std::vector<DisplaySourceRecord> sources;
  uint32_t path_count = 0;
  uint32_t mode_count = 0;
  std::vector<DisplayPath> paths;
  std::vector<DisplayMode> modes;
  if (!QueryDisplayPaths(DisplayQueryScope::kAllPaths, path_count, mode_count, paths, modes))
    return sources;
  for (uint32_t i = 0; i < path_count; ++i) {
    const DisplayPath& path = paths[i];
    bool known = false;
    for (const auto& source : sources) {
      known = known || (source.adapter_low == path.source.adapter.low &&
                        source.adapter_high == path.source.adapter.high &&
                        source.source_id == path.source.id);
    }
    if (known)
      continue;
    DisplaySourceRecord record;
    record.adapter_low = path.source.adapter.low;
    record.adapter_high = path.source.adapter.high;
    record.source_id = path.source.id;
    record.in_use = (path.source.status_flags & vp::kDisplaySourceInUse) ? 1 : 0;
    // Without a valid source mode the record keeps its default geometry and carries only the
    // identity and the in-use mark.
    if (ValidModeIndex(path.source.mode_index, mode_count)) {
      const DisplayMode& mode = modes[path.source.mode_index];
      // The mode stores the unrotated size, so a quarter turn swaps the sides: 1920 by 1080 at 90
      // degrees is reported as 1080 by 1920.
      const bool quarter_turn = path.target.rotation == vp::kDisplayRotation90 ||
                                path.target.rotation == vp::kDisplayRotation270;
      record.width = static_cast<int>(quarter_turn ? mode.height : mode.width);
      record.height = static_cast<int>(quarter_turn ? mode.width : mode.height);
      record.x = mode.x;
      record.y = mode.y;
      record.rotation = static_cast<int>(path.target.rotation);
      record.bits_per_pixel = BitsPerPixel(mode.pixel_format);
    }
    sources.push_back(record);
  }
  return sources;
}

// Without path configuration there are no sources to list, so the number of display devices stands
// in.
int GetDisplaySourceCount() {
  if (!Bound())
    return GetDisplayDeviceCount();
  return static_cast<int>(BuildDisplaySourceList().size());
}

bool EnumDisplayDeviceList(std::vector<DisplayDevice>& devices) {
  devices.clear();
  // Takes the backend directly instead of through Bound(), so devices can be listed even when it
  // offers no path configuration.
  DisplayConfigBackend* backend = Globals().backend.get();
  return backend && backend->EnumDisplayDevices(devices);
}

int GetDisplayDeviceCount() {
  std::vector<DisplayDevice> devices;
  return EnumDisplayDeviceList(devices) ? static_cast<int>(devices.size()) : 0;
}

// Device numbers start at 1: a match at devices[0] gives 1. A failed listing and an unknown name
// both give -1.
int FindDisplayDeviceIndex(const std::string& device_name) {
  std::vector<DisplayDevice> devices;
  if (EnumDisplayDeviceList(devices)) {
    for (size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].name == device_name)
        return static_cast<int>(i) + 1;
    }
  }
  return -1;
}

bool GetDisplayDeviceName(int index, std::string& device_name) {
  std::vector<DisplayDevice> devices;
  if (!EnumDisplayDeviceList(devices) || index < 0)
    return false;
  // Index 0 means the primary display, and is accepted only when the first listed device is the
  // primary one. Index 1 names that same first device without this condition.
  if (index == 0) {
    if (devices.empty() || !(devices[0].state_flags & vp::kDisplayDevicePrimary))
      return false;
    device_name = devices[0].name;
    return true;
  }
  if (static_cast<size_t>(index) > devices.size())
    return false;
  device_name = devices[static_cast<size_t>(index) - 1].name;
  return true;
}

bool IsPrimaryDisplayDevice(int index) {
  std::vector<DisplayDevice> devices;
  return EnumDisplayDeviceList(devices) && index >= 1 &&
         static_cast<size_t>(index) <= devices.size() &&
         (devices[static_cast<size_t>(index) - 1].state_flags & vp::kDisplayDevicePrimary);
}

// Gives 0 when no device is marked primary. GetDisplayDeviceName refuses index 0 in that
// situation, so a size lookup with this result fails instead of describing another display.
int FindPrimaryDisplayIndex() {
  std::vector<DisplayDevice> devices;
  if (EnumDisplayDeviceList(devices)) {
    for (size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].state_flags & vp::kDisplayDevicePrimary)
        return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

// Goes from the number to a device name, then looks for the source with that name, as only the
// source list has the geometry. The outputs are written only when 1 is returned;
// AttachVirtualDisplay relies on this for its zero defaults.
int GetDisplayDeviceInfo(int index, int& width, int& height, int& bits_per_pixel, int& x, int& y) {
  DisplayConfigBackend* backend = Bound();
  if (!backend || index > GetDisplaySourceCount())
    return 0;
  std::string device_name;
  if (!GetDisplayDeviceName(index, device_name))
    return 0;
  for (const DisplaySourceRecord& source : BuildDisplaySourceList()) {
    std::string name;
    if (backend->GetSourceName(Adapter(source.adapter_low, source.adapter_high), source.source_id,
                               name) == 0 &&
        name == device_name) {
      width = source.width;
      height = source.height;
      bits_per_pixel = source.bits_per_pixel;
      x = source.x;
      y = source.y;
      return 1;
    }
  }
  return 0;
}

bool TakeDisplaySnapshot() {
  Snapshot& snapshot = Globals().snapshot;
  if (QueryDisplayPaths(DisplayQueryScope::kAllPaths, snapshot.path_count, snapshot.mode_count,
                        snapshot.paths, snapshot.modes)) {
    return true;
  }
  // A failed query can leave counts behind, so the snapshot is reset to keep empty() truthful.
  snapshot = Snapshot{};
  return false;
}

bool ValidateDisplaySnapshot() {
  return ApplySnapshot(kValidateFlags) == 0;
}

bool ApplyDisplaySnapshot() {
  return ApplySnapshot(kApplyFlags) == 0;
}

// Having nothing to commit, or no bound backend, counts as success. After a refused apply the
// snapshot is kept, so the commit can be repeated; after a successful one it is cleared, so the
// next resolution change starts from a fresh query.
bool CommitDisplaySnapshot() {
  if (Globals().snapshot.empty() || !Bound())
    return true;
  if (!ApplyDisplaySnapshot())
    return false;
  Globals().snapshot = Snapshot{};
  return true;
}

// Writes the size into the snapshot and has it validated; the caller commits it afterwards.
bool RestoreDisplayResolution(int index, int width, int height) {
  DisplayConfigBackend* backend = Bound();
  if (!backend)
    return false;
  Snapshot& snapshot = Globals().snapshot;
  // A snapshot already held is reused, so changes to several displays can build up before one
  // commit.
  if (snapshot.empty() && !TakeDisplaySnapshot())
    return false;
  std::string device_name;
  GetDisplayDeviceName(index, device_name);

  for (uint32_t i = 0; i < snapshot.path_count; ++i) {
    const DisplayPath& path = snapshot.paths[i];
    if (SourceName(*backend, path) != device_name)
      continue;
    if ((path.flags & vp::kDisplayPathActive) &&
        path.source.mode_index == vp::kDisplayModeIndexInvalid) {
      // An active path without a source mode has no size to edit. Applying the snapshot and
      // reading it again gives the backend the chance to supply the mode records.
      if (!ApplyDisplaySnapshot() || !TakeDisplaySnapshot())
        return false;
      // The new snapshot has replaced the paths being walked, so neither the reference nor the
      // position may be used any further.
      break;
    }
  }

  // Only the active paths of that source carry its modes; its inactive paths (to other targets)
  // have none and are left as they are. A refused change leaves the snapshot as it was.
  const std::vector<DisplayMode> saved_modes = snapshot.modes;
  for (uint32_t i = 0; i < snapshot.path_count; ++i) {
    const DisplayPath& path = snapshot.paths[i];
    if (!(path.flags & vp::kDisplayPathActive) || SourceName(*backend, path) != device_name)
      continue;
    if (!ValidModeIndex(path.source.mode_index, snapshot.mode_count) ||
        !ValidModeIndex(path.target.mode_index, snapshot.mode_count)) {
      // An earlier path of the same source may have been edited already, so all modes are put
      // back, not just this path's.
      snapshot.modes = saved_modes;
      return false;
    }
    DisplayMode& source_mode = snapshot.modes[path.source.mode_index];
    DisplayMode& target_mode = snapshot.modes[path.target.mode_index];
    // The source size and the target's active size are changed together, so both ends of the path
    // describe the same picture.
    source_mode.width = static_cast<uint32_t>(width);
    source_mode.height = static_cast<uint32_t>(height);
    target_mode.active_cx = static_cast<uint32_t>(width);
    target_mode.active_cy = static_cast<uint32_t>(height);
  }
  if (ValidateDisplaySnapshot())
    return true;
  snapshot.modes = saved_modes;
  return false;
}
