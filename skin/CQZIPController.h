// The IP address control of the common dialog's login and server pages: every press on it is
// reported to the dialog as WM_COMMAND 1006, so the dialog can react to the user entering the
// address field.
#pragma once

#include "platform/ui/controls/ip_address.h"

class CQZIPController : public velmora::platform::IpAddressControl {
 public:
  // Control id of the address field and the value its press notification carries.
  static constexpr int kCtrlId = 1006;

  // A press addressed to the control or to one of its fields has both parameters replaced by
  // 1006 before it is dispatched, so the field takes it as a press at its far right. A press on
  // a field is reported to the dialog here, since the field, not the control, receives it.
  bool PreTranslateMessage(velmora::platform::Message& message) override;

  // Position and client size, kept current when the control moves.
  velmora::platform::Rect m_rect;

 protected:
  velmora::platform::LResult OnMessage(uint32_t message, velmora::platform::WParam w,
                                       velmora::platform::LParam l) override;

 private:
  bool IsField(velmora::platform::Hwnd hwnd) const;
  void NotifyDialog();
};
