// The input records of the injection layer. They keep the shape of the remote-input code that
// produces them: a key is a set-1 scan code (optionally with the 0xE0 prefix), a virtual-key code
// or one UTF-16 unit of text; a mouse record carries a relative move or absolute coordinates
// normalised to 0..65535, button transitions and a wheel amount in steps of 120.
#pragma once

#include <cstdint>

namespace velmora::platform {

enum KeyInputFlags : uint32_t {
  kKeyExtended = 0x0001,  // the scan code carries the 0xE0 prefix
  kKeyUp = 0x0002,        // release; without it a press
  kKeyUnicode = 0x0004,   // scan_code is one UTF-16 unit of text
  kKeyScanCode = 0x0008,  // scan_code names the key; without it virtual_key does
};

struct KeyboardInput {
  uint16_t virtual_key = 0;
  uint16_t scan_code = 0;
  uint32_t flags = 0;
};

enum MouseInputFlags : uint32_t {
  kMouseMove = 0x0001,
  kMouseLeftDown = 0x0002,
  kMouseLeftUp = 0x0004,
  kMouseRightDown = 0x0008,
  kMouseRightUp = 0x0010,
  kMouseMiddleDown = 0x0020,
  kMouseMiddleUp = 0x0040,
  kMouseWheel = 0x0800,
  kMouseVirtualDesk = 0x4000,  // absolute coordinates span the whole desktop
  kMouseAbsolute = 0x8000,     // dx, dy are 0..65535 over the primary monitor (or the desktop)
};

// One wheel notch.
inline constexpr int kWheelDelta = 120;

struct MouseInput {
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t wheel = 0;  // positive turns away from the user
  uint32_t flags = 0;
};

// A rectangle of the desktop in pixels.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

enum class LockKey { kNumLock = 0, kCapsLock = 1, kScrollLock = 2 };

}  // namespace velmora::platform
