// The IP address control of the common dialog's login and server pages: every press on it is
// reported to the dialog as WM_COMMAND 1006, so the dialog can react to the user entering the
// address field.
#pragma once

#include "skin/IpAddressControl.h"

class CQZIPController : public IpAddressControl {
 public:
  // Control id of the address field and the value its press notification carries.
  static constexpr int kCtrlId = 1006;

  // A press addressed to the control or one of its fields has both parameters replaced by
  // 1006 before it is dispatched; the field thus takes it as a press at its far right.
  bool PreTranslateMessage(velmora::platform::Message& message) override;
  void OnFieldPressed(IpAddressField& field, uint32_t flags,
                      velmora::platform::Point point) override;

  velmora::platform::Rect m_rect;

 protected:
  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

 private:
  void NotifyDialog();
};
