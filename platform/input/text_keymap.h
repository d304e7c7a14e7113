// Typing any character, whatever the keyboard layout: keycodes that carry no symbol are borrowed
// and mapped to the character's keysym. A borrowed keycode keeps its character until it is needed
// for another one (the least recently used goes first) or the keys are given back, because
// programs look a key event's symbol up when they read the event, which may be after the next
// character was typed.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;

namespace velmora::platform {

// The keysym that types a Unicode code point, or 0 for code points that type nothing.
unsigned long KeysymForCodePoint(char32_t code_point);

class TextKeymap {
 public:
  // Borrows at most `limit` keycodes without symbols, the highest first, and leaves at least one
  // free for other programs.
  TextKeymap(Display* display, int limit);
  ~TextKeymap();
  TextKeymap(const TextKeymap&) = delete;
  TextKeymap& operator=(const TextKeymap&) = delete;

  // The keycode that types `keysym` now, or 0 when no keycode could be borrowed.
  int KeycodeFor(unsigned long keysym);
  // Returns every borrowed keycode to its empty mapping.
  void RestoreAll();
  int SpareCount() const { return static_cast<int>(slots_.size()); }

 private:
  struct Slot {
    int keycode = 0;
    unsigned long keysym = 0;  // 0: empty
    uint64_t last_use = 0;
  };

  void Map(Slot& slot, unsigned long keysym);

  Display* display_;
  std::vector<Slot> slots_;
  uint64_t uses_ = 0;
};

}  // namespace velmora::platform
