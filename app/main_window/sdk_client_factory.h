// How the main window makes its SDK objects (CQZJXSClientEx, one per receiver): the receivers'
// ports, the search's ports and networks; tests make their own objects.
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
  // Tests give their own objects; empty makes ones for this desktop with the ports above.
  std::function<std::unique_ptr<CQZJXSClientEx>()> make;

  std::unique_ptr<CQZJXSClientEx> Create() const;
};

}  // namespace velmora::app
