// A PC-sound plug-in that records every call as one line of text.
#include <cstddef>

#include "tests/support/plugin_call_record.h"

namespace {

velmora::testing::PluginCallRecord calls;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int StartSoundBeam(const char* address, int port, int rate,
                                                          int channels, int bits, int option) {
  calls.Add("Start %s %d %d %d %d %d", address, port, rate, channels, bits, option);
  return 7;
}
__attribute__((visibility("default"))) int StopSoundBeam() {
  return calls.Add("Stop");
}
__attribute__((visibility("default"))) int SetVideoStartTime(long first_capture_ms) {
  return calls.Add("SetVideoStartTime %s", first_capture_ms >= 0 ? "ok" : "negative");
}

// For the test: the calls so far (then forgotten), as far as they fit.
__attribute__((visibility("default"))) void FakeSoundBeamTakeCalls(char* out, size_t size) {
  calls.Take(out, size);
}
}
