// An IP address control drawn in the skin's style: four number fields of up to three digits
// separated by dots. Digits are typed into the focused field; a dot, or a third digit, moves
// on to the next field. The address is read and written as one 32-bit value whose highest byte
// is the first field.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/ui/window.h"

class IpAddressControl;

// One of the four fields, a child window of the control.
class IpAddressField : public velmora::platform::Window {
 public:
  IpAddressField(IpAddressControl& control, int index) : control_(control), index_(index) {}
  ~IpAddressField() override;
  const std::string& text() const { return text_; }
  void SetText(std::string text);
  int index() const { return index_; }

 protected:
  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

 private:
  void Type(char32_t ch);
  void Paint();

  IpAddressControl& control_;
  int index_;
  std::string text_;
};

class IpAddressControl : public velmora::platform::Window {
 public:
  static constexpr int kFields = 4;

  ~IpAddressControl() override;

  // Creates the control and its fields as a child of `parent`.
  bool CreateControl(velmora::platform::Hwnd parent, const velmora::platform::Rect& rect,
                     int ctrl_id);
  void SetAddress(uint32_t address);
  // Writes the address (blank fields as 0); returns how many fields are not blank.
  int GetAddress(uint32_t& address) const;
  void ClearAddress();
  bool IsBlank() const;
  IpAddressField* Field(int index) const;
  bool IsFieldWindow(velmora::platform::Hwnd hwnd) const;

  // A field took a press (client point of the field); the base gives that field the focus.
  virtual void OnFieldPressed(IpAddressField& field, uint32_t flags,
                              velmora::platform::Point point);
  // Moves the focus to the field after `index`, when there is one.
  void FocusNextField(int index);
  // A field changed its text: the control repaints.
  void OnFieldChanged();

 protected:
  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

 private:
  void LayoutFields();
  void Paint();

  std::array<std::unique_ptr<IpAddressField>, kFields> fields_;
};
