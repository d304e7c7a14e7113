/*
 * Runs a program with posix_spawn and gathers its standard output through a pipe.
 * RunProgramForOutput starts the child, closes its own write end, reads until end of file and only
 * then collects the exit status. Pipe and SpawnActions release their resources on every return
 * path.
 */
#include "platform/power/program_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace velmora::platform {
namespace {

// The descriptors of a pipe, closed when they go.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  bool Open() {
    int fds[2];
    // Close-on-exec keeps both ends out of the new program; the copy made by dup2 as its standard
    // output stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
      return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
  }
  void CloseWriteEnd() {
    if (write_end >= 0)
      close(write_end);
    write_end = -1;
  }
  ~Pipe() {
    CloseWriteEnd();
    if (read_end >= 0)
      close(read_end);
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      // A read interrupted by a signal is repeated; another error ends the text at what has
      // arrived.
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return text;
    }
  }
}

}  // namespace

std::optional<std::string> RunProgramForOutput(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
    return std::nullopt;
  Pipe out;
  if (!out.Open())
    return std::nullopt;
  SpawnActions spawn;
  posix_spawn_file_actions_adddup2(&spawn.actions, out.write_end, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  std::vector<char*> args;
  // The pointers borrow argv's strings, which must outlive the spawn call.
  for (const auto& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &spawn.actions, nullptr, args.data(), environ) != 0)
    return std::nullopt;
  // While this copy stays open, the read below would never see end of file.
  out.CloseWriteEnd();
  // Reading comes before waiting, because a child that fills the pipe blocks until someone reads.
  std::string text = ReadAll(out.read_end);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

}  // namespace velmora::platform
