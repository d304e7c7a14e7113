#include "platform/x11/x11_error_trap.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora::platform {

// The open traps of the process. Xlib keeps one error handler for the whole process, so what it
// reaches is process-wide too.
struct X11ErrorTraps {
  std::mutex mutex;
  std::vector<X11ErrorTrap*> open;
  XErrorHandler previous = nullptr;

  static X11ErrorTraps& Instance() {
    static X11ErrorTraps traps;
    return traps;
  }

  static int Handle(Display* display, XErrorEvent* event) {
    X11ErrorTraps& traps = Instance();
    XErrorHandler previous;
    {
      std::lock_guard lock(traps.mutex);
      bool trapped = false;
      for (X11ErrorTrap* trap : traps.open) {
        if (trap->display_ != display)
          continue;
        trapped = true;
        if (event->serial >= trap->first_request_)
          trap->failed_ = true;
      }
      // An error of a request older than every open trap on its connection is dropped too: the
      // connection is ours, and ending the process is never the answer.
      if (trapped)
        return 0;
      previous = traps.previous;
    }
    return previous ? previous(display, event) : 0;
  }

  // Installed once and never replaced, so no restore order can take it away from another trap.
  void InstallOnce() {
    static std::once_flag installed;
    std::call_once(installed, [this] {
      XErrorHandler old = XSetErrorHandler(&X11ErrorTraps::Handle);
      std::lock_guard lock(mutex);
      previous = old;
    });
  }

  void Open(X11ErrorTrap* trap) {
    InstallOnce();
    std::lock_guard lock(mutex);
    open.push_back(trap);
  }

  void Close(X11ErrorTrap* trap) {
    std::lock_guard lock(mutex);
    open.erase(std::find(open.begin(), open.end(), trap));
  }

  bool Take(X11ErrorTrap* trap) {
    std::lock_guard lock(mutex);
    return std::exchange(trap->failed_, false);
  }
};

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display), first_request_(XNextRequest(display)) {
  X11ErrorTraps::Instance().Open(this);
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(display_, False);
  X11ErrorTraps::Instance().Close(this);
}

bool X11ErrorTrap::TakeFailure() {
  XSync(display_, False);
  return TakeArrivedFailure();
}

bool X11ErrorTrap::TakeArrivedFailure() {
  return X11ErrorTraps::Instance().Take(this);
}

}  // namespace velmora::platform
