#include "tests/support/window_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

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

// The window manager announces itself before it has finished starting, and a window mapped in
// between may be left alone: ready means a window mapped now is taken in. Sets `ended` when the
// process ended (and was reaped) meanwhile.
bool WaitUntilManaging(const std::string& display, pid_t pid, bool* ended) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d)
    return false;
  const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XMapWindow(d, probe);
  XSync(d, False);
  bool managed = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!managed && std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      *ended = true;
      break;
    }
    managed = Reparented(d, probe);
    if (!managed) {
      // A window manager that starts after the map takes the window in when it is mapped again.
      XUnmapWindow(d, probe);
      XMapWindow(d, probe);
      XSync(d, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  XDestroyWindow(d, probe);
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
