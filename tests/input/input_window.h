// A window over the whole test display that has the keyboard focus and records the key and
// button events it receives, on a connection of its own.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace velmora::testing {

struct ReceivedEvent {
  int type = 0;              // KeyPress, KeyRelease, ButtonPress, ButtonRelease
  unsigned detail = 0;       // keycode or button
  unsigned long keysym = 0;  // for keys: the server's first keysym when the event was read
};

class InputWindow {
 public:
  InputWindow();
  ~InputWindow();
  InputWindow(const InputWindow&) = delete;
  InputWindow& operator=(const InputWindow&) = delete;

  bool IsOpen() const { return display_ != nullptr; }
  // Every key and button event that arrived so far, oldest first.
  std::vector<ReceivedEvent> Take();
  // The pointer's position on the root window.
  void PointerPosition(int* x, int* y);
  void WarpPointer(int x, int y);
  Display* display() { return display_; }
  // The first keysym the server maps to a keycode now.
  unsigned long ServerKeysym(unsigned keycode);

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

// The Unicode code point a keysym types, 0 when none.
char32_t CodePointOfKeysym(unsigned long keysym);

}  // namespace velmora::testing
