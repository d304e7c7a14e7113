/*
 * Provides a descriptor that turns readable when IPv4 addresses change, and a separate check for a
 * non-loopback address that is up. Start subscribes a non-blocking netlink socket to the kernel's
 * IPv4 address messages; nothing here reads them.
 */
#include "platform/net/address_watcher.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

NetlinkAddressWatcher::~NetlinkAddressWatcher() {
  if (fd_ >= 0)
    ::close(fd_);
}

int NetlinkAddressWatcher::Start() {
  if (fd_ >= 0)
    return 0;
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0)
    return -errno;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_IPV4_IFADDR;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return -error;
  }
  // Stored only once bound, so after a failure fd() stays -1 and Start can be tried again.
  fd_ = fd;
  return 0;
}

bool HasLanIpv4Address() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0)
    return false;
  bool found = false;
  for (const ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
      continue;
    const bool up = (entry->ifa_flags & IFF_UP) != 0;
    const bool loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    found = up && !loopback;
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace velmora::platform
