// A touch-injection plug-in that records every call as one line of text.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex calls_lock;
std::string calls;

int Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Record(const char* format, ...) {
  char line[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard lock(calls_lock);
  calls += line;
  calls += '\n';
  return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int StartQZTouchInject(int display) {
  return Record("Start %d", display);
}
__attribute__((visibility("default"))) int StopQZTouchInject() {
  return Record("Stop");
}
__attribute__((visibility("default"))) int QZSetFingerInfo(uint8_t id, uint16_t x, uint16_t y,
                                                           uint8_t state) {
  return Record("Finger %u %u %u 0x%02X", id, x, y, state);
}
__attribute__((visibility("default"))) int QZShowSlideBar(uint8_t state) {
  return Record("SlideBar %u", state);
}

// For the test: the calls so far (then forgotten), as far as they fit.
__attribute__((visibility("default"))) void FakeTouchTakeCalls(char* out, size_t size) {
  std::lock_guard lock(calls_lock);
  std::snprintf(out, size, "%s", calls.c_str());
  calls.clear();
}
}
