#include "platform/wifi/wlan_join.h"

#include <mutex>

#include "platform/wifi/nm_wlan_backend.h"

namespace velmora::platform {
namespace {

std::mutex g_backend_mutex;
std::shared_ptr<WlanBackend> g_backend;

}  // namespace

std::shared_ptr<WlanBackend> DefaultWlanBackend() {
  std::lock_guard lock(g_backend_mutex);
  if (!g_backend)
    g_backend = std::make_shared<NmWlanBackend>();
  return g_backend;
}

void SetDefaultWlanBackend(std::shared_ptr<WlanBackend> backend) {
  std::lock_guard lock(g_backend_mutex);
  g_backend = std::move(backend);
}

}  // namespace velmora::platform
