/*
 * Diverts Xlib errors into a per-connection record through one process-wide handler. Registration
 * installs it, the handler notes failures, and the take functions read and clear them under the
 * shared mutex.
 */
#include "platform/capture/x11_error_trap.h"

#include <mutex>
#include <set>

namespace velmora::platform {

namespace {

std::mutex g_error_mutex;
std::set<Display*> g_trapped;
std::set<Display*> g_failed;
XErrorHandler g_previous_handler = nullptr;

int TrappingErrorHandler(Display* display, XErrorEvent* event) {
  XErrorHandler previous;
  {
    std::lock_guard lock(g_error_mutex);
    if (g_trapped.count(display)) {
      g_failed.insert(display);
      return 0;
    }
    previous = g_previous_handler;
  }
  return previous ? previous(display, event) : 0;
}

}  // namespace

void RegisterTrappedDisplay(Display* display) {
  std::lock_guard lock(g_error_mutex);
  XErrorHandler old = XSetErrorHandler(TrappingErrorHandler);
  // Later registrations get this handler back; storing it as the previous one would make it call
  // itself without end.
  if (old != TrappingErrorHandler)
    g_previous_handler = old;
  g_trapped.insert(display);
}

void UnregisterTrappedDisplay(Display* display) {
  std::lock_guard lock(g_error_mutex);
  g_trapped.erase(display);
  g_failed.erase(display);
}

bool TakeX11Failure(Display* display) {
  // Must run before the mutex is taken: errors arriving during XSync enter the handler, which
  // locks it too.
  XSync(display, False);
  return TakeArrivedX11Failure(display);
}

bool TakeArrivedX11Failure(Display* display) {
  std::lock_guard lock(g_error_mutex);
  return g_failed.erase(display) > 0;
}

}  // namespace velmora::platform
