/*
 * Turns mouse messages into button states, paints the matching frame and caption into the owning
 * dialog's back buffer, and delivers clicks. A press captures the mouse and stores the state, and
 * a release counts only while this window still holds the capture. Painting runs through Paint,
 * which reads m_nState, so the state must be set first. A few element names take their own paths:
 * slider balls report positions while dragged, the power button runs a long-press timer, and split
 * buttons announce their state changes. The click itself goes to the parent element or, for a root
 * element, to the dialog.
 */
#include "skin/CQZButton.h"

#include <algorithm>

#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/SkinDrawing.h"

namespace vp = velmora::platform;

namespace {
constexpr vp::Color kCaptionDisabled = 0xFF7D7D7D;
constexpr vp::Color kCaptionOnDark = 0xFFFFFFFF;
constexpr vp::Color kCaptionDefault = 0xFF000000;
// Hover comes almost at once so the look follows the mouse.
constexpr uint32_t kHoverMs = 1;
// The caption stays clear of the strip's lower edge.
constexpr int kCaptionBottomMargin = 4;

// The button's one tooltip tool.
constexpr int kTooltipToolId = 1;

// Keeps a dragged ball on its track: on the normal volume track (208 to 256) a left edge of 300
// becomes 256 and 200 becomes 208.
int ClampToTrack(int left, const SkinSliderTrack& track) {
  return std::clamp(left, track.min_left, track.max_left);
}
}  // namespace

CQZButton::CQZButton() {
  m_strType = std::string(skin_type_name::kButton);
}

CQZButton::~CQZButton() {
  if (hwnd())
    vp::KillTimer(hwnd(), IDT_POWER_LONGPRESS);
  DeleteChildren();
  // The tooltip was created on this window's handle, so it is released while the window still
  // exists.
  m_tooltip.reset();
  Destroy();
}

bool CQZButton::IsSplitStateButton() const {
  return IsNamed(skin_button_name::kPlay1) || IsNamed(skin_button_name::kPlay2) ||
         IsNamed(skin_button_name::kPlay3) || IsNamed(skin_button_name::kPlay4) ||
         IsNamed(skin_button_name::kPlayFull) || IsNamed(skin_button_name::kVideoMode);
}

bool CQZButton::IsDisabled() const {
  return m_nState == SKIN_BUTTON_DISABLED || m_nState == SKIN_BUTTON_DISABLED_ALT;
}

int CQZButton::Draw() {
  Paint(false);
  return 0;
}

void CQZButton::Redraw() {
  Paint(true);
}

void CQZButton::SetState(int state) {
  m_nState = state;
  Redraw();
  if (IsSplitStateButton()) {
    if (SkinMainWindowOwner* main = RootMainWindow())
      main->DoEvent(DOEVENT_SPLIT_STATE, this);
  }
}

int CQZButton::FrameFor(int state, bool after_state_change) const {
  switch (m_nFrameCount) {
    case 4:
      return state;
    case 2:
      // Two-frame strips have only a normal and a pressed picture, so hover and disabled both show
      // frame 0.
      return state == SKIN_BUTTON_PRESSED ? 1 : 0;
    case 3:
      if (after_state_change)
        return state >= SKIN_BUTTON_DISABLED ? SKIN_BUTTON_PRESSED : state;
      return 0;
    default:
      return 0;
  }
}

void CQZButton::Paint(bool after_state_change) {
  if (m_bDrawIdle == 0)
    return;
  // Guards against re-entry: a Paint that starts while this one runs returns at once. The flag
  // must be set back to 1 on every way out below, or the button would never paint again.
  m_bDrawIdle = 0;
  if (m_bVisible == 1) {
    if (hwnd())
      vp::ShowWindow(hwnd(), vp::SW_SHOW);
    // The alternative disabled state is folded into the plain one before drawing, because
    // DrawCaption compares with SKIN_BUTTON_DISABLED alone. The change stays in m_nState after the
    // paint.
    if (m_nState == SKIN_BUTTON_DISABLED_ALT)
      m_nState = SKIN_BUTTON_DISABLED;
    if (auto target = FindDrawTarget()) {
      DrawFrameKeyed(m_nFrameCount, FrameFor(m_nState, after_state_change), target->canvas, Image(),
                     kSkinColorKey, target->x, target->y);
      DrawCaption(*target);
    }
  } else if (hwnd()) {
    vp::ShowWindow(hwnd(), vp::SW_HIDE);
  }
  m_bDrawIdle = 1;
  if (after_state_change)
    InvalidateRootDialog();
}

