// The frame that stands where a web page is shown: it records the addresses it is told to open
// and shows the current one. No page is fetched or rendered.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls/control.h"

namespace velmora::platform {

class BrowserFrame : public Control {
 public:
  ~BrowserFrame() override { Destroy(); }
  void Navigate(const std::string& url);
  const std::string& location() const { return location_; }
  const std::vector<std::string>& history() const { return history_; }

 protected:
  void Paint(Canvas& canvas) override;

 private:
  std::string location_;
  std::vector<std::string> history_;
};

}  // namespace velmora::platform
