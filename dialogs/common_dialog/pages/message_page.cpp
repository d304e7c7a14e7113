/*
 * Turns the buttons of messages and notices into a way of closing the dialog, and gives these
 * dialogs their window styles, shape and opacity. OnButton looks the control up in one table,
 * stores the entry's answer if it has one and then ends the dialog with the entry's result; a
 * control without an entry is reported as not handled. About and the reconnect notice replace the
 * placing step and do their extra drawing or fading in later callbacks.
 */
#include "dialogs/common_dialog/pages/message_page.h"

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/caption_rules.h"
#include "dialogs/common_dialog/common_dlg_buttons.h"
#include "dialogs/common_dialog/common_dlg_mode.h"
#include "platform/gfx/region.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/user.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace button = common_dlg_button;

namespace {

// The About dialog's rule under the product texts.
constexpr vp::Point kAboutRuleFrom{95, 110};
constexpr vp::Point kAboutRuleTo{340, 110};
constexpr uint8_t kReconnectAlpha = 150;
// The reconnect notice has the main window's rounded shape.
const vp::Rect kReconnectShape{0, 0, 321, 87};
constexpr int kReconnectCorner = 18;

struct ButtonClose {
  int control;
  MessageButtonClose close;
};

// Answer 1 is a confirmation and 2 a dialog closed without one. The first entry for a control
// wins, so a second one for the same control would have no effect.
constexpr ButtonClose kButtonCloses[] = {
    {button::kMessageOk, {vp::IDOK, 1}},
    {button::kDetectVacOk, {vp::IDOK, 1}},
    // Mode 8's Cancel leaves no answer: its opener tells it from a confirmation by the 0.
    {button::kMessageCancel, {vp::IDCANCEL, 0}},
    {button::kMessageExit, {vp::IDCANCEL, 2}},
    {button::kMessageCancel2, {vp::IDCANCEL, 2}},
    {button::kAudioExit, {vp::IDCANCEL, 2}},
    {button::kAudioCancel, {vp::IDCANCEL, 2}},
    {button::kAudioExit2, {vp::IDCANCEL, 2}},
    {button::kAudioCancel2, {vp::IDCANCEL, 2}},
    {button::kReconnectCancel, {vp::IDCANCEL, std::nullopt}},
};

}  // namespace

std::optional<MessageButtonClose> MessageButtonCloseFor(int control) {
  for (const ButtonClose& entry : kButtonCloses) {
    if (entry.control == control)
      return entry.close;
  }
  return std::nullopt;
}

MessagePage::MessagePage(int mode, MessageSetup setup)
    : CommonDlgPage(mode),
      m_strMessageTitle(std::move(setup.title)),
      m_strMessageText(std::move(setup.text)),
      m_nMessageIcon(setup.icon) {}

void MessagePage::AddCaptions(CaptionContext& context) const {
  context.message_title = m_strMessageTitle;
  context.message_text = m_strMessageText;
}

void MessagePage::Place(CQZCommonDlg& dialog) {
  // No taskbar entry: our layer's form of a window without the application-window style.
  const vp::Hwnd hwnd = dialog.hwnd();
  vp::SetWindowExStyle(hwnd,
                       (vp::GetWindowExStyle(hwnd) & ~vp::WS_EX_APPWINDOW) | vp::WS_EX_TOOLWINDOW);
}

bool MessagePage::OnButton(CQZCommonDlg& dialog, int control) {
  const auto close = MessageButtonCloseFor(control);
  if (!close)
    return false;
  // Reconnect Cancel has no answer, so an earlier one stays. The answer is stored before the
  // dialog ends, ready for the opener to read.
  if (close->answer)
    set_answer(*close->answer);
  dialog.EndDialog(close->result);
  return true;
}

void MessagePage::OnEnter(CQZCommonDlg& dialog) {
  // Unlike the OK button, Enter on a notice sets no answer.
  if (mode() == common_dlg_mode::kNotice) {
    dialog.EndDialog(vp::IDOK);
    return;
  }
  CommonDlgPage::OnEnter(dialog);
}

void AboutPage::OnRedrawn(CQZCommonDlg& dialog) {
  if (vp::Surface* back = dialog.BackBuffer())
    vp::Canvas(*back).DrawLine(kAboutRuleFrom, kAboutRuleTo, 0xFF000000);
}

void ReconnectNoticePage::Place(CQZCommonDlg& dialog) {
  const vp::Hwnd owner = reconnect_owner_;
  // Without a live owner the dialog keeps its position, but it still gets the rounded shape.
  if (owner && vp::IsWindow(owner))
    vp::MoveWindow(dialog.hwnd(), vp::GetWindowRect(owner));
  vp::SetWindowRgn(dialog.hwnd(),
                   vp::Region::RoundRect(kReconnectShape, kReconnectCorner, kReconnectCorner));
}

void ReconnectNoticePage::OnShown(CQZCommonDlg& dialog) {
  // The layered style has to be on before an opacity can take effect.
  vp::SetWindowExStyle(dialog.hwnd(), vp::GetWindowExStyle(dialog.hwnd()) | vp::WS_EX_LAYERED);
  vp::SetLayeredOpacity(dialog.hwnd(), kReconnectAlpha);
}

}  // namespace velmora::dialogs
