// The video panel's volume and time sliders, the dragging of the borderless window and the keys
// the window keeps from the dialog handling.
#include <algorithm>

#include "app/main_window/CQZinMainDlg.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/messages.h"
#include "platform/ui/user.h"
#include "skin/CQZin.h"

using velmora::dialogs::SkinLayoutRecord;

namespace velmora::app {
namespace {

namespace vp = platform;

constexpr const char* kVolumeBar = "VIDEOITEM_VOLUME_SCROLLBAR";
constexpr const char* kTimerBar = "VIDEOITEM_TIMER_SCROLLBAR";

// The slider geometry of one interface size.
struct SliderGeometry {
  int volume_zone_end;  // a click counts up to (not including) bar.x + this
  int timer_zone_end;
  float timer_track;      // the time ball's range in pixels
  int timer_ball_offset;  // from the click to the ball's left edge
};

constexpr SliderGeometry kNormal{58, 209, 204.0f, 8};
constexpr SliderGeometry kLarge{105, 404, 399.0f, 17};

// The click zones start 5 pixels into the bar (exclusive).
constexpr int kZoneStart = 5;
// The volume level is counted from 8 pixels into the bar.
constexpr int kVolumeOrigin = 8;
constexpr int kFillHeight = 10;

bool InsideExclusive(int v, int low, int high) {
  return v > low && v < high;
}

}  // namespace

float CQZinMainDlg::GetTimeBallPos() const {
  const float track = (m_bLargeUI ? kLarge : kNormal).timer_track;
  return std::clamp(static_cast<float>(m_fTimeBallPos), 0.0f, track);
}

void CQZinMainDlg::SetVideoVolume(int level) {
  if (m_bMuted == 1)
    return;
  m_nVolume = level;
  if (m_pClient)
    m_pClient->SetVolLevel(level);
}

void CQZinMainDlg::OnVolumeBallMoved(int level) {
  if (m_bMuted == 1)
    return;
  SetVideoVolume(level);
  RedrawSlider(1);
}

int CQZinMainDlg::SeekVideo(int position) {
  if (!m_pClient)
    return -1;
  const double track = (m_bLargeUI ? kLarge : kNormal).timer_track;
  // A duration of 0 gives an infinite divisor, so the seek goes to 0.
  const double seconds = position / (track / m_nMediaDuration);
  return m_pClient->SeekVideoFile(static_cast<int>(seconds));
}

void CQZinMainDlg::OnTimerBallMoved(int x) {
  if (SdkState() != SDK_STATE_MEDIA)
    return;
  m_fTimeBallPos = x;
  RedrawSlider(2);
}

void CQZinMainDlg::OnSliderClick(int x, int y) {
  const SliderGeometry& g = m_bLargeUI ? kLarge : kNormal;
  for (size_t i = 0; i < m_vecChildren.size() && i < layout_.size(); ++i) {
    const SkinLayoutRecord& bar = layout_[i];
    const std::string& name = m_vecChildren[i]->m_strName;
    if (!InsideExclusive(y, bar.m_nY, bar.m_nY + bar.m_nHeight))
      continue;
    if (name == kTimerBar &&
        InsideExclusive(x, bar.m_nX + kZoneStart, bar.m_nX + g.timer_zone_end)) {
      if (m_nMediaDuration <= 0 || SdkState() != SDK_STATE_MEDIA)
        continue;
      vp::KillTimer(hwnd(), IDT_MEDIAPROGRESS);
      if (SeekVideo(x - bar.m_nX) >= 0)
        m_fTimeBallPos = x - bar.m_nX - g.timer_ball_offset;
      RedrawSlider(2);
    } else if (name == kVolumeBar &&
               InsideExclusive(x, bar.m_nX + kZoneStart, bar.m_nX + g.volume_zone_end)) {
      SetVideoVolume(x - bar.m_nX - kVolumeOrigin);
      RedrawSlider(1);
    }
  }
}

void CQZinMainDlg::RedrawSlider(int kind) {
  if (!back_buffer_)
    return;
  const bool volume = kind == 1;
  const char* ball = volume ? "VIDEOITEM_VOLUME_BALL" : "VIDEOITEM_TIMER_BALL";
  const char* fill = volume ? "VOLUME_FULL_IMAGE" : "TIMERBAR_FULL_IMAGE";
  const char* bar = volume ? kVolumeBar : kTimerBar;
  const int position = volume ? m_nVolume : static_cast<int>(GetTimeBallPos());
  vp::Canvas canvas(*back_buffer_);
  for (size_t i = 0; i < m_vecChildren.size() && i < layout_.size(); ++i) {
    CQZin* e = m_vecChildren[i];
    if (e->m_bVisible != 1)
      continue;
    const SkinLayoutRecord& r = layout_[i];
    if (e->m_strName == ball) {
      SetElementRect(*e, r.m_nX + std::max(position, 0), r.m_nY, r.m_nWidth, r.m_nHeight);
      e->Draw();
    } else if (e->m_strName == fill) {
      CQZImageDrawing::DrawStretched(canvas, e->Image(), r.m_nX, r.m_nY, position + 3, kFillHeight);
    } else if (e->m_strName == bar) {
      e->Draw();
    }
  }
  BlitBackBuffer();
}

// ---- Mouse and keys
// ------------------------------------------------------------------------------

void CQZinMainDlg::OnLButtonDown(uint32_t, vp::Point point) {
  drag_point_ = point;
  vp::SetCapture(hwnd());
}

void CQZinMainDlg::OnMouseMove(uint32_t, vp::Point point) {
  if (vp::GetCapture() != hwnd())
    return;
  const vp::Rect now = vp::GetWindowRect(hwnd());
  const int dx = point.x - drag_point_.x, dy = point.y - drag_point_.y;
  vp::MoveWindow(hwnd(), vp::Rect::FromXywh(now.left + dx, now.top + dy, now.Width(), now.Height()),
                 true);
  vp::InvalidateRect(hwnd(), nullptr, false);
}

void CQZinMainDlg::OnLButtonUp(uint32_t, vp::Point point) {
  m_bPaintIdle.store(1);
  vp::ReleaseCapture();
  if (m_bVideoMode == 1 && m_bIsDeviceNotice != 0 && !(m_pClient && m_pClient->IsBusy()) &&
      m_bSearching.load() != 1) {
    OnSliderClick(point.x, point.y);
  }
}

bool CQZinMainDlg::PreTranslateMessage(vp::Message& message) {
  if (message.message == vp::WM_KEYDOWN) {
    switch (message.wparam) {
      case vp::VK_RETURN:
      case vp::VK_ESCAPE:
      case vp::VK_LEFT:
      case vp::VK_UP:
      case vp::VK_RIGHT:
      case vp::VK_DOWN:
        // Never closes the window or moves the focus; dispatched as any other key.
        return false;
      default:
        break;
    }
  }
  return Window::PreTranslateMessage(message);
}

}  // namespace velmora::app
