/*
 * Keeps sources, targets and active paths in plain vectors and answers every query by building the
 * topology from them afresh, so a change shows in the next query. GetBufferSizes and Query share
 * Build, which makes their counts agree unless a short size report was requested. Apply logs the
 * call, validates it, and only with kDisplayApply replaces the active paths, which later queries
 * then report. Refusals set up beforehand steer Validate and SetTargetPersistence.
 */
#include "platform/display/fake_display_config.h"

#include <algorithm>

namespace velmora::platform {
namespace {

// Just a nonzero result, kept apart from kDisplayErrorInvalidParameter so that a refused
// persistence call can be told from one for an unknown target.
constexpr long kGeneralFailure = 31;

}  // namespace

FakeDisplayConfig::FakeDisplayConfig(DisplayAdapterId adapter) : adapter_(adapter) {}

void FakeDisplayConfig::AddSource(uint32_t id, std::string device_name) {
  sources_.emplace_back(id, std::move(device_name));
}

void FakeDisplayConfig::AddTarget(uint32_t id, uint32_t flags) {
  targets_.emplace_back(id, flags);
}

void FakeDisplayConfig::Activate(const ActivePath& path) {
  active_.push_back(path);
}

// Drops each path with this source, so outputs showing the same source go off together. The source
// itself stays registered, and kAllPaths queries offer its pairs as inactive again.
void FakeDisplayConfig::Deactivate(uint32_t source_id) {
  std::erase_if(active_, [&](const ActivePath& path) { return path.source_id == source_id; });
}

void FakeDisplayConfig::AddDevice(std::string name, uint32_t state_flags) {
  devices_.push_back({std::move(name), state_flags});
}

uint32_t FakeDisplayConfig::TargetFlags(uint32_t target_id) const {
  uint32_t flags = 0;
  for (const auto& [id, own] : targets_) {
    if (id == target_id)
      flags = own;
  }
  // In use is worked out from the active paths at each call, so it cannot go stale after Apply or
  // Deactivate. A target with own flags 0x2 on an active path gives 0x3.
  for (const auto& path : active_) {
    if (path.target_id == target_id)
      flags |= kDisplayTargetInUse;
  }
  return flags;
}

// Active paths come first and carry modes; with kAllPaths the remaining source-target pairs follow
// without modes. Two sources and three targets with one active path give 1 + 5 = 6 paths but only
// 2 modes.
void FakeDisplayConfig::Build(DisplayQueryScope scope, std::vector<DisplayPath>& paths,
                              std::vector<DisplayMode>& modes) const {
  paths.clear();
  modes.clear();
  auto source_in_use = [&](uint32_t source_id) {
    return std::any_of(active_.begin(), active_.end(),
                       [&](const ActivePath& path) { return path.source_id == source_id; });
  };
  for (const ActivePath& active : active_) {
    DisplayMode target_mode;
    target_mode.type = kDisplayModeTarget;
    target_mode.adapter = adapter_;
    target_mode.id = active.target_id;
    target_mode.active_cx = active.width;
    target_mode.active_cy = active.height;
    DisplayMode source_mode;
    source_mode.type = kDisplayModeSource;
    source_mode.adapter = adapter_;
    source_mode.id = active.source_id;
    source_mode.width = active.width;
    source_mode.height = active.height;
    source_mode.pixel_format = active.pixel_format;
    source_mode.x = active.x;
    source_mode.y = active.y;

    DisplayPath path;
    path.flags = kDisplayPathActive;
    // The target mode is pushed before the source mode, hence the + 1 here. The second active path
    // gets target index 2 and source index 3; swapping the two pushes below would make the indexes
    // point at the wrong kind of mode.
    path.source = {adapter_, active.source_id, static_cast<uint32_t>(modes.size() + 1),
                   kDisplaySourceInUse};
    path.target = {adapter_, active.target_id, static_cast<uint32_t>(modes.size()), active.rotation,
                   TargetFlags(active.target_id)};
    modes.push_back(target_mode);
    modes.push_back(source_mode);
    paths.push_back(path);
  }
  if (scope != DisplayQueryScope::kAllPaths)
    return;
  for (const auto& [source_id, name] : sources_) {
    for (const auto& [target_id, own] : targets_) {
      const bool active = std::any_of(active_.begin(), active_.end(), [&](const ActivePath& p) {
        return p.source_id == source_id && p.target_id == target_id;
      });
      if (active)
        continue;
      DisplayPath path;
      // A source can be in use on an inactive path, because it may be shown on another target.
      // Callers therefore have to look at the path flags to tell whether this very pair is active.
      path.source = {adapter_, source_id, kDisplayModeIndexInvalid,
                     source_in_use(source_id) ? kDisplaySourceInUse : 0u};
      path.target = {adapter_, target_id, kDisplayModeIndexInvalid, kDisplayRotationIdentity,
                     TargetFlags(target_id)};
      paths.push_back(path);
    }
  }
}

long FakeDisplayConfig::GetBufferSizes(DisplayQueryScope scope, uint32_t& path_count,
                                       uint32_t& mode_count) {
  std::vector<DisplayPath> paths;
  std::vector<DisplayMode> modes;
  Build(scope, paths, modes);
  path_count = static_cast<uint32_t>(paths.size());
  mode_count = static_cast<uint32_t>(modes.size());
  // Only the path count is shortened, and a Query with that count fails with
  // kDisplayErrorInsufficientBuffer. With no paths to report the request stays pending, since the
  // count cannot drop below zero.
  if (underreport_once_ && path_count > 0) {
    underreport_once_ = false;
    --path_count;
  }
  return 0;
}

long FakeDisplayConfig::Query(DisplayQueryScope scope, uint32_t& path_count, DisplayPath* paths,
                              uint32_t& mode_count, DisplayMode* modes) {
  std::vector<DisplayPath> built_paths;
  std::vector<DisplayMode> built_modes;
  Build(scope, built_paths, built_modes);
  return CopyDisplayTopology(built_paths, built_modes, path_count, paths, mode_count, modes);
}

long FakeDisplayConfig::Validate(uint32_t path_count, const DisplayPath* paths, uint32_t mode_count,
                                 const DisplayMode* modes) const {
  for (uint32_t i = 0; i < path_count; ++i) {
    const DisplayPath& path = paths[i];
    // Inactive paths are skipped because they carry kDisplayModeIndexInvalid and would fail the
    // index check.
    if (!(path.flags & kDisplayPathActive))
      continue;
    // Must come before modes is indexed below. An active path still holding
    // kDisplayModeIndexInvalid is refused here too, since that value is never below mode_count.
    if (path.source.mode_index >= mode_count || path.target.mode_index >= mode_count ||
        refused_targets_.count(path.target.id)) {
      return kDisplayErrorInvalidParameter;
    }
    const DisplayMode& source = modes[path.source.mode_index];
    if (!allowed_sizes_.empty() &&
        std::find(allowed_sizes_.begin(), allowed_sizes_.end(),
                  std::make_pair(source.width, source.height)) == allowed_sizes_.end()) {
      return kDisplayErrorInvalidParameter;
    }
  }
  return 0;
}

long FakeDisplayConfig::Apply(uint32_t path_count, const DisplayPath* paths, uint32_t mode_count,
                              const DisplayMode* modes, uint32_t flags) {
  // Logged before any check, so refused and validate-only calls appear in the log as well.
  apply_calls_.push_back({flags, path_count, mode_count});
  // A call without paths only asks for a topology: with kDisplayTopologyExtend it succeeds and
  // leaves the active paths alone.
  if (path_count == 0)
    return (flags & kDisplayTopologyExtend) ? 0 : kDisplayErrorInvalidParameter;
  if (const long invalid = Validate(path_count, paths, mode_count, modes); invalid != 0)
    return invalid;
  if (!(flags & kDisplayApply))
    return 0;
  // Collected separately and swapped in at the end. The new list replaces the old one entirely, so
  // a path that is left out or not flagged active is switched off.
  std::vector<ActivePath> applied;
  for (uint32_t i = 0; i < path_count; ++i) {
    const DisplayPath& path = paths[i];
    if (!(path.flags & kDisplayPathActive))
      continue;
    const DisplayMode& source = modes[path.source.mode_index];
    applied.push_back({path.source.id, path.target.id, source.width, source.height, source.x,
                       source.y,
                       path.target.rotation ? path.target.rotation : kDisplayRotationIdentity,
                       source.pixel_format});
  }
  // Compared with the old list, so this has to run before active_ is replaced. Going from one path
  // to two triggers it; applying the same number again does not, which lets a caller put the first
  // size back.
  if (resize_on_extend_ && applied.size() > active_.size() && !applied.empty()) {
    applied.front().width = resize_on_extend_->first;
    applied.front().height = resize_on_extend_->second;
  }
  active_ = std::move(applied);
  return 0;
}

long FakeDisplayConfig::SetTargetPersistence(DisplayAdapterId adapter, uint32_t target_id,
                                             bool on) {
  // Recorded even when the call is then refused.
  persistence_calls_.emplace_back(target_id, on);
  if (!(adapter == adapter_) || refused_persistence_.count(target_id))
    return kGeneralFailure;
  for (auto& [id, own] : targets_) {
    if (id == target_id) {
      // Only the boot flag changes: own flags 0x2 become 0x6 when turned on and 0x2 again when
      // turned off.
      own = on ? (own | kDisplayTargetForcedAvailabilityBoot)
               : (own & ~kDisplayTargetForcedAvailabilityBoot);
      return 0;
    }
  }
  return kDisplayErrorInvalidParameter;
}

long FakeDisplayConfig::GetSourceName(DisplayAdapterId adapter, uint32_t source_id,
                                      std::string& name) {
  if (!(adapter == adapter_))
    return kDisplayErrorInvalidParameter;
  for (const auto& [id, device_name] : sources_) {
    if (id == source_id) {
      name = device_name;
      return 0;
    }
  }
  return kDisplayErrorInvalidParameter;
}

bool FakeDisplayConfig::EnumDisplayDevices(std::vector<DisplayDevice>& devices) {
  devices = devices_;
  return true;
}

}  // namespace velmora::platform
