// An in-memory display configuration for tests: sources (desktop parts) and targets (outputs) of
// one adapter, the paths that are active, what the "system" refuses, and a log of the calls.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display/display_config_backend.h"

namespace velmora::platform {

class FakeDisplayConfig final : public DisplayConfigBackend {
 public:
  struct ActivePath {
    uint32_t source_id = 0;
    uint32_t target_id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t rotation = kDisplayRotationIdentity;
    int32_t pixel_format = kDisplayPixelFormat32;
  };
  struct ApplyCall {
    uint32_t flags = 0;
    uint32_t path_count = 0;
    uint32_t mode_count = 0;
  };

  explicit FakeDisplayConfig(DisplayAdapterId adapter = {0x1234, 0});

  // The topology. Every source-target pair that is not active is offered as an inactive path,
  // after the active ones.
  void AddSource(uint32_t id, std::string device_name);
  // flags: the target's own status (forcible, forced availability); "in use" is derived.
  void AddTarget(uint32_t id, uint32_t flags);
  void Activate(const ActivePath& path);
  // The user turns a desktop part off outside the program.
  void Deactivate(uint32_t source_id);
  void AddDevice(std::string name, uint32_t state_flags);

  // What the fake system does.
  void SetHasPathConfiguration(bool on) { has_path_configuration_ = on; }
  void RefuseTarget(uint32_t target_id) { refused_targets_.insert(target_id); }
  void RefusePersistence(uint32_t target_id) { refused_persistence_.insert(target_id); }
  // Only these source sizes validate (none set: every size).
  void AllowSizes(std::vector<std::pair<uint32_t, uint32_t>> sizes) { allowed_sizes_ = sizes; }
  // Activating one more path also changes the first active path to this size.
  void ResizeFirstOnExtend(uint32_t width, uint32_t height) { resize_on_extend_ = {width, height}; }
  // The next size report is one path short, so the following query finds its buffer too small.
  void UnderreportSizesOnce() { underreport_once_ = true; }

  const std::vector<ApplyCall>& apply_calls() const { return apply_calls_; }
  const std::vector<ActivePath>& active_paths() const { return active_; }
  uint32_t TargetFlags(uint32_t target_id) const;
  // Persistence calls: (target id, on).
  const std::vector<std::pair<uint32_t, bool>>& persistence_calls() const {
    return persistence_calls_;
  }
  DisplayAdapterId adapter() const { return adapter_; }

  bool HasPathConfiguration() const override { return has_path_configuration_; }
  long GetBufferSizes(DisplayQueryScope scope, uint32_t& path_count, uint32_t& mode_count) override;
  long Query(DisplayQueryScope scope, uint32_t& path_count, DisplayPath* paths,
             uint32_t& mode_count, DisplayMode* modes) override;
  long Apply(uint32_t path_count, const DisplayPath* paths, uint32_t mode_count,
             const DisplayMode* modes, uint32_t flags) override;
  long SetTargetPersistence(DisplayAdapterId adapter, uint32_t target_id, bool on) override;
  long GetSourceName(DisplayAdapterId adapter, uint32_t source_id, std::string& name) override;
  bool EnumDisplayDevices(std::vector<DisplayDevice>& devices) override;

 private:
  void Build(DisplayQueryScope scope, std::vector<DisplayPath>& paths,
             std::vector<DisplayMode>& modes) const;
  long Validate(uint32_t path_count, const DisplayPath* paths, uint32_t mode_count,
                const DisplayMode* modes) const;

  DisplayAdapterId adapter_;
  std::vector<std::pair<uint32_t, std::string>> sources_;
  std::vector<std::pair<uint32_t, uint32_t>> targets_;  // id, own flags
  std::vector<ActivePath> active_;
  std::vector<DisplayDevice> devices_;
  bool has_path_configuration_ = true;
  std::set<uint32_t> refused_targets_;
  std::set<uint32_t> refused_persistence_;
  std::vector<std::pair<uint32_t, uint32_t>> allowed_sizes_;
  std::optional<std::pair<uint32_t, uint32_t>> resize_on_extend_;
  bool underreport_once_ = false;
  std::vector<ApplyCall> apply_calls_;
  std::vector<std::pair<uint32_t, bool>> persistence_calls_;
};

}  // namespace velmora::platform
