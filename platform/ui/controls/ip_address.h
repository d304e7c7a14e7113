// An IPv4 address box of four fields of up to three digits. Typing '.' or a third digit moves
// to the next field; a field above 255 is set to 255 when it loses the focus.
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
  void SetAddress(const std::array<uint8_t, 4>& value);
  void ClearAddress();
  bool IsBlank() const;
  Hwnd field(int index) const;

 protected:
  void Paint(Canvas& canvas) override;
  LResult OnMessage(uint32_t message, WParam w, LParam l) override;

 private:
  class Field;
  static Rect FieldRect(int index, int width, int height);
  void FocusField(int index);
  std::array<std::unique_ptr<Field>, 4> fields_;
};

}  // namespace velmora::platform
