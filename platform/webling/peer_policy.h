// Who may fetch media from the server: the receivers the program is logged in to, which the SDK
// names (each name counted, so two sessions with one receiver need two revocations), and the
// loopback addresses, always.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace velmora::platform::webling {

class PeerPolicy {
 public:
  // IPv4 addresses in network byte order.
  void Allow(uint32_t address);
  // False when the address was not allowed.
  bool Revoke(uint32_t address);
  // Whether a connection from this peer is served (IPv4, or IPv6 loopback and IPv4-mapped).
  bool Admits(const sockaddr_storage& peer) const;

 private:
  mutable std::mutex mutex_;
  std::map<uint32_t, int> allowed_;
};

}  // namespace velmora::platform::webling
