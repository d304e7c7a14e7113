// A Webling build without its shutdown entry; its other entries count their calls.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_calls = 0;
}

FAKE_EXPORT int FakeWeblingCalls() {
  return g_calls;
}
FAKE_EXPORT int WBLInit(int) {
  ++g_calls;
  return 0;
}
FAKE_EXPORT int WBLRegisterW(const char*, char*) {
  ++g_calls;
  return 1;
}
FAKE_EXPORT int WBLDeregisterW(const char*) {
  ++g_calls;
  return 1;
}
FAKE_EXPORT int WBLDeregisterByURL(const char*) {
  ++g_calls;
  return 1;
}
