#include "tools/desktop-driver/receiver_ports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace velmora::desktop_driver {

ReceiverPortsLock::ReceiverPortsLock() {
  const auto path = std::filesystem::temp_directory_path() / "velmora-receiver-ports.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0)
    return;
  // Another run may hold the ports for minutes (a soak): say what this one waits for.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
    return;
  std::fprintf(stderr, "Waiting for the receiver ports %u/%u, held by another run (%s)\n",
               unsigned{kReceiverControlPort}, unsigned{kReceiverDiscoveryPort}, path.c_str());
  if (::flock(fd_, LOCK_EX) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

ReceiverPortsLock::~ReceiverPortsLock() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace velmora::desktop_driver
