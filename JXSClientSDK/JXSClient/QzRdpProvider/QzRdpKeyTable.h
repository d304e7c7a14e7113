// The receiver's key codes (Linux input key codes) as keys of this PC: a set-1 scan code below
// 0xE000, an extended scan code (0xE0 prefix) as 0xE0xx, a virtual-key code as 0xF0xx.
#pragma once

#include <cstdint>

#include "platform/input/input_events.h"

inline constexpr int kQzRdpKeyTableSize = 174;

// The key table entry of a code below kQzRdpKeyTableSize; codes from there up are their own value.
uint16_t QzRdpKeyValue(uint16_t code);

// The key input for a key value; `down` false adds the release.
velmora::platform::KeyboardInput QzRdpKeyInput(uint16_t key_value, bool down);
