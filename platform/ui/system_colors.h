// The fixed colours of the controls and menus this layer draws (a light desktop theme).
#pragma once

#include "platform/gfx/geometry.h"

namespace velmora::platform::system_colors {

inline constexpr Color kWindow = 0xFFFFFFFF;
inline constexpr Color kWindowText = 0xFF000000;
inline constexpr Color kHighlight = 0xFF3399FF;
inline constexpr Color kHighlightText = 0xFFFFFFFF;
inline constexpr Color kGrayText = 0xFF6D6D6D;
inline constexpr Color kButtonFace = 0xFFF0F0F0;
inline constexpr Color kButtonShadow = 0xFFA0A0A0;
inline constexpr Color kButtonHighlight = 0xFFFFFFFF;
inline constexpr Color kButtonText = 0xFF000000;
inline constexpr Color kMenu = 0xFFF0F0F0;
inline constexpr Color kMenuText = 0xFF000000;
inline constexpr Color kInfoBackground = 0xFFFFFFE1;
inline constexpr Color kInfoText = 0xFF000000;
inline constexpr Color kFrame = 0xFF7A7A7A;

}  // namespace velmora::platform::system_colors
