// The IPv4 addresses of the machine's network interfaces, behind an interface so code that
// broadcasts can be pointed at a made-up list in tests.
#pragma once

#include <vector>

#include "platform/net/ipv4.h"

namespace velmora::platform {

struct Ipv4InterfaceAddress {
  Ipv4Net address = 0;
  Ipv4Net netmask = 0;
};

class NetworkInterfaces {
 public:
  virtual ~NetworkInterfaces() = default;
  // Every IPv4 address with its mask; 0 or a negated errno when the list cannot be read.
  virtual int List(std::vector<Ipv4InterfaceAddress>* out) = 0;
  // Where a datagram to "every host on the local link" goes: 255.255.255.255 on a real machine.
  virtual Ipv4Net LimitedBroadcast() { return 0xFFFFFFFFu; }
};

// getifaddrs-backed list of the real interfaces.
class SystemNetworkInterfaces final : public NetworkInterfaces {
 public:
  static SystemNetworkInterfaces& Instance();
  int List(std::vector<Ipv4InterfaceAddress>* out) override;
};

// A fixed list, for tests.
class FixedNetworkInterfaces final : public NetworkInterfaces {
 public:
  FixedNetworkInterfaces(std::vector<Ipv4InterfaceAddress> addresses, Ipv4Net limited_broadcast)
      : addresses_(std::move(addresses)), limited_broadcast_(limited_broadcast) {}
  int List(std::vector<Ipv4InterfaceAddress>* out) override;
  Ipv4Net LimitedBroadcast() override { return limited_broadcast_; }

 private:
  std::vector<Ipv4InterfaceAddress> addresses_;
  Ipv4Net limited_broadcast_;
};

}  // namespace velmora::platform
