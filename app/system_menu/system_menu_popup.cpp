/*
 * Turns the menu model into a platform menu tree and runs it as a popup. TrackSystemMenu converts
 * the model's point to screen coordinates, gets the tree from ToMenu, which fills it through the
 * recursive AppendItems, and hands both to the gradient menu. The tree is built anew on each call,
 * so checks and greying follow the model passed in.
 */
#include "app/system_menu/system_menu_popup.h"

#include "i18n/translation.h"
#include "platform/ui/user.h"
#include "skin/menu/gradient_menu.h"

namespace velmora::app {

std::atomic<int> g_bMenuTracking{0};

namespace {

namespace vp = platform;

// The top menu has no band; its submenus get none either.
constexpr int kTopBandWidth = 0;
constexpr int kBandInheritance = 0;

std::string ItemText(const SystemMenuItem& item) {
  // Id 0 is looked up too; only a negative id falls back to the literal text.
  std::string text = item.string_id >= 0 ? i18n::LoadTranslatedString(item.string_id) : item.text;
  if (item.ellipsis)
    text += "...";
  return text;
}

uint32_t ItemState(const SystemMenuItem& item) {
  uint32_t state = 0;
  if (item.checked)
    state |= vp::MF_CHECKED;
  if (item.greyed)
    state |= vp::MF_DISABLED | vp::MF_GRAYED;
  return state;
}

void AppendItems(vp::Menu& menu, const std::vector<SystemMenuItem>& items) {
  for (const SystemMenuItem& item : items) {
    // Tested before popup: an item with both flags set becomes a plain separator and its entries
    // are dropped.
    if (item.separator) {
      menu.Append(vp::MF_SEPARATOR, static_cast<uint32_t>(item.command), "");
    } else if (item.popup) {
      vp::MenuHandle sub = vp::Menu::Create();
      // Recurses per nesting level; an empty entry list leaves an empty submenu.
      AppendItems(*sub, item.entries);
      menu.Append(vp::MF_POPUP | ItemState(item), static_cast<uint32_t>(item.command),
                  ItemText(item), sub);
    } else {
      menu.Append(vp::MF_STRING | ItemState(item), static_cast<uint32_t>(item.command),
                  ItemText(item));
    }
  }
}

}  // namespace

vp::MenuHandle ToMenu(const SystemMenuModel& model) {
  vp::MenuHandle menu = vp::Menu::Create();
  AppendItems(*menu, model.items);
  return menu;
}

void TrackSystemMenu(vp::Hwnd owner, const SystemMenuModel& model) {
  const vp::Point at = vp::ClientToScreen(owner, model.popup_point);
  CGradientMenu top(kTopBandWidth, kBandInheritance);
  top.SetColors(kMenuBandTop, kMenuBandBottom, kMenuBandTitle);
  const vp::MenuHandle menu = ToMenu(model);
  // Raised only once the tree is built, and held until TrackPopup returns on close.
  g_bMenuTracking.store(1);
  if (!top.IsOpen())
    top.TrackPopup(owner, menu, at.x, at.y, nullptr);
  g_bMenuTracking.store(0);
}

}  // namespace velmora::app
