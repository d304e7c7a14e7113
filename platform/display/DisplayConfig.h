// Display configuration for the virtual extended display: extends the desktop onto a display
// target that is available but not in use (turning on a forcible target's persistence first when
// needed), tells which display device that new desktop part is, and detaches it again. All state
// is one process-wide record; the functions are used from the main window's thread only.
//
// Display indexes are 1-based positions in the display device list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display_config_backend.h"

struct VirtualDisplayState {
  uint32_t source_adapter_low = 0;
  int32_t source_adapter_high = 0;
  uint32_t source_id = 0;
  bool attached = false;
  uint32_t target_adapter_low = 0;
  int32_t target_adapter_high = 0;
  uint32_t target_id = 0;
  bool persistence = false;
};

struct DisplaySourceRecord {
  uint32_t adapter_low = 0;
  int32_t adapter_high = 0;
  uint32_t source_id = 0;
  int in_use = 0;
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  int x = 0;
  int y = 0;
  int rotation = 0;
};

struct DisplayTargetEntry {
  velmora::platform::DisplayAdapterId adapter;
  uint32_t target_id = 0;
  uint32_t status_flags = 0;
};

// The process-wide state.
VirtualDisplayState& GetVirtualDisplayState();

// Replaces the display configuration the functions work on and forgets every state (tests, or
// nullptr to go back to the X server's on the next bind).
void DisplayConfigUseBackend(std::unique_ptr<velmora::platform::DisplayConfigBackend> backend);

// Run once at program start: binds the display configuration.
void DisplayConfigInit();
// Binds the X server's display configuration unless one is bound; false when it offers none.
bool DisplayConfigBind();

bool QueryDisplayPaths(velmora::platform::DisplayQueryScope scope, uint32_t& path_count,
                       uint32_t& mode_count, std::vector<velmora::platform::DisplayPath>& paths,
                       std::vector<velmora::platform::DisplayMode>& modes);

bool AttachVirtualDisplay();
// 1-based index of the extended desktop part; 0 when nothing is attached; -1 without display
// configuration or when no display device has its name; -2 when its name cannot be read.
int GetVirtualDisplayIndex();
bool DetachDisplayTarget(VirtualDisplayState& state);
// Adapter 0, 0 means any adapter.
bool ExtendToDisplayTarget(uint32_t adapter_low, int32_t adapter_high);
bool SetTargetPersistence(uint32_t target_id, uint32_t adapter_low, int32_t adapter_high, bool on);
std::vector<DisplayTargetEntry> ListDisplayTargets();
std::vector<DisplaySourceRecord> BuildDisplaySourceList();
int GetDisplaySourceCount();

bool EnumDisplayDeviceList(std::vector<velmora::platform::DisplayDevice>& devices);
int GetDisplayDeviceCount();
int FindDisplayDeviceIndex(const std::string& device_name);
bool GetDisplayDeviceName(int index, std::string& device_name);
bool IsPrimaryDisplayDevice(int index);
int FindPrimaryDisplayIndex();
// Index 0 means the primary display. 1 with the values filled, else 0.
int GetDisplayDeviceInfo(int index, int& width, int& height, int& bits_per_pixel, int& x, int& y);

bool TakeDisplaySnapshot();
bool ValidateDisplaySnapshot();
bool ApplyDisplaySnapshot();
bool CommitDisplaySnapshot();
bool RestoreDisplayResolution(int index, int width, int height);
