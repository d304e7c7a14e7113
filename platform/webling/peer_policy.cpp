/*
 * Decides which peers may connect by keeping a count per IPv4 address under one mutex, so
 * allowances can change while connections are being checked. Addresses stay in network byte order
 * from Allow to the lookup in Admits; the loopback test alone converts to host order.
 */
#include "platform/webling/peer_policy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace velmora::platform::webling {
namespace {

bool IsLoopback(uint32_t address) {
  return (ntohl(address) >> 24) == 127;
}

}  // namespace

void PeerPolicy::Allow(uint32_t address) {
  std::lock_guard lock(mutex_);
  ++allowed_[address];
}

bool PeerPolicy::Revoke(uint32_t address) {
  std::lock_guard lock(mutex_);
  const auto found = allowed_.find(address);
  if (found == allowed_.end())
    return false;
  // Admits tests for the entry's presence and not its count, so an entry left at 0 would still
  // admit the peer.
  if (--found->second == 0)
    allowed_.erase(found);
  return true;
}

bool PeerPolicy::Admits(const sockaddr_storage& peer) const {
  uint32_t address = 0;
  if (peer.ss_family == AF_INET) {
    address = reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr.s_addr;
  } else if (peer.ss_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
      return true;
    if (!IN6_IS_ADDR_V4MAPPED(&v6))
      return false;
    std::memcpy(&address, v6.s6_addr + 12, sizeof address);
  } else {
    return false;
  }
  if (IsLoopback(address))
    return true;
  std::lock_guard lock(mutex_);
  return allowed_.count(address) != 0;
}

}  // namespace velmora::platform::webling
