/*
 * Keeps a mutex-guarded map from id to PNG bytes, decodes an image when it is first requested and
 * shares that surface with later callers.
 */
#include "platform/gfx/image_resources.h"

#include <map>
#include <mutex>

#include "platform/gfx/png.h"

namespace velmora::platform {
namespace {

struct Entry {
  std::span<const uint8_t> png;
  std::shared_ptr<const Surface> decoded;
};

// The program's resource table: filled by static registrars before main.
struct Registry {
  std::mutex mutex;
  std::map<int, Entry> entries;
};

// Constructed on first use, so registrars that run before main can call it in whatever order they
// start.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterImageResource(int id, std::span<const uint8_t> png) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.entries[id] = Entry{png, nullptr};
}

std::shared_ptr<const Surface> LoadImageResource(int id) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.entries.find(id);
  if (it == r.entries.end())
    return nullptr;
  if (!it->second.decoded) {
    auto surface = DecodePng(it->second.png);
    // A failure is not remembered; the next request decodes again.
    if (!surface)
      return nullptr;
    it->second.decoded = std::make_shared<const Surface>(std::move(*surface));
  }
  return it->second.decoded;
}

}  // namespace velmora::platform