void CQZButton::DrawCaption(DrawTarget& target) {
  if (m_strCaption.empty())
    return;
  // The disabled colour is tested first, so a disabled reconnect button is grey too, not white.
  const vp::Color colour = m_nState == SKIN_BUTTON_DISABLED        ? kCaptionDisabled
                           : IsNamed(skin_button_name::kReconnect) ? kCaptionOnDark
                                                                   : kCaptionDefault;
  SkinStringFormat format;
  format.horizontal = vp::TextAlign::kCenter;
  format.vertical = vp::TextAlign::kCenter;
  // The layout is 4 pixels shorter than the button. In a button 30 high the text is centred in 26,
  // so its middle lies at 13 instead of 15.
  const SkinLayoutRectF layout{static_cast<float>(target.x), static_cast<float>(target.y),
                               static_cast<float>(m_rect.Width()),
                               static_cast<float>(m_rect.Height() - kCaptionBottomMargin)};
  DrawTextGdiplus(target.canvas, m_strCaption, colour, m_strFontName, m_nFontSize, &format, layout);
}

void CQZButton::EnsureTooltip() {
  if (m_tooltip || !hwnd())
    return;
  auto tooltip = std::make_unique<vp::Tooltip>();
  // The tooltip is kept only once its creation succeeded. After a failure m_tooltip stays null and
  // the next message or hover tries again.
  if (!tooltip->CreateTooltip(hwnd()))
    return;
  tooltip->Activate(false);
  m_tooltip = std::move(tooltip);
}

bool CQZButton::PreTranslateMessage(vp::Message& message) {
  EnsureTooltip();
  if (m_tooltip)
    m_tooltip->RelayEvent(message);
  // False lets the message go on to its normal dispatch; the tooltip has only listened to it.
  return false;
}

void CQZButton::ShowTooltip(const std::string& text) {
  EnsureTooltip();
  if (!m_tooltip)
    return;
  // The tool is added once, with the client area of that moment as its rectangle. Later calls
  // change only the text.
  if (!m_tooltip->HasTool(kTooltipToolId))
    m_tooltip->AddTool(hwnd(), kTooltipToolId, vp::GetClientRect(hwnd()), text);
  m_tooltip->UpdateTipText(kTooltipToolId, text);
  m_tooltip->Activate(true);
}

void CQZButton::OnMouseMove(uint32_t, vp::Point point) {
  // Windows ends a tracking request once the leave message is sent, so OnMouseLeave clears the
  // flag and the next move asks again. A failed request leaves it 0 and is also retried.
  if (m_bTracking == 0)
    m_bTracking = vp::TrackMouseEvent(hwnd(), vp::TME_HOVER | vp::TME_LEAVE, kHoverMs) ? 1 : 0;
  const bool volume_ball = IsNamed(skin_button_name::kVolumeBall);
  const bool timer_ball = IsNamed(skin_button_name::kTimerBall);
  // Holding the capture means the ball was pressed and is being dragged; a plain move over it ends
  // here.
  if ((!volume_ball && !timer_ball) || vp::GetCapture() != hwnd())
    return;
  SkinMainWindowOwner* main = RootMainWindow();
  if (main == nullptr)
    return;
  const bool large = main->IsLargeUI();
  // Keeps the grabbed spot under the mouse. With the ball at 220, pressed at 5 and the mouse now
  // at 12, the left edge becomes 227, which on the normal volume track is reported as 19.
  const int left = m_rect.left - m_nPressX + point.x;
  if (volume_ball) {
    const SkinSliderTrack& track = large ? kVolumeTrackLarge : kVolumeTrackNormal;
    main->OnVolumeBallMoved(ClampToTrack(left, track) - track.min_left);
    return;
  }
  const SkinSliderTrack& track = large ? kTimerTrackLarge : kTimerTrackNormal;
  // The main window's progress timer would move the ball back while it is dragged.
  if (CQZin* root = GetRootElement(); root && root->m_pRootDlg)
    vp::KillTimer(root->m_pRootDlg->OwnerWindow(), IDT_MEDIAPROGRESS);
  main->OnTimerBallMoved(ClampToTrack(left, track) - track.min_left);
}

void CQZButton::OnMouseHover(uint32_t, vp::Point) {
  if (IsNamed(skin_button_name::kOsd)) {
    SkinMainWindowOwner* main = RootMainWindow();
    if (main == nullptr || !main->ShowsOwnLoginCode())
      return;
  }
  if (m_bInert != 1)
    ShowTooltip(m_strTooltip);
  m_bHover = 1;
  // A hover that arrives during a press must not replace the pressed look.
  if (m_nState != SKIN_BUTTON_PRESSED && !IsDisabled() && m_bInert != 1)
    SetState(SKIN_BUTTON_HOVER);
}

