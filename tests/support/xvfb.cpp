/*
 * Starts Xvfb as a child process and learns its display number through a pipe, so the server picks
 * a free number itself and the caller goes on only once it has reported one. An object exists only
 * for a server that did so, and its destructor ends and reaps the process. The shared display is
 * such an object, kept in a static.
 */
#include "tests/support/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace velmora::testing {
namespace {

// One read may bring only part of the line, so pieces are joined up to the newline: "9" then "9\n"
// gives "99". A wait of ten seconds without data, an error or an early end of the pipe gives an
// empty string.
std::string ReadDisplayNumber(int fd) {
  std::string text;
  char buffer[32];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0)
      return "";
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0)
      return "";
    text.append(buffer, static_cast<size_t>(n));
    if (text.find('\n') != std::string::npos)
      break;
  }
  text.erase(text.find('\n'));
  return text;
}

}  // namespace

std::unique_ptr<XvfbDisplay> XvfbDisplay::Start(int width, int height, int depth) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end becomes fd 3 in the child, which Xvfb writes the display number to.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", "3",     "-nolisten",
                                   "tcp",           "-screen",    "0",     screen,
                                   "-ac",           "+extension", "RANDR", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Leaves Xvfb as the only writer, so its early exit ends the read at once instead of after the
  // timeout.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return nullptr;
  }
  std::string number = ReadDisplayNumber(fds[0]);
  close(fds[0]);
  if (number.empty()) {
    // Ended and reaped here, because no object is made whose destructor would do it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return nullptr;
  }
  return std::unique_ptr<XvfbDisplay>(new XvfbDisplay(pid, ":" + number));
}

XvfbDisplay::~XvfbDisplay() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

const std::string& SharedXvfbDisplay() {
  // Runs once even when it fails: later calls do not try again.
  static std::unique_ptr<XvfbDisplay> display = [] {
    auto d = XvfbDisplay::Start(1920, 1080, 24);
    if (d)
      setenv("DISPLAY", d->name().c_str(), 1);
    return d;
  }();
  static const std::string empty;
  return display ? display->name() : empty;
}

}  // namespace velmora::testing
