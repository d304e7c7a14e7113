// Reports whether a lock key (Num, Caps, Scroll Lock) is toggled on.
#pragma once

#include "platform/input/input_events.h"

namespace velmora::platform {

class LockKeySource {
 public:
  virtual ~LockKeySource() = default;
  virtual bool IsToggled(LockKey key) = 0;
};

}  // namespace velmora::platform
