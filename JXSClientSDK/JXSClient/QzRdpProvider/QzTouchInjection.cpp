/*
 * Forwards touch and sidebar calls to a library loaded at run time. Each call tests its own
 * pointer, so a library lacking one entry point still serves the others.
 */
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzTouchInjection.h"

QzTouchInjection::QzTouchInjection(const std::filesystem::path& path) : library_(path) {
  if (!library_.IsLoaded())
    return;
  // These pointers lead into library_ and are valid only while it stays loaded.
  start_ = library_.Symbol<StartFunction>("StartQZTouchInject");
  set_finger_info_ = library_.Symbol<SetFingerInfoFunction>("QZSetFingerInfo");
  stop_ = library_.Symbol<StopFunction>("StopQZTouchInject");
  show_slide_bar_ = library_.Symbol<ShowSlideBarFunction>("QZShowSlideBar");
}

void QzTouchInjection::Start(int display_number) {
  if (start_)
    start_(display_number);
}

void QzTouchInjection::Stop() {
  if (stop_)
    stop_();
}

void QzTouchInjection::SetFingerInfo(uint8_t id, uint16_t x, uint16_t y, uint8_t state) {
  if (set_finger_info_)
    set_finger_info_(id, x, y, state);
}

void QzTouchInjection::ShowSlideBar(uint8_t state) {
  if (show_slide_bar_)
    show_slide_bar_(state);
}
