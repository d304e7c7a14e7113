// Puts keyboard and mouse records into the desktop's input stream, one record per call.
#pragma once

#include "platform/input/input_events.h"

namespace velmora::platform {

class InputInjector {
 public:
  virtual ~InputInjector() = default;
  // Each returns the number of records injected: 1, or 0 when the record names no key this
  // desktop has, or the desktop is unavailable.
  virtual int SendKeyboard(const KeyboardInput& input) = 0;
  virtual int SendMouse(const MouseInput& input) = 0;
  // Text is typed through keys borrowed for the characters; this gives them back.
  virtual void ReleaseTextKeys() {}
};

}  // namespace velmora::platform
