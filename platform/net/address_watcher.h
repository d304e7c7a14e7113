// Tells when the machine's IPv4 addresses change (an interface got or lost an address), through
// a descriptor a worker can wait on, and whether a LAN address is up at all.
#pragma once

namespace velmora::platform {

class AddressChangeWatcher {
 public:
  virtual ~AddressChangeWatcher() = default;
  // Starts listening: 0, or a negated errno when no change can be reported.
  virtual int Start() = 0;
  // Readable once an IPv4 address was added or removed after Start; -1 before Start.
  virtual int fd() const = 0;
};

// Address changes as the kernel reports them on a routing netlink socket.
class NetlinkAddressWatcher final : public AddressChangeWatcher {
 public:
  NetlinkAddressWatcher() = default;
  ~NetlinkAddressWatcher() override;
  NetlinkAddressWatcher(const NetlinkAddressWatcher&) = delete;
  NetlinkAddressWatcher& operator=(const NetlinkAddressWatcher&) = delete;

  int Start() override;
  int fd() const override { return fd_; }

 private:
  int fd_ = -1;
};

// True when an interface that is up holds an IPv4 address other than a loopback one.
bool HasLanIpv4Address();

}  // namespace velmora::platform
