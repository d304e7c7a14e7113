// The class-name strings of layout records and the states of a skin button.
#pragma once

#include <string_view>

// SkinElementClass: the type names the element constructors store in CQZin::m_strType.
namespace skin_type_name {
inline constexpr std::string_view kButton = "CQZButton";
inline constexpr std::string_view kImage = "CQZImage";
inline constexpr std::string_view kText = "CQZText";
inline constexpr std::string_view kIpController = "CQZIPController";
}  // namespace skin_type_name

// SkinButtonState. Disabled-alternate is drawn as disabled and becomes disabled the first time
// the button draws while visible; both disabled states ignore presses, clicks, hover and leave.
enum SkinButtonState : int {
  SKIN_BUTTON_NORMAL = 0,
  SKIN_BUTTON_HOVER = 1,
  SKIN_BUTTON_PRESSED = 2,
  SKIN_BUTTON_DISABLED = 3,
  SKIN_BUTTON_DISABLED_ALT = 4,
};
