// Stands in for the screen-video encoder program: appends "pid <pid>" and "args <argv...>" to the
// file named by FAKE_R5MX_RECORD, then behaves as FAKE_R5MX_MODE says:
//   listen (default)   accept and close connections on 127.0.0.1:<port> until SIGTERM
//   silent             never listen, wait for SIGTERM
//   ignore-term        listen, ignore SIGTERM (only SIGKILL ends it)
//   exit               end at once with status 3
//   exit-after-accept  listen, end after the first accepted connection
// On SIGTERM it appends "term" before ending.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_record = -1;

void WriteRecord(const std::string& text) {
  if (g_record >= 0)
    (void)!::write(g_record, text.data(), text.size());
}

void OnTerminate(int) {
  static const char kLine[] = "term\n";
  if (g_record >= 0)
    (void)!::write(g_record, kLine, sizeof kLine - 1);
  _exit(0);
}

int ListenOn(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 8) != 0) {
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* record = std::getenv("FAKE_R5MX_RECORD"))
    g_record = ::open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::string mode = std::getenv("FAKE_R5MX_MODE") ? std::getenv("FAKE_R5MX_MODE") : "listen";

  std::string args = "args";
  for (int i = 0; i < argc; ++i)
    args += std::string(" ") + argv[i];
  WriteRecord("pid " + std::to_string(::getpid()) + "\n" + args + "\n");

  if (mode == "exit")
    return 3;
  ::signal(SIGTERM, mode == "ignore-term" ? SIG_IGN : OnTerminate);
  if (mode == "silent") {
    for (;;)
      ::pause();
  }
  const int listener = argc > 5 ? ListenOn(std::atoi(argv[5])) : -1;
  if (listener < 0)
    return 4;
  for (;;) {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection >= 0)
      ::close(connection);
    if (mode == "exit-after-accept")
      return 0;
  }
}
