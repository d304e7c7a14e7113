// An IPv4 address box of four fields (parts) of up to three digits, as on any desktop: a part's
// text is selected when it gains the focus, so typing replaces it; a third digit moves on to the
// next part, and a '.' right after that move is ignored, so "127.0.0.1" and "192.168.1.20" come
// out as typed; '.' in a filled part moves on; Backspace (or Left) at a part's start goes back to
// the previous part, Right at its end on to the next. The address 0.0.0.0 shows empty parts. A
// part above 255 is set to 255 when it loses the focus.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/edit.h"

namespace velmora::platform {

class IpAddressControl : public Control {
 public:
  IpAddressControl();
  ~IpAddressControl() override;
  // Creates the control (with the extra styles) and its four fields.
  bool CreateAddress(Hwnd parent, int id, const Rect& rect, uint32_t style = 0);
  // The four values (blank fields as 0) and how many fields are filled.
  int GetAddress(std::array<uint8_t, 4>& out) const;
  // 0.0.0.0 clears every field.
  void SetAddress(const std::array<uint8_t, 4>& value);
  void ClearAddress();
  bool IsBlank() const;
  Hwnd field(int index) const;

 protected:
  void Paint(Canvas& canvas) override;
  LResult OnMessage(uint32_t message, WParam w, LParam l) override;

 private:
  class Field;
  // How the focus enters a field.
  enum class Entry { kSelectAll, kAutoAdvance, kCaretAtStart, kCaretAtEnd };
  static Rect FieldRect(int index, int width, int height);
  void FocusField(int index, Entry entry = Entry::kSelectAll);
  Field* FieldAt(int index) const;
  std::array<std::unique_ptr<Field>, 4> fields_;
};

}  // namespace velmora::platform
