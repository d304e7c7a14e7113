// A stand-in for the virtual display driver plug-in. Tests set its answers and read how often
// each entry point was called through the FakeVirtDesk_ functions.
#include <cstring>
#include <map>
#include <string>

// C linkage keeps the names unmangled, so the entry points can be looked up by their plain names;
// default visibility exports them even in a build that hides symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct DriverState {
  int detect = 1;
  int activate = 0;
  int deactivate = 0;
  std::string device_string = "Virtual Display Adapter";
  bool names_device = true;
  std::map<std::string, int> calls;
};

DriverState& State() {
  // Created on first use and then shared by all entry points, so answers and counts last from one
  // call to the next.
  static DriverState state;
  return state;
}

int Count(const char* entry) {
  return ++State().calls[entry];
}

}  // namespace

EXPORT void FakeVirtDesk_Reset(int detect, int activate, int deactivate, const char* device) {
  DriverState& state = State();
  // Assigning a new state clears the call counts together with the old answers. A null device
  // makes InstanceToDeviceName answer null, which differs from an empty name.
  state = DriverState();
  state.detect = detect;
  state.activate = activate;
  state.deactivate = deactivate;
  state.names_device = device != nullptr;
  state.device_string = device ? device : "";
}

EXPORT int FakeVirtDesk_Calls(const char* entry) {
  // Uses find so that asking about an entry point does not add it to the map.
  const auto it = State().calls.find(entry);
  return it == State().calls.end() ? 0 : it->second;
}

EXPORT int DetectMDriver(int) {
  Count("DetectMDriver");
  return State().detect;
}

EXPORT int ActivateMDriver(int) {
  Count("ActivateMDriver");
  return State().activate;
}

EXPORT int DeactivateMDriver(int) {
  Count("DeactivateMDriver");
  return State().deactivate;
}

EXPORT int SetBitCount(int bits) {
  Count("SetBitCount");
  return bits > 0 ? 0 : -1;
}

EXPORT int SetDisplayMode(int width, int height, int) {
  Count("SetDisplayMode");
  return width > 0 && height > 0 ? 0 : -1;
}

#ifndef WITHOUT_DEVICE_NAME
// The pointer refers to the string in the shared state, so it holds only until the next reset.
// Defining WITHOUT_DEVICE_NAME builds the plug-in without this entry point.
EXPORT const char* InstanceToDeviceName(int) {
  Count("InstanceToDeviceName");
  return State().names_device ? State().device_string.c_str() : nullptr;
}
#endif
