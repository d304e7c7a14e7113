// A touch-injection plug-in that records every call as one line of text.
#include <cstddef>
#include <cstdint>

#include "tests/support/plugin_call_record.h"

namespace {

velmora::testing::PluginCallRecord calls;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int StartQZTouchInject(int display) {
  return calls.Add("Start %d", display);
}
__attribute__((visibility("default"))) int StopQZTouchInject() {
  return calls.Add("Stop");
}
__attribute__((visibility("default"))) int QZSetFingerInfo(uint8_t id, uint16_t x, uint16_t y,
                                                           uint8_t state) {
  return calls.Add("Finger %u %u %u 0x%02X", id, x, y, state);
}
__attribute__((visibility("default"))) int QZShowSlideBar(uint8_t state) {
  return calls.Add("SlideBar %u", state);
}

// For the test: the calls so far (then forgotten), as far as they fit.
__attribute__((visibility("default"))) void FakeTouchTakeCalls(char* out, size_t size) {
  calls.Take(out, size);
}
}
