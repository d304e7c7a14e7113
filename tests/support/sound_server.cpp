/*
 * Starts a PulseAudio process with a fixed set of modules, waits for its socket and ends it with
 * the object. Arguments, environment and log all point into the object's own temporary folder, so
 * nothing is shared with the user's sound server. `pid_` is positive only while there is a child
 * to end and reap, and the early returns in Start rely on this for their clean-up.
 */
#include "tests/support/sound_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace velmora::testing {
namespace {

// The pointers lead into `texts`, which must stay alive and unchanged until the spawn. The null at
// the end is how posix_spawn finds the end of a list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts)
    out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

std::string ReadLog(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.substr(0, 2000);
}

}  // namespace

bool PrivateSoundServer::Available() {
  return ::access(kPulseAudioProgram, X_OK) == 0;
}

std::unique_ptr<PrivateSoundServer> PrivateSoundServer::Start(const std::vector<Sink>& sinks,
                                                              std::string* error) {
  // The constructor is private, so make_unique cannot be used. From here on, a return without the
  // server destroys it and its folder.
  std::unique_ptr<PrivateSoundServer> server(new PrivateSoundServer);
  const std::filesystem::path dir = server->folder_.path();
  server->socket_ = dir / "native";
  std::vector<std::string> args = {kPulseAudioProgram,   "--daemonize=no",      "-n",
                                   "--use-pid-file=no",  "--exit-idle-time=-1", "--disable-shm=yes",
                                   "--log-target=stderr"};
  for (const Sink& sink : sinks) {
    args.push_back("-L");
    args.push_back("module-null-sink sink_name=" + sink.name +
                   " sink_properties=\"device.description='" + sink.description + "'\"");
  }
  args.push_back("-L");
  args.push_back("module-native-protocol-unix auth-anonymous=1 socket=" + server->socket_.string());
  // Its own home and runtime folders; no DISPLAY and no D-Bus address, so it reaches neither.
  std::vector<std::string> env = {"HOME=" + dir.string(), "XDG_RUNTIME_DIR=" + dir.string(),
                                  "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                  "PATH=/usr/bin:/bin"};
  const std::string log = (dir / "server.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Has to follow the opening of descriptor 1, so that errors land in the same log that ReadLog
  // quotes.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  const int rc =
      posix_spawn(&server->pid_, kPulseAudioProgram, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // The pid is not defined after a failed spawn; -1 keeps the destructor from signalling it.
    server->pid_ = -1;
    *error = "cannot start " + std::string(kPulseAudioProgram);
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The socket file appearing is taken as the sign that the server is up.
  while (!std::filesystem::exists(server->socket_)) {
    int status = 0;
    if (::waitpid(server->pid_, &status, WNOHANG) == server->pid_) {
      // The child has been reaped here, so its number may be reused and must not be signalled
      // later.
      server->pid_ = -1;
      *error = "the sound server ended at start: " + ReadLog(log);
      return nullptr;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      *error = "the sound server did not open its socket in time: " + ReadLog(log);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return server;
}

PrivateSoundServer::~PrivateSoundServer() {
  // kill would take 0 or -1 as a group of processes, not as one child.
  if (pid_ <= 0)
    return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace velmora::testing
