// Keeps an X display from blanking or powering down: the screen saver's time-out and the display
// power management are turned off, and the settings found before are put back on release.
#pragma once

#include <optional>
#include <string>

namespace velmora::platform {

class XDisplayKeepAwake {
 public:
  // An empty name means the display of $DISPLAY.
  explicit XDisplayKeepAwake(std::string display_name = {});

  // Whether the display can be reached.
  bool IsAvailable() const;
  bool IsApplied() const { return saved_.has_value(); }
  // Saves the current settings (once) and keeps the display awake.
  bool Apply();
  // Puts the saved settings back; true when nothing was applied.
  bool Release();

 private:
  struct Settings {
    int timeout = 0;
    int interval = 0;
    int prefer_blanking = 0;
    int allow_exposures = 0;
    bool power_management_enabled = false;
  };
  std::string display_name_;
  std::optional<Settings> saved_;
};

}  // namespace velmora::platform
