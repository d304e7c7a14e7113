// Stands in for the screen-video encoder plug-in; records its calls for the test that loads it.
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

struct FakeScreenVidEncRecord {
  int start_calls;
  int stop_calls;
  int arguments[7];
  int start_result;
};

namespace {
FakeScreenVidEncRecord g_record;
}

FAKE_EXPORT FakeScreenVidEncRecord* FakeScreenVidEncState() {
  return &g_record;
}

#ifndef FAKE_WITHOUT_START
FAKE_EXPORT int StartWMEncEx(int left, int top, int width, int height, int port, int option,
                             int audio) {
  const int arguments[7] = {left, top, width, height, port, option, audio};
  std::memcpy(g_record.arguments, arguments, sizeof arguments);
  ++g_record.start_calls;
  return g_record.start_result;
}
#endif

#ifndef FAKE_WITHOUT_STOP
FAKE_EXPORT void StopWMEnc() {
  ++g_record.stop_calls;
}
#endif
