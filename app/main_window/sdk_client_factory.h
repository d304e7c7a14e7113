// How the main window makes its SDK objects (CQZJXSClientEx, one per receiver): the maker, the
// receivers' ports, the search's ports and networks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/sdk_client/CQZJXSClientEx.h"
#include "platform/net/interfaces.h"

namespace velmora::app {

// Makes the window's SDK objects, knowing the receivers' ports.
struct SdkClientFactory {
  std::vector<uint16_t> control_ports;
  std::vector<uint16_t> image_ports;
  // The ports a receiver search broadcasts to, and the networks it broadcasts on (null: this
  // machine's).
  uint16_t discovery_low_port = 1047;
  uint16_t discovery_high_port = 1049;
  // How long a search listens for answers.
  int discovery_timeout_s = 5;
  platform::NetworkInterfaces* interfaces = nullptr;
  // Required: makes a bare object (the composition root's on this desktop, tests' their own);
  // Create gives it the ports above.
  std::function<std::unique_ptr<CQZJXSClientEx>()> make;

  std::unique_ptr<CQZJXSClientEx> Create() const;
};

}  // namespace velmora::app
