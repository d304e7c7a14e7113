// A single-line edit box: typed text, an optional password mask and length limit; EN_CHANGE to
// the parent on every change. Its text is its window text.
#pragma once

#include <string>

#include "platform/ui/controls/control.h"

namespace velmora::platform {

class EditControl : public Control {
 public:
  ~EditControl() override { Destroy(); }
  void SetText(const std::string& text);
  std::string text() const;
  // 0 shows the text itself; any other character is shown once per typed character.
  void SetPasswordChar(char32_t mask);
  // At most this many characters (code points); 0 for no limit. Longer text set in code is cut.
  void SetLimitText(size_t max_chars);
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  void SetDigitsOnly(bool digits_only) { digits_only_ = digits_only; }
  // What the box shows (the mask in place of a password).
  std::string DisplayText() const;

 protected:
  void Paint(Canvas& canvas) override;
  LResult OnMessage(uint32_t message, WParam w, LParam l) override;
  // A typed character; true when the text changed.
  virtual bool TypeChar(char32_t ch);

 private:
  char32_t mask_ = 0;
  size_t limit_ = 0;
  bool read_only_ = false;
  bool digits_only_ = false;
};

}  // namespace velmora::platform
