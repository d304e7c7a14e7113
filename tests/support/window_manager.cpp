#include "tests/support/window_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace velmora::testing {
namespace {

// The environment of this process with DISPLAY naming `display`.
std::vector<std::string> EnvironmentFor(const std::string& display) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0)
      out.emplace_back(*e);
  }
  out.push_back("DISPLAY=" + display);
  return out;
}

// The window manager has taken a window in: it put it into a frame of its own.
bool Reparented(Display* d, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count))
    return false;
  if (children)
    XFree(children);
  return parent != root;
}

// In the window manager's list of the windows it manages (_NET_CLIENT_LIST of the root), which it
// writes last when it takes a window in or lets one go.
bool Listed(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool listed = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0,
                         1 << 16, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (format == 32) {
      const long* windows = reinterpret_cast<const long*>(data);
      listed = std::find(windows, windows + count, static_cast<long>(w)) != windows + count;
    }
    XFree(data);
  }
  return listed;
}

// Waits for the next event of this connection until `limit` has passed; false when none came.
bool AwaitEvent(Display* d, std::chrono::milliseconds limit) {
  if (XPending(d) > 0)
    return true;
  pollfd connection{ConnectionNumber(d), POLLIN, 0};
  return poll(&connection, 1, static_cast<int>(limit.count())) > 0 && XPending(d) > 0;
}

// The window manager announces itself before it has finished starting, and a window mapped in
// between may be left alone: ready means a window mapped now is taken in. Sets `ended` when the
// process ended (and was reaped) meanwhile.
//
// The probe window is let go of with care: once this connection closes, the server hands its
// window numbers to the next client, the test's own. A window manager still busy with the probe
// would then let go of the test's first window in its place (moving it to the probe's place and
// size, and out of its frame). So the connection closes only once the window manager has dropped
// the destroyed probe from its list, the last thing it does for a window it lets go of.
bool WaitUntilManaging(const std::string& display, pid_t pid, bool* ended) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d)
    return false;
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, PropertyChangeMask);
  const Window probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(d, probe, StructureNotifyMask);
  XMapWindow(d, probe);
  XSync(d, False);
  bool managed = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!managed && std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      *ended = true;
      break;
    }
    managed = Reparented(d, probe) && Listed(d, probe);
    if (managed)
      break;
    // Framing and listing the window each send an event here; none for a while means a window
    // manager that started after the map, which takes the window in when it is mapped again.
    if (AwaitEvent(d, std::chrono::milliseconds(50))) {
      XEvent e;
      while (XPending(d) > 0)
        XNextEvent(d, &e);
    } else if (!Reparented(d, probe)) {
      XUnmapWindow(d, probe);
      XMapWindow(d, probe);
      XSync(d, False);
    }
  }
  XDestroyWindow(d, probe);
  XSync(d, False);
  if (managed) {
    while (Listed(d, probe) && std::chrono::steady_clock::now() < end + std::chrono::seconds(10)) {
      if (AwaitEvent(d, std::chrono::milliseconds(100))) {
        XEvent e;
        while (XPending(d) > 0)
          XNextEvent(d, &e);
      }
    }
  }
  XCloseDisplay(d);
  return managed;
}

}  // namespace

std::unique_ptr<WindowManager> WindowManager::Start(const std::string& display) {
  if (access(kProgram, X_OK) != 0)
    return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {kProgram, "--sm-disable"};
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentFor(display);
  std::vector<char*> envp;
  for (auto& e : environment)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return nullptr;
  std::unique_ptr<WindowManager> manager(new WindowManager(pid));
  if (!WaitUntilManaging(display, pid, &manager->ended_))
    return nullptr;
  return manager;
}

WindowManager::~WindowManager() {
  if (ended_)
    return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace velmora::testing
