#include "platform/x11/x11_connection_loss.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace velmora::platform {
namespace {

std::atomic<bool> g_ending{false};

// write(2) only: another thread may hold the lock of a stdio stream, and this thread never
// comes back to release anything.
void WriteLine(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

int EndOnConnectionLoss(Display*) {
  if (!g_ending.exchange(true)) {
    WriteLine(program_invocation_short_name);
    WriteLine(": the connection to the X display was lost; the program ends\n");
    ::_exit(1);
  }
  // Another thread is ending the process.
  for (;;)
    ::pause();
}

}  // namespace

void EndProcessOnX11ConnectionLoss() {
  static std::once_flag installed;
  std::call_once(installed, [] { XSetIOErrorHandler(&EndOnConnectionLoss); });
}

}  // namespace velmora::platform
