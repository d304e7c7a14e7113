/*
 * Covers the X screen with a window, gives it the focus and turns the key and button events it
 * gets into a list. The constructor leaves the display null when the connection fails; apart from
 * the destructor, the methods use it unchecked, so ask IsOpen() first. Take() drains the queue and
 * looks up each key's keysym through ServerKeysym(); CodePointOfKeysym() then turns such a keysym
 * into text.
 */
#include "tests/input/input_window.h"

namespace velmora::testing {

InputWindow::InputWindow() {
  display_ = XOpenDisplay(nullptr);
  if (!display_)
    return;
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes{};
  // Keeps a window manager from moving, resizing or reparenting the window.
  attributes.override_redirect = True;
  attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask;
  window_ =
      XCreateWindow(display_, RootWindow(display_, screen), 0, 0, DisplayWidth(display_, screen),
                    DisplayHeight(display_, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(display_, window_);
  XSync(display_, False);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  // Pointer speed as the moves ask, so relative moves can be checked to the pixel.
  XChangePointerControl(display_, True, True, 1, 1, 0);
  XSync(display_, False);
  // Drops events caused by the set-up, so a test starts with an empty queue.
  Take();
}

InputWindow::~InputWindow() {
  if (!display_)
    return;
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

// Asked from the server, not from the connection's cached keymap, which is refreshed lazily.
unsigned long InputWindow::ServerKeysym(unsigned keycode) {
  int per_keycode = 0;
  KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(keycode), 1, &per_keycode);
  const unsigned long keysym = (syms && per_keycode > 0) ? syms[0] : 0;
  if (syms)
    XFree(syms);
  return keysym;
}

std::vector<ReceivedEvent> InputWindow::Take() {
  // Waits until the server has handled earlier requests, so the events they caused on this
  // connection are queued before XPending counts.
  XSync(display_, False);
  std::vector<ReceivedEvent> events;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    switch (event.type) {
      case KeyPress:
      case KeyRelease:
        events.push_back({event.type, event.xkey.keycode, ServerKeysym(event.xkey.keycode)});
        break;
      case ButtonPress:
      case ButtonRelease:
        events.push_back({event.type, event.xbutton.button, 0});
        break;
      case MappingNotify:
        // X sends this event to clients without their selecting it.
        XRefreshKeyboardMapping(&event.xmapping);
        break;
      default:
        break;
    }
  }
  return events;
}

void InputWindow::PointerPosition(int* x, int* y) {
  Window root = 0, child = 0;
  int window_x = 0, window_y = 0;
  unsigned mask = 0;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, x, y, &window_x, &window_y,
                &mask);
}

void InputWindow::WarpPointer(int x, int y) {
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
  XSync(display_, False);
}

char32_t CodePointOfKeysym(unsigned long keysym) {
  // Keysyms from 0x01000000 carry the code point in the low 24 bits: 0x0101D11E gives U+1D11E.
  if ((keysym & 0xFF000000UL) == 0x01000000UL)
    return static_cast<char32_t>(keysym & 0x00FFFFFFUL);
  // Latin-1 keysyms equal their code points (0xEB is ë); the up arrow, 0xFF52, falls through to 0.
  if (keysym <= 0xFF)
    return static_cast<char32_t>(keysym);
  return 0;
}

}  // namespace velmora::testing
