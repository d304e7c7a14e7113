// Signs of local input for the idle monitor: where the pointer is, whether a key is held down
// and whether the touch screen was touched since the last look.
#pragma once

#include <memory>

namespace velmora::platform {

class LocalInputProbe {
 public:
  virtual ~LocalInputProbe() = default;
  // False when the position cannot be read.
  virtual bool ReadPointer(int* x, int* y) = 0;
  virtual bool AnyKeyDown() = 0;
  // True when a touch began, moved or ended since the last call.
  virtual bool TakeTouchSeen() = 0;
};

// A probe on its own connection to the X display (DISPLAY); null when none can be opened. Touches
// are seen through XInput2 raw touch events where the server offers them. One thread at a time.
std::unique_ptr<LocalInputProbe> OpenX11InputProbe();

}  // namespace velmora::platform
