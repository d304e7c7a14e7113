/*
 * Turns characters into keysyms and lends each keysym a keycode that the server's keyboard map
 * leaves empty. The constructor collects empty keycodes as slots, KeycodeFor finds or remaps a
 * slot, and RestoreAll, which the destructor also runs, empties them again. Remapping goes through
 * Map, which keeps a slot's recorded keysym in step with the server's table.
 */
#include "platform/input/text_keymap.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

namespace velmora::platform {

unsigned long KeysymForCodePoint(char32_t code_point) {
  switch (code_point) {
    case U'\b':
      return XK_BackSpace;
    case U'\t':
      return XK_Tab;
    case U'\n':
    case U'\r':
      return XK_Return;
    case 0x1B:
      return XK_Escape;
    case 0x7F:
      return XK_Delete;
    default:
      break;
  }
  if (code_point < 0x20 || (code_point >= 0x80 && code_point < 0xA0))
    return 0;  // other control characters
  if (code_point >= 0xD800 && code_point <= 0xDFFF)
    return 0;  // a surrogate is half a character
  if (code_point > 0x10FFFF)
    return 0;
  if (code_point <= 0xFF)
    return code_point;  // Latin-1 keysyms equal their code points
  // Other code points go into the keysym range that X11 sets aside for Unicode: U+20AC becomes
  // 0x010020AC.
  return 0x01000000UL | code_point;
}

TextKeymap::TextKeymap(Display* display, int limit) : display_(display) {
  int min_keycode = 0, max_keycode = 0;
  XDisplayKeycodes(display_, &min_keycode, &max_keycode);
  const int count = max_keycode - min_keycode + 1;
  int per_keycode = 0;
  KeySym* map =
      XGetKeyboardMapping(display_, static_cast<KeyCode>(min_keycode), count, &per_keycode);
  if (!map)
    return;
  std::vector<int> free_keycodes;
  for (int keycode = max_keycode; keycode >= min_keycode; --keycode) {
    // The map is one flat array with per_keycode symbols for each keycode, starting at
    // min_keycode.
    const KeySym* syms = map + (keycode - min_keycode) * per_keycode;
    if (std::all_of(syms, syms + per_keycode, [](KeySym s) { return s == NoSymbol; }))
      free_keycodes.push_back(keycode);
  }
  XFree(map);
  // One empty keycode stays unborrowed, so a keyboard with a single empty one yields no slots and
  // KeycodeFor returns 0.
  const size_t usable = free_keycodes.empty() ? 0 : free_keycodes.size() - 1;
  for (size_t i = 0; i < std::min(usable, static_cast<size_t>(std::max(limit, 0))); ++i)
    slots_.push_back({free_keycodes[i], 0, 0});
}

TextKeymap::~TextKeymap() {
  RestoreAll();
}

int TextKeymap::KeycodeFor(unsigned long keysym) {
  if (slots_.empty() || keysym == 0)
    return 0;
  ++uses_;
  auto mapped = std::find_if(slots_.begin(), slots_.end(),
                             [&](const Slot& slot) { return slot.keysym == keysym; });
  if (mapped == slots_.end()) {
    // Slots not handed out yet have last_use 0, below any counted use, so they are taken before a
    // mapped character is replaced.
    mapped = std::min_element(slots_.begin(), slots_.end(),
                              [](const Slot& a, const Slot& b) { return a.last_use < b.last_use; });
    Map(*mapped, keysym);
  }
  mapped->last_use = uses_;
  return mapped->keycode;
}

void TextKeymap::RestoreAll() {
  bool changed = false;
  for (Slot& slot : slots_) {
    if (slot.keysym != 0) {
      Map(slot, 0);
      changed = true;
    }
  }
  if (changed)
    XSync(display_, False);
}

void TextKeymap::Map(Slot& slot, unsigned long keysym) {
  // The same symbol with and without Shift, so a held Shift does not change what is typed.
  KeySym syms[2] = {keysym == 0 ? NoSymbol : keysym, keysym == 0 ? NoSymbol : keysym};
  XChangeKeyboardMapping(display_, slot.keycode, 2, syms, 1);
  // Waits until the server has handled the new mapping, so a key event sent next finds it in
  // place.
  XSync(display_, False);
  slot.keysym = keysym;
}

}  // namespace velmora::platform
