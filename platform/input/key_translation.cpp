#include "platform/input/key_translation.h"

#include <linux/input-event-codes.h>

#include <array>
#include <cstddef>
#include <utility>

namespace velmora::platform {
namespace {

struct CodePair {
  uint8_t from;
  uint16_t to;
};

// Set-1 make codes above the block 0x01..0x58 whose evdev codes equal them.
constexpr std::array kPlainScanCodes{
    CodePair{0x59, KEY_KPEQUAL},
    CodePair{0x64, KEY_F13},
    CodePair{0x65, KEY_F14},
    CodePair{0x66, KEY_F15},
    CodePair{0x67, KEY_F16},
    CodePair{0x68, KEY_F17},
    CodePair{0x69, KEY_F18},
    CodePair{0x6A, KEY_F19},
    CodePair{0x6B, KEY_F20},
    CodePair{0x6C, KEY_F21},
    CodePair{0x6D, KEY_F22},
    CodePair{0x6E, KEY_F23},
    CodePair{0x70, KEY_KATAKANAHIRAGANA},
    CodePair{0x73, KEY_RO},
    CodePair{0x76, KEY_F24},
    CodePair{0x79, KEY_HENKAN},
    CodePair{0x7B, KEY_MUHENKAN},
    CodePair{0x7D, KEY_YEN},
    CodePair{0x7E, KEY_KPCOMMA},
};

// Make codes after the 0xE0 prefix.
constexpr std::array kExtendedScanCodes{
    CodePair{0x10, KEY_PREVIOUSSONG}, CodePair{0x19, KEY_NEXTSONG}, CodePair{0x1C, KEY_KPENTER},
    CodePair{0x1D, KEY_RIGHTCTRL},    CodePair{0x20, KEY_MUTE},     CodePair{0x21, KEY_CALC},
    CodePair{0x22, KEY_PLAYPAUSE},    CodePair{0x24, KEY_STOPCD},   CodePair{0x2E, KEY_VOLUMEDOWN},
    CodePair{0x30, KEY_VOLUMEUP},     CodePair{0x32, KEY_HOMEPAGE}, CodePair{0x35, KEY_KPSLASH},
    CodePair{0x37, KEY_SYSRQ},        CodePair{0x38, KEY_RIGHTALT}, CodePair{0x45, KEY_NUMLOCK},
    CodePair{0x46, KEY_PAUSE},        CodePair{0x47, KEY_HOME},     CodePair{0x48, KEY_UP},
    CodePair{0x49, KEY_PAGEUP},       CodePair{0x4B, KEY_LEFT},     CodePair{0x4D, KEY_RIGHT},
    CodePair{0x4F, KEY_END},          CodePair{0x50, KEY_DOWN},     CodePair{0x51, KEY_PAGEDOWN},
    CodePair{0x52, KEY_INSERT},       CodePair{0x53, KEY_DELETE},   CodePair{0x5B, KEY_LEFTMETA},
    CodePair{0x5C, KEY_RIGHTMETA},    CodePair{0x5D, KEY_COMPOSE},  CodePair{0x5E, KEY_POWER},
    CodePair{0x5F, KEY_SLEEP},        CodePair{0x63, KEY_WAKEUP},   CodePair{0x65, KEY_SEARCH},
    CodePair{0x66, KEY_BOOKMARKS},    CodePair{0x67, KEY_REFRESH},  CodePair{0x68, KEY_STOP},
    CodePair{0x69, KEY_FORWARD},      CodePair{0x6A, KEY_BACK},     CodePair{0x6B, KEY_COMPUTER},
    CodePair{0x6C, KEY_MAIL},         CodePair{0x6D, KEY_MEDIA},
};

// Virtual keys other than digits, letters and function keys.
constexpr std::array kVirtualKeys{
    CodePair{0x08, KEY_BACKSPACE},  CodePair{0x09, KEY_TAB},
    CodePair{0x0D, KEY_ENTER},      CodePair{0x10, KEY_LEFTSHIFT},
    CodePair{0x11, KEY_LEFTCTRL},   CodePair{0x12, KEY_LEFTALT},
    CodePair{0x13, KEY_PAUSE},      CodePair{0x14, KEY_CAPSLOCK},
    CodePair{0x1B, KEY_ESC},        CodePair{0x20, KEY_SPACE},
    CodePair{0x21, KEY_PAGEUP},     CodePair{0x22, KEY_PAGEDOWN},
    CodePair{0x23, KEY_END},        CodePair{0x24, KEY_HOME},
    CodePair{0x25, KEY_LEFT},       CodePair{0x26, KEY_UP},
    CodePair{0x27, KEY_RIGHT},      CodePair{0x28, KEY_DOWN},
    CodePair{0x2C, KEY_SYSRQ},      CodePair{0x2D, KEY_INSERT},
    CodePair{0x2E, KEY_DELETE},     CodePair{0x5B, KEY_LEFTMETA},
    CodePair{0x5C, KEY_RIGHTMETA},  CodePair{0x5D, KEY_COMPOSE},
    CodePair{0x5F, KEY_SLEEP},      CodePair{0x60, KEY_KP0},
    CodePair{0x61, KEY_KP1},        CodePair{0x62, KEY_KP2},
    CodePair{0x63, KEY_KP3},        CodePair{0x64, KEY_KP4},
    CodePair{0x65, KEY_KP5},        CodePair{0x66, KEY_KP6},
    CodePair{0x67, KEY_KP7},        CodePair{0x68, KEY_KP8},
    CodePair{0x69, KEY_KP9},        CodePair{0x6A, KEY_KPASTERISK},
    CodePair{0x6B, KEY_KPPLUS},     CodePair{0x6D, KEY_KPMINUS},
    CodePair{0x6E, KEY_KPDOT},      CodePair{0x6F, KEY_KPSLASH},
    CodePair{0x90, KEY_NUMLOCK},    CodePair{0x91, KEY_SCROLLLOCK},
    CodePair{0xA0, KEY_LEFTSHIFT},  CodePair{0xA1, KEY_RIGHTSHIFT},
    CodePair{0xA2, KEY_LEFTCTRL},   CodePair{0xA3, KEY_RIGHTCTRL},
    CodePair{0xA4, KEY_LEFTALT},    CodePair{0xA5, KEY_RIGHTALT},
    CodePair{0xA6, KEY_BACK},       CodePair{0xA7, KEY_FORWARD},
    CodePair{0xA8, KEY_REFRESH},    CodePair{0xA9, KEY_STOP},
    CodePair{0xAA, KEY_SEARCH},     CodePair{0xAB, KEY_BOOKMARKS},
    CodePair{0xAC, KEY_HOMEPAGE},   CodePair{0xAD, KEY_MUTE},
    CodePair{0xAE, KEY_VOLUMEDOWN}, CodePair{0xAF, KEY_VOLUMEUP},
    CodePair{0xB0, KEY_NEXTSONG},   CodePair{0xB1, KEY_PREVIOUSSONG},
    CodePair{0xB2, KEY_STOPCD},     CodePair{0xB3, KEY_PLAYPAUSE},
    CodePair{0xB4, KEY_MAIL},       CodePair{0xB5, KEY_MEDIA},
    CodePair{0xB6, KEY_COMPUTER},   CodePair{0xB7, KEY_CALC},
    CodePair{0xBA, KEY_SEMICOLON},  CodePair{0xBB, KEY_EQUAL},
    CodePair{0xBC, KEY_COMMA},      CodePair{0xBD, KEY_MINUS},
    CodePair{0xBE, KEY_DOT},        CodePair{0xBF, KEY_SLASH},
    CodePair{0xC0, KEY_GRAVE},      CodePair{0xDB, KEY_LEFTBRACE},
    CodePair{0xDC, KEY_BACKSLASH},  CodePair{0xDD, KEY_RIGHTBRACE},
    CodePair{0xDE, KEY_APOSTROPHE}, CodePair{0xE2, KEY_102ND},
};

// The letter keys A..Z in alphabetical order.
constexpr std::array<uint16_t, 26> kLetterKeys{
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

// F1..F24.
constexpr std::array<uint16_t, 24> kFunctionKeys{
    KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
    KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16,
    KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};

template <std::size_t N>
int Find(const std::array<CodePair, N>& table, unsigned code) {
  for (const CodePair& pair : table) {
    if (pair.from == code)
      return pair.to;
  }
  return 0;
}

}  // namespace

int ScanCodeToLinuxKey(uint16_t scan_code, bool extended) {
  if (scan_code > 0x7F)
    return 0;  // a break code or no set-1 code at all
  if (extended)
    return Find(kExtendedScanCodes, scan_code);
  if (scan_code >= 0x01 && scan_code <= 0x58)
    return scan_code;
  return Find(kPlainScanCodes, scan_code);
}

int VirtualKeyToLinuxKey(uint8_t virtual_key) {
  if (virtual_key == '0')
    return KEY_0;
  if (virtual_key >= '1' && virtual_key <= '9')
    return KEY_1 + (virtual_key - '1');
  if (virtual_key >= 'A' && virtual_key <= 'Z')
    return kLetterKeys[virtual_key - 'A'];
  if (virtual_key >= 0x70 && virtual_key <= 0x87)
    return kFunctionKeys[virtual_key - 0x70];
  return Find(kVirtualKeys, virtual_key);
}

}  // namespace velmora::platform
