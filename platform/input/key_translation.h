// Which key of a Linux (evdev) keyboard a set-1 scan code or a virtual-key code names. X servers
// number their keys as the evdev code + 8.
#pragma once

#include <cstdint>

namespace velmora::platform {

// The evdev key code of a set-1 make code (with the 0xE0 prefix when extended), or 0 when the
// code names no key (break codes, prefixes, unassigned codes).
int ScanCodeToLinuxKey(uint16_t scan_code, bool extended);

// The evdev key code of a virtual-key code, or 0 when it names no key.
int VirtualKeyToLinuxKey(uint8_t virtual_key);

// The X keycode of an evdev key code.
inline int LinuxKeyToX11Keycode(int linux_key) {
  return linux_key + 8;
}

}  // namespace velmora::platform
