// Where the main program looks for receivers when nothing else is configured: the test receiver
// that it should find takes these ports, and so one such receiver runs per machine at a time.
#pragma once

#include <cstdint>

namespace velmora::desktop_driver {

// The program's first control port and first discovery port.
inline constexpr uint16_t kReceiverControlPort = 3268;
inline constexpr uint16_t kReceiverDiscoveryPort = 1047;

// Held while a test receiver has the ports: other holders on this machine (other builds' tests,
// benchmarks, scripts/run.sh) wait for it. The lock file is $TMPDIR/velmora-receiver-ports.lock.
class ReceiverPortsLock {
 public:
  ReceiverPortsLock();
  ~ReceiverPortsLock();
  ReceiverPortsLock(const ReceiverPortsLock&) = delete;
  ReceiverPortsLock& operator=(const ReceiverPortsLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace velmora::desktop_driver
