// An image-strip button: normal, hover, pressed and disabled looks, a tooltip, click delivery to
// the owning dialog, the two slider balls of the video panel and the long press of the power
// button. Several behaviours are bound to element names of the main window's layout tables.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "platform/ui/controls/tooltip.h"
#include "skin/CQZContainer.h"
#include "skin/CQZin.h"
#include "skin/SkinElementClass.h"

// Element names with behaviour of their own.
namespace skin_button_name {
inline constexpr std::string_view kPlay1 = "QZINMAIN_PRESENTATON_PLAY1_BUTTON";
inline constexpr std::string_view kPlay2 = "QZINMAIN_PRESENTATON_PLAY2_BUTTON";
inline constexpr std::string_view kPlay3 = "QZINMAIN_PRESENTATON_PLAY3_BUTTON";
inline constexpr std::string_view kPlay4 = "QZINMAIN_PRESENTATON_PLAY4_BUTTON";
inline constexpr std::string_view kPlayFull = "QZINMAIN_PRESENTATON_PLAYFUL_BUTTON";
inline constexpr std::string_view kVideoMode = "QZINMAIN_VIDEOMODE_BUTTON";
inline constexpr std::string_view kOsd = "QZINMAIN_OSD_BUTTON";
inline constexpr std::string_view kPower = "QZINMAIN_PRESENTATON_POWER_BUTTON";
inline constexpr std::string_view kReconnect = "QZINMAIN_RECONNECT_BUTTON";
inline constexpr std::string_view kVolumeBall = "VIDEOITEM_VOLUME_BALL";
inline constexpr std::string_view kTimerBall = "VIDEOITEM_TIMER_BALL";
// Every name above; the layout tables must name each of them (tests hold the two together).
inline constexpr std::array kAll = {kPlay1, kPlay2, kPlay3,     kPlay4,      kPlayFull, kVideoMode,
                                    kOsd,   kPower, kReconnect, kVolumeBall, kTimerBall};
}  // namespace skin_button_name

// Where the slider balls may go: left edges of the ball in the window, by interface size.
struct SkinSliderTrack {
  int min_left;
  int max_left;
};
inline constexpr SkinSliderTrack kVolumeTrackNormal{208, 256};
inline constexpr SkinSliderTrack kVolumeTrackLarge{422, 517};
inline constexpr SkinSliderTrack kTimerTrackNormal{57, 256};
inline constexpr SkinSliderTrack kTimerTrackLarge{123, 517};

class CQZButton : public CQZin, public CQZContainer {
 public:
  static constexpr uint32_t kLongPressMs = 3000;

  CQZButton();
  // Deletes the elements of its own child list (CQZContainer owns them) before its window.
  ~CQZButton() override;

  int Draw() override;
  // Stores the state and redraws; the split, full-screen and video-mode buttons then tell the
  // main window (DOEVENT_SPLIT_STATE).
  void SetState(int state);
  // Paints after a state change and lets the dialog show its back buffer.
  void Redraw();
  void ShowTooltip(const std::string& text);
  velmora::platform::Tooltip* Tooltip() { return m_tooltip.get(); }

  bool PreTranslateMessage(velmora::platform::Message& message) override;

  uint8_t m_bDrawIdle = 1;
  int m_nPressX = 0;
  int m_bHover = 0;
  int m_bTracking = 0;
  std::unique_ptr<velmora::platform::Tooltip> m_tooltip;
  uint8_t m_bLongPressArmed = 0;
  uint8_t m_bLongPressFired = 0;
  int m_nState = SKIN_BUTTON_NORMAL;
  uint8_t m_bInert = 0;

 protected:
  void OnMouseMove(uint32_t flags, velmora::platform::Point point) override;
  void OnLButtonDown(uint32_t flags, velmora::platform::Point point) override;
  void OnLButtonUp(uint32_t flags, velmora::platform::Point point) override;
  void OnMouseHover(uint32_t flags, velmora::platform::Point point) override;
  void OnMouseLeave() override;
  void OnMove(int x, int y) override;
  void OnTimer(uintptr_t timer_id) override;

 private:
  void Paint(bool after_state_change);
  void DrawCaption(DrawTarget& target);
  int FrameFor(int state, bool after_state_change) const;
  bool IsNamed(std::string_view name) const { return m_strName == name; }
  bool IsSplitStateButton() const;
  bool IsDisabled() const;
  void EnsureTooltip();
  void DeliverClick();

  // The long press of this press has been delivered: its release must not click again.
  bool long_press_delivered_ = false;
};
