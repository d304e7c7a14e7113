// The display modes the primary output can show, beside the display switches: from XRandR, or a
// fixed list for tests and for a machine without a display.
#pragma once

#include <string>
#include <vector>

namespace velmora::platform {

struct DisplayModeSize {
  int width = 0;
  int height = 0;
  bool operator==(const DisplayModeSize&) const = default;
};

class DisplayModeList {
 public:
  virtual ~DisplayModeList() = default;
  virtual std::vector<DisplayModeSize> Modes() = 0;
  // Some listed mode has exactly this width and height.
  bool Has(int width, int height);
};

// The modes of the primary output of an X display (empty name: $DISPLAY); none when the display
// cannot be opened.
class XRandrDisplayModeList final : public DisplayModeList {
 public:
  explicit XRandrDisplayModeList(std::string display_name = {})
      : display_name_(std::move(display_name)) {}
  std::vector<DisplayModeSize> Modes() override;

 private:
  std::string display_name_;
};

class FixedDisplayModeList final : public DisplayModeList {
 public:
  explicit FixedDisplayModeList(std::vector<DisplayModeSize> modes) : modes_(std::move(modes)) {}
  std::vector<DisplayModeSize> Modes() override { return modes_; }
  void Set(std::vector<DisplayModeSize> modes) { modes_ = std::move(modes); }

 private:
  std::vector<DisplayModeSize> modes_;
};

}  // namespace velmora::platform
