/*
 * Supplies IPv4 interface addresses, either read from the system on each call or fixed at
 * construction. Both lists replace what the caller's vector held.
 */
#include "platform/net/interfaces.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cerrno>

namespace velmora::platform {

SystemNetworkInterfaces& SystemNetworkInterfaces::Instance() {
  static SystemNetworkInterfaces instance;
  return instance;
}

int SystemNetworkInterfaces::List(std::vector<Ipv4InterfaceAddress>* out) {
  out->clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return -errno;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An entry can lack an address or belong to another family; an interface with several IPv4
    // addresses yields several items.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
      continue;
    Ipv4InterfaceAddress item;
    item.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
    // Without a mask the item keeps netmask 0.
    if (entry->ifa_netmask)
      item.netmask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
    out->push_back(item);
  }
  freeifaddrs(list);
  return 0;
}

int FixedNetworkInterfaces::List(std::vector<Ipv4InterfaceAddress>* out) {
  *out = addresses_;
  return 0;
}

}  // namespace velmora::platform
