// A radio button: a round mark and a caption. A click checks it, unchecks the radio buttons of
// the same group among its siblings, and sends BN_CLICKED to the parent.
#pragma once

#include <string>

#include "platform/ui/controls/control.h"

namespace velmora::platform {

class RadioButton : public Control {
 public:
  ~RadioButton() override { Destroy(); }
  void SetText(const std::string& text);
  void SetGroup(int group) { group_ = group; }
  int group() const { return group_; }
  void SetCheck(bool checked);
  bool checked() const { return checked_; }

 protected:
  void Paint(Canvas& canvas) override;
  LResult OnMessage(uint32_t message, WParam w, LParam l) override;

 private:
  bool checked_ = false;
  bool pressed_ = false;
  int group_ = 0;
};

}  // namespace velmora::platform
