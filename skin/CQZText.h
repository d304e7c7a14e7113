// A text element drawn into the owning dialog's back buffer with format flags.
#pragma once

#include <array>

#include "skin/CQZin.h"
#include "skin/SkinDrawing.h"
#include "skin/SkinElementClass.h"

// Format flags of CQZText::m_nFormat.
inline constexpr int SKIN_TEXT_CENTER = 0x01;
inline constexpr int SKIN_TEXT_RIGHT = 0x02;
inline constexpr int SKIN_TEXT_VCENTER = 0x04;
inline constexpr int SKIN_TEXT_BOTTOM = 0x08;
inline constexpr int SKIN_TEXT_ELLIPSIS = 0x20;

// The string format the flags stand for: bottom wins over vertical centre, right over centre.
SkinStringFormat SkinTextFormat(int flags);

class CQZText : public CQZin {
 public:
  CQZText();

  int Draw() override;

  int m_nTextSize = 0;
  int m_nFormat = 0;
  std::string m_strTextFont;
  std::array<uint8_t, 3> m_crText{};  // red, green, blue; always opaque

 protected:
  void OnLButtonDown(uint32_t flags, velmora::platform::Point point) override;
  void OnLButtonUp(uint32_t flags, velmora::platform::Point point) override;
  void OnMove(int x, int y) override;
};

// The title texts of the common dialog, by which it is moved.
bool IsCommonDialogTitleText(int ctrl_id);