void CQZButton::OnMouseLeave() {
  // Cleared before the early returns, so that a disabled or inert button can also ask for tracking
  // again.
  m_bTracking = 0;
  m_bHover = 0;
  if (IsDisabled() || m_bInert == 1)
    return;
  // The power button's look follows the projector, not the mouse. A value other than 0 or 1 leaves
  // the state as it is.
  if (IsNamed(skin_button_name::kPower)) {
    vp::KillTimer(hwnd(), IDT_POWER_LONGPRESS);
    SkinMainWindowOwner* main = RootMainWindow();
    if (main == nullptr)
      return;
    const uint8_t power = main->ClientPowerOn();
    main->SetProjectorPower(power);
    // The button stays pressed while the projector is on.
    if (power == 1) {
      SetState(SKIN_BUTTON_PRESSED);
    } else if (power == 0) {
      SetState(SKIN_BUTTON_NORMAL);
    }
    return;
  }
  SetState(SKIN_BUTTON_NORMAL);
}

void CQZButton::OnLButtonDown(uint32_t, vp::Point point) {
  const bool osd = IsNamed(skin_button_name::kOsd);
  if (osd && m_pRootDlg) {
    // The main window is dragged by this button.
    vp::PostMessage(m_pRootDlg->OwnerWindow(), vp::WM_LBUTTONDOWN, vp::MK_LBUTTON,
                    vp::MakeLParam(point.x + m_rect.left, point.y + m_rect.top));
  }
  // This check comes after the forwarded press, so the window can be dragged by the OSD button
  // even when that is disabled or inert.
  if (IsDisabled() || m_bInert == 1)
    return;
  m_nPressX = point.x;
  vp::SetCapture(hwnd());
  m_nState = SKIN_BUTTON_PRESSED;
  // A long press released outside the button leaves this flag set. Without the reset, the next
  // ordinary click would be swallowed.
  long_press_delivered_ = false;
  if (IsNamed(skin_button_name::kPower)) {
    m_bLongPressArmed = 1;
    vp::SetTimer(hwnd(), IDT_POWER_LONGPRESS, kLongPressMs);
  }
  if (IsSplitStateButton()) {
    Redraw();
    if (SkinMainWindowOwner* main = RootMainWindow())
      main->DoEvent(DOEVENT_SPLIT_STATE, this);
  } else if (osd) {
    if (SkinMainWindowOwner* main = RootMainWindow())
      main->DoEvent(DOEVENT_OSD_PRESSED, this);
  } else {
    Redraw();
  }
}

void CQZButton::OnTimer(uintptr_t timer_id) {
  if (timer_id != IDT_POWER_LONGPRESS)
    return;
  // Windows timers repeat, so without this a held button would click again every 3000 ms.
  vp::KillTimer(hwnd(), IDT_POWER_LONGPRESS);
  m_bLongPressArmed = 0;
  m_bLongPressFired = 1;
  // Set before the event is sent, so a release handled while the main window is still acting on it
  // does not click again.
  long_press_delivered_ = true;
  if (SkinMainWindowOwner* main = RootMainWindow())
    main->DoEvent(DOEVENT_CLICK, this);
}

void CQZButton::OnLButtonUp(uint32_t, vp::Point point) {
  // Without the capture, the press did not start here or was taken over by another window, so the
  // release is ignored.
  if (vp::GetCapture() != hwnd())
    return;
  vp::ReleaseCapture();
  SkinMainWindowOwner* main = RootMainWindow();
  if (IsNamed(skin_button_name::kVolumeBall)) {
    if (main && !main->IsLargeUI())
      main->SetVideoVolume(m_rect.left - kVolumeTrackNormal.min_left);
  } else if (IsNamed(skin_button_name::kTimerBall)) {
    if (main) {
      main->SeekVideo(m_rect.left -
                      (main->IsLargeUI() ? kTimerTrackLarge.min_left : kTimerTrackNormal.min_left));
    }
  } else if (IsNamed(skin_button_name::kPower) && m_bLongPressArmed == 1) {
    vp::KillTimer(hwnd(), IDT_POWER_LONGPRESS);
    m_bLongPressArmed = 0;
  }
  // A release outside the button cancels the click. The slider balls have reported their final
  // position above by then, wherever the mouse was let go.
  if (!vp::GetClientRect(hwnd()).Contains(point) || IsDisabled())
    return;
  // The look is reset before the click is delivered, so a state set by the click's receiver is not
  // overwritten.
  m_nState = SKIN_BUTTON_NORMAL;
  Redraw();
  // A long press has already acted for this press.
  if (long_press_delivered_) {
    long_press_delivered_ = false;
    return;
  }
  DeliverClick();
}

void CQZButton::DeliverClick() {
  // A nested button reports event 1 to its parent, which tells a click apart from the event 0 that
  // texts and plain elements send.
  if (m_bRoot != 1) {
    if (m_pParent != nullptr)
      m_pParent->OnChildEvent(1, this);
    return;
  }
  if (!m_pParentWnd)
    return;
  if (SkinMainWindowOwner* main = RootMainWindow()) {
    main->DoEvent(DOEVENT_CLICK, this);
  } else if (SkinCommonDialogOwner* common = RootCommonDialog()) {
    common->OnSkinButtonClicked(this);
  }
}

void CQZButton::OnMove(int x, int y) {
  TrackWindowRect(x, y);
}
