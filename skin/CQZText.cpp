/*
 * Draws a caption into the owning dialog's back buffer and handles mouse clicks on it. Only texts
 * of the common dialog react to a press: they take the capture, and title texts also pass the
 * press on so the dialog can be moved. A release inside the text then goes to the parent element
 * or the dialog's window.
 */
#include "skin/CQZText.h"

#include <algorithm>

#include "platform/ui/messages.h"
#include "platform/ui/user.h"

namespace vp = velmora::platform;

SkinStringFormat SkinTextFormat(int flags) {
  SkinStringFormat format;
  format.vertical = vp::TextAlign::kNear;
  // Later tests overwrite earlier ones: flags 0x0C set the centre here and the bottom right after,
  // so the text ends up at the bottom.
  if (flags & SKIN_TEXT_VCENTER)
    format.vertical = vp::TextAlign::kCenter;
  if (flags & SKIN_TEXT_BOTTOM)
    format.vertical = vp::TextAlign::kFar;
  format.horizontal = vp::TextAlign::kNear;
  if (flags & SKIN_TEXT_CENTER)
    format.horizontal = vp::TextAlign::kCenter;
  if (flags & SKIN_TEXT_RIGHT)
    format.horizontal = vp::TextAlign::kFar;
  format.ellipsis = (flags & SKIN_TEXT_ELLIPSIS) != 0;
  return format;
}

bool IsCommonDialogTitleText(int ctrl_id) {
  static constexpr int kTitles[] = {10014, 10022, 10030, 10043, 10050, 10104, 10157,
                                    10181, 10197, 10214, 10237, 10256, 10301, 10345};
  return std::find(std::begin(kTitles), std::end(kTitles), ctrl_id) != std::end(kTitles);
}

CQZText::CQZText() {
  m_strType = std::string(skin_type_name::kText);
}

int CQZText::Draw() {
  const SkinStringFormat format = SkinTextFormat(m_nFormat);
  if (m_bVisible != 1) {
    if (hwnd())
      vp::ShowWindow(hwnd(), vp::SW_HIDE);
    return 0;
  }
  if (hwnd())
    vp::ShowWindow(hwnd(), vp::SW_SHOW);
  if (auto target = FindDrawTarget()) {
    const vp::Color colour = vp::Argb(0xFF, m_crText[0], m_crText[1], m_crText[2]);
    const SkinLayoutRectF layout{static_cast<float>(target->x), static_cast<float>(target->y),
                                 static_cast<float>(m_rect.Width()),
                                 static_cast<float>(m_rect.Height())};
    DrawTextGdiplus(target->canvas, m_strCaption, colour, m_strTextFont, m_nTextSize, &format,
                    layout);
  }
  return 0;
}

void CQZText::OnLButtonDown(uint32_t, vp::Point point) {
  // Without the capture taken below, the release handler reports no click, so texts in the main
  // window stay passive.
  if (RootClass() != skin_owner_class::kCommonDlg)
    return;
  vp::SetCapture(hwnd());
  // The point is moved from the text's coordinates into the dialog's: a text at x 40 pressed at 5
  // posts 45.
  if (IsCommonDialogTitleText(m_nCtrlID) && m_pRootDlg) {
    // The dialog is moved by its title.
    vp::PostMessage(m_pRootDlg->OwnerWindow(), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON,
                    vp::MakeLParam(point.x + m_rect.left, point.y + m_rect.top));
  }
}

void CQZText::OnLButtonUp(uint32_t, vp::Point point) {
  if (vp::GetCapture() != hwnd()) {
    vp::ReleaseCapture();
    return;
  }
  vp::ReleaseCapture();
  if (!vp::GetClientRect(hwnd()).Contains(point))
    return;
  // A nested text reports on release, whereas the base element does so on the press.
  if (m_bRoot != 1) {
    if (m_pParent != nullptr)
      m_pParent->OnChildEvent(0, this);
    return;
  }
  vp::PostMessage(m_pParentWnd, vp::WM_LBUTTONUP, vp::MK_LBUTTON, vp::LParamFromPoint(point));
}

void CQZText::OnMove(int x, int y) {
  TrackWindowRect(x, y);
}
