// A browser launcher for tests: it keeps the addresses it was asked to open and answers with a
// chosen result instead of starting a browser.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common_dialog/receiver_page.h"

namespace velmora::testing {

class RecordingUrlLauncher final : public dialogs::UrlLauncher {
 public:
  int Open(const std::string& url) override {
    opened.push_back(url);
    return result;
  }
  std::vector<std::string> opened;
  int result = 0;
};

}  // namespace velmora::testing
