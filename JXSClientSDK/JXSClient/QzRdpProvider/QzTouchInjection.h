// The touch-injection plug-in QZTouchInjection: finger positions and the sidebar put into the
// desktop. No Linux counterpart is installed, so normally it is absent and every call does nothing.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/core/shared_library.h"

class QzTouchInjection {
 public:
  QzTouchInjection() = default;
  // Loads the library at that absolute path and looks its four entry points up one by one.
  explicit QzTouchInjection(const std::filesystem::path& path);

  bool IsLoaded() const { return library_.IsLoaded(); }
  bool HasSetFingerInfo() const { return set_finger_info_ != nullptr; }

  // Each does nothing when its entry point is missing; results are not used.
  void Start(int display_number);
  void Stop();
  void SetFingerInfo(uint8_t id, uint16_t x, uint16_t y, uint8_t state);
  void ShowSlideBar(uint8_t state);

 private:
  using StartFunction = int(int);
  using StopFunction = int();
  using SetFingerInfoFunction = int(uint8_t, uint16_t, uint16_t, uint8_t);
  using ShowSlideBarFunction = int(uint8_t);

  velmora::platform::SharedLibrary library_;
  StartFunction* start_ = nullptr;
  StopFunction* stop_ = nullptr;
  SetFingerInfoFunction* set_finger_info_ = nullptr;
  ShowSlideBarFunction* show_slide_bar_ = nullptr;
};
