// Xlib's default error handler ends the process. Errors on the connections registered here (a
// window that went away, a refused mode change) are recorded instead; errors on other connections
// still go to the handler that was installed before.
#pragma once

#include <X11/Xlib.h>

namespace velmora::platform {

void RegisterTrappedDisplay(Display* display);
void UnregisterTrappedDisplay(Display* display);
// Waits for the server's answers; true when an error was recorded since the last call.
bool TakeX11Failure(Display* display);
// The same without waiting: right after a request with a reply, the errors of that request and of
// every earlier one have arrived.
bool TakeArrivedX11Failure(Display* display);

// Registers a connection for its lifetime.
class ScopedX11ErrorTrap {
 public:
  explicit ScopedX11ErrorTrap(Display* display) : display_(display) {
    RegisterTrappedDisplay(display);
  }
  ~ScopedX11ErrorTrap() { UnregisterTrappedDisplay(display_); }
  ScopedX11ErrorTrap(const ScopedX11ErrorTrap&) = delete;
  ScopedX11ErrorTrap& operator=(const ScopedX11ErrorTrap&) = delete;

 private:
  Display* display_;
};

}  // namespace velmora::platform
