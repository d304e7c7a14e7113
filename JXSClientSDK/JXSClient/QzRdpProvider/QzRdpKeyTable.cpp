/*
 * Turns a receiver key code into a key value, and a key value into a keyboard input. The table is
 * built at compile time: each index first holds itself, then the special entries replace theirs.
 * The range of the value later tells which kind of input to make.
 */
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpKeyTable.h"

#include <array>
#include <cstddef>

namespace {

namespace vp = velmora::platform;

struct KeyEntry {
  uint8_t code;
  uint16_t value;
};

// Codes whose entry is not the code itself.
constexpr std::array kSpecialKeys{
    KeyEntry{89, 0x0073},  KeyEntry{92, 0x0079},  KeyEntry{93, 0x0070},  KeyEntry{94, 0x007B},
    KeyEntry{96, 0xE01C},  KeyEntry{97, 0xE01D},  KeyEntry{98, 0xE035},  KeyEntry{99, 0xE037},
    KeyEntry{100, 0xE038}, KeyEntry{102, 0xE047}, KeyEntry{103, 0xE048}, KeyEntry{104, 0xE049},
    KeyEntry{105, 0xE04B}, KeyEntry{106, 0xE04D}, KeyEntry{107, 0xE04F}, KeyEntry{108, 0xE050},
    KeyEntry{109, 0xE051}, KeyEntry{110, 0xE052}, KeyEntry{111, 0xE053}, KeyEntry{113, 0xF0AD},
    KeyEntry{114, 0xF0AE}, KeyEntry{115, 0xF0AF}, KeyEntry{119, 0xF013}, KeyEntry{124, 0x007D},
    KeyEntry{125, 0xE05B}, KeyEntry{126, 0xE05C}, KeyEntry{127, 0xE05D}, KeyEntry{136, 0xF0AA},
    KeyEntry{155, 0xF0B4}, KeyEntry{156, 0xF0AB}, KeyEntry{158, 0xF0A6}, KeyEntry{159, 0xF0A7},
    KeyEntry{163, 0xF0B0}, KeyEntry{164, 0xF0B3}, KeyEntry{165, 0xF0B1}, KeyEntry{166, 0xF0B2},
    KeyEntry{171, 0xF0B5}, KeyEntry{172, 0xF0AC}, KeyEntry{173, 0xF0A8},
};

constexpr std::array<uint16_t, kQzRdpKeyTableSize> BuildKeyTable() {
  std::array<uint16_t, kQzRdpKeyTableSize> table{};
  for (int code = 0; code < kQzRdpKeyTableSize; ++code)
    table[static_cast<std::size_t>(code)] = static_cast<uint16_t>(code);
  // Must follow the loop above, which would otherwise overwrite these values. The highest code
  // listed is 173, the table's last index.
  for (const KeyEntry& entry : kSpecialKeys)
    table[entry.code] = entry.value;
  return table;
}

constexpr std::array<uint16_t, kQzRdpKeyTableSize> kKeyTable = BuildKeyTable();

}  // namespace

uint16_t QzRdpKeyValue(uint16_t code) {
  return code < kQzRdpKeyTableSize ? kKeyTable[code] : code;
}

vp::KeyboardInput QzRdpKeyInput(uint16_t key_value, bool down) {
  vp::KeyboardInput input;
  // Tested from the top down, as values from 0xF000 also pass the 0xE000 test. Code 113 gives
  // 0xF0AD and so virtual key 0xAD, without the scan-code flag.
  if (key_value >= 0xF000) {
    input.virtual_key = key_value & 0xFF;
  } else if (key_value >= 0xE000) {
    // Code 125 gives 0xE05B: scan code 0x5B, with the 0xE0 prefix carried by the extended flag.
    input.scan_code = key_value & 0xFF;
    input.flags = vp::kKeyScanCode | vp::kKeyExtended;
  } else {
    input.scan_code = key_value;
    input.flags = vp::kKeyScanCode;
  }
  if (!down)
    input.flags |= vp::kKeyUp;
  return input;
}
