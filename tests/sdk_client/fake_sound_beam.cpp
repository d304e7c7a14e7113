// A PC-sound plug-in that records every call as one line of text.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex calls_lock;
std::string calls;

int Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Record(const char* format, ...) {
  char line[160];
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

__attribute__((visibility("default"))) int StartSoundBeam(const char* address, int port, int rate,
                                                          int channels, int bits, int option) {
  Record("Start %s %d %d %d %d %d", address, port, rate, channels, bits, option);
  return 7;
}
__attribute__((visibility("default"))) int StopSoundBeam() {
  return Record("Stop");
}
__attribute__((visibility("default"))) int SetVideoStartTime(long first_capture_ms) {
  return Record("SetVideoStartTime %s", first_capture_ms >= 0 ? "ok" : "negative");
}

// For the test: the calls so far (then forgotten), as far as they fit.
__attribute__((visibility("default"))) void FakeSoundBeamTakeCalls(char* out, size_t size) {
  std::lock_guard lock(calls_lock);
  std::snprintf(out, size, "%s", calls.c_str());
  calls.clear();
}
}
