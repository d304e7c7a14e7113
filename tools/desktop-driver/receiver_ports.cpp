#include "tools/desktop-driver/receiver_ports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace velmora::desktop_driver {

ReceiverPortsLock::ReceiverPortsLock() {
  const auto path = std::filesystem::temp_directory_path() / "velmora-receiver-ports.lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

ReceiverPortsLock::~ReceiverPortsLock() {
  if (fd_ >= 0)
    ::close(fd_);
}

}  // namespace velmora::desktop_driver
