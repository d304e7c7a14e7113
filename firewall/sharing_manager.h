// The connection-sharing interface the exceptions component drives on systems whose firewall has
// no authorised applications: port mappings on each shared or firewalled connection.
#pragma once

#include <string>
#include <vector>

#include "firewall/hresult.h"

namespace velmora::firewall {

// Connection characteristics and media types the component looks at.
inline constexpr unsigned kConnectionSharedOrFirewalled = 0x500;
inline constexpr int kMediaSharedAccessHostLan = 8;
inline constexpr int kMediaSharedAccessHostRas = 9;

struct ConnectionProps {
  unsigned characteristics = 0;
  int media_type = 0;
};

struct PortMappingRequest {
  std::string name;
  int protocol = 0;
  int external_port = 0;
  int internal_port = 0;
  std::string target_address;  // dotted IPv4 text
};

struct PortMappingInfo {
  int id = 0;
  int protocol = 0;
  int external_port = 0;
};

class SharingManager {
 public:
  virtual ~SharingManager() = default;

  virtual HResult InitializeCom() = 0;
  virtual HResult InitializeSecurity() = 0;
  virtual void UninitializeCom() = 0;

  virtual HResult Create() = 0;
  // Every connection, as ids the calls below take.
  virtual HResult GetConnections(std::vector<int>* connections) = 0;
  virtual HResult GetConnectionProps(int connection, ConnectionProps* props) = 0;
  virtual HResult GetSharingConfiguration(int connection) = 0;
  virtual HResult GetSharingEnabled(int connection, bool* enabled) = 0;
  virtual HResult GetInternetFirewallEnabled(int connection, bool* enabled) = 0;
  // A new mapping's id in `mapping`, or a failure.
  virtual HResult AddPortMapping(int connection, const PortMappingRequest& request,
                                 int* mapping) = 0;
  virtual HResult EnablePortMapping(int connection, int mapping) = 0;
  virtual HResult GetPortMappings(int connection, std::vector<PortMappingInfo>* mappings) = 0;
  virtual HResult DeletePortMapping(int connection, int mapping) = 0;
};

}  // namespace velmora::firewall
