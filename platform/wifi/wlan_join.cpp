/*
 * Makes a new NetworkManager backend on each call and caches none.
 */
#include "platform/wifi/wlan_join.h"

#include "platform/wifi/nm_wlan_backend.h"

namespace velmora::platform {

std::shared_ptr<WlanBackend> DefaultWlanBackend() {
  return std::make_shared<NmWlanBackend>();
}

}  // namespace velmora::platform
