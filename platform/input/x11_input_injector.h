// Input injection into an X server through XTest. Keys go to the keycode of the evdev key they
// name; text is typed through borrowed keycodes (TextKeymap); absolute coordinates are spread over
// the primary monitor, or over the whole desktop, of a monitor layout.
#pragma once

#include <memory>
#include <mutex>

#include "platform/input/input_injector.h"
#include "platform/input/monitor_layout.h"

typedef struct _XDisplay Display;

namespace velmora::platform {

class TextKeymap;
class X11ErrorTrap;

class X11InputInjector final : public InputInjector {
 public:
  static constexpr int kDefaultTextKeys = 12;

  // nullptr when the display cannot be opened or has no XTest (nullptr name: $DISPLAY).
  // The layout must outlive the injector.
  static std::unique_ptr<X11InputInjector> Open(const MonitorLayout& layout,
                                                const char* display_name = nullptr,
                                                int text_keys = kDefaultTextKeys);
  ~X11InputInjector() override;
  X11InputInjector(const X11InputInjector&) = delete;
  X11InputInjector& operator=(const X11InputInjector&) = delete;

  int SendKeyboard(const KeyboardInput& input) override;
  int SendMouse(const MouseInput& input) override;
  void ReleaseTextKeys() override;

 private:
  X11InputInjector(Display* display, const MonitorLayout& layout, int text_keys);

  int SendKeycode(int keycode, bool down);
  int SendTextUnit(char16_t unit, bool down);
  void MoveAbsolute(const MouseInput& input);
  void Click(unsigned button, bool down);
  void Wheel(int amount);

  std::mutex mutex_;  // one caller at a time on the connection
  Display* display_;
  std::unique_ptr<X11ErrorTrap> trap_;  // for the connection's lifetime
  const MonitorLayout& layout_;
  std::unique_ptr<TextKeymap> text_keys_;
  int min_keycode_ = 8;
  int max_keycode_ = 255;
  char16_t pending_high_surrogate_ = 0;
  int wheel_remainder_ = 0;
};

}  // namespace velmora::platform
