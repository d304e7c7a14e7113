// A MediaInfo stand-in that exports only its constructor and destructor, as an incomplete or
// foreign build of the library would: the probe must not call what is not there.
#include <cstdlib>

extern "C" {

__attribute__((visibility("default"))) void* MediaInfoA_New() {
  return std::malloc(1);
}

__attribute__((visibility("default"))) void MediaInfoA_Delete(void* handle) {
  std::free(handle);
}
}
