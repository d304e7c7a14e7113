// The system menu on the screen: the model's items as a menu, shown by the gradient menu at the
// main window's menu point. Runs on the window's thread and returns when the menu closes; the
// chosen command reaches the owner as a posted WM_COMMAND.
#pragma once

#include <atomic>

#include "app/system_menu/system_menu_model.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace velmora::app {

// 1 while the system menu's popup runs, else 0 (tooltips stay hidden meanwhile).
extern std::atomic<int> g_bMenuTracking;

// Band colours of the menu (colour references, 0x00BBGGRR).
inline constexpr uint32_t kMenuBandTop = 0x0000FF;
inline constexpr uint32_t kMenuBandBottom = 0xFF8080;
inline constexpr uint32_t kMenuBandTitle = 0xFFFFFF;

// The items with their texts translated.
platform::MenuHandle ToMenu(const SystemMenuModel& model);

// Shows the menu for `owner` at the model's point (client coordinates of `owner`).
void TrackSystemMenu(platform::Hwnd owner, const SystemMenuModel& model);

}  // namespace velmora::app
