// Lock-key states from the X server's XKB indicators ("Num Lock", "Caps Lock", "Scroll Lock").
#pragma once

#include <memory>
#include <mutex>

#include "platform/input/lock_key_source.h"

typedef struct _XDisplay Display;

namespace velmora::platform {

class XkbLockKeys final : public LockKeySource {
 public:
  // nullptr when the display cannot be opened or has no XKB (nullptr name: $DISPLAY).
  static std::unique_ptr<XkbLockKeys> Open(const char* display_name = nullptr);
  ~XkbLockKeys() override;
  XkbLockKeys(const XkbLockKeys&) = delete;
  XkbLockKeys& operator=(const XkbLockKeys&) = delete;

  // False as well when the keyboard has no such indicator.
  bool IsToggled(LockKey key) override;

 private:
  explicit XkbLockKeys(Display* display) : display_(display) {}

  std::mutex mutex_;
  Display* display_;
};

}  // namespace velmora::platform
