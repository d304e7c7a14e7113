// What the user does inside the common dialog: skin buttons by control id, keys, list clicks and
// the group filter, each handed to the page.
#include <span>

#include "dialogs/common_dialog/CQZCommonDlg.h"
#include "dialogs/common_dialog/pages/common_dlg_page.h"
#include "platform/ui/dialog_support.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/CQZin.h"

namespace velmora::dialogs {

namespace vp = velmora::platform;
namespace id = common_dlg_id;

// --- Buttons -----------------------------------------------------------------------------------

void CQZCommonDlg::OnSkinButtonClicked(CQZin* element) {
  if (element == nullptr)
    return;
  if (!Page().OnButton(*this, element->m_nCtrlID))
    EndDialog(vp::IDOK);  // the Exit and OK buttons of the notices
}

// --- Keys --------------------------------------------------------------------------------------

bool CQZCommonDlg::PreTranslateMessage(vp::Message& message) {
  if (message.message != vp::WM_KEYDOWN)
    return false;
  switch (message.wparam) {
    case vp::VK_TAB:
      if (!Page().TabOrder().empty()) {
        CycleFocus(vp::IsKeyDown(vp::VK_SHIFT));
        return false;  // the control gets the key, the dialog does not move the focus again
      }
      if (const vp::Hwnd next =
              vp::GetNextDlgTabItem(hwnd(), vp::GetFocus(), vp::IsKeyDown(vp::VK_SHIFT)))
        vp::SetFocus(next);
      return true;
    case vp::VK_SPACE:
      return false;
    case vp::VK_RETURN:
      Page().OnEnter(*this);
      return true;
    case vp::VK_ESCAPE:
      EndDialog(vp::IDCANCEL);
      return true;
    default:
      return false;
  }
}

void CQZCommonDlg::CycleFocus(bool backwards) {
  const std::span<const int> order = Page().TabOrder();
  if (order.empty())
    return;
  // Where the focus is now; a part of the address counts as the address.
  const vp::Hwnd focus = vp::GetFocus();
  const int n = static_cast<int>(order.size());
  int at = backwards ? 0 : n - 1;
  for (int i = 0; i < n; ++i) {
    const vp::Hwnd control = ControlOf(order[static_cast<size_t>(i)]);
    if (control && (focus == control || vp::GetParent(focus) == control))
      at = i;
  }
  // On to the next control that can take typing: hidden and read-only ones are passed over.
  for (int step = 1; step <= n; ++step) {
    const int i = backwards ? (at - step + n) % n : (at + step) % n;
    if (FocusControl(order[static_cast<size_t>(i)])) {
      focus_index_ = i;
      return;
    }
  }
}

vp::Hwnd CQZCommonDlg::ControlOf(int control) {
  if (control == id::kIpAddress)
    return ip_control_.hwnd();
  vp::EditControl* edit = Edit(control);
  return edit ? edit->hwnd() : vp::Hwnd{};
}

bool CQZCommonDlg::FocusControl(int control) {
  const vp::Hwnd h = ControlOf(control);
  if (!h || !vp::IsWindowVisible(h) || !vp::IsWindowEnabled(h))
    return false;
  // The address box hands the focus to its first part.
  vp::SetFocus(h);
  return true;
}

// --- List and combo events ---------------------------------------------------------------------

void CQZCommonDlg::OnListClick() {
  Page().OnListClick(*this);
}

void CQZCommonDlg::OnListDblClk() {
  const int row = list_.GetSelected();
  if (row >= 0)
    Page().OnListDblClk(*this, row);
}

void CQZCommonDlg::OnGroupChanged() {
  Page().OnGroupChanged(*this);
}

}  // namespace velmora::dialogs
