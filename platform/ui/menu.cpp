/*
 * Builds and changes a tree of menu items, where a popup item holds its submenu through a shared
 * handle. The changing and querying calls share one lookup rule: by position they look in this
 * menu only, by command they go depth first through submenus and take the first match. By command,
 * popups and separators are passed over, so they can be reached only by position.
 */
#include "platform/ui/menu.h"

namespace velmora::platform {
namespace {

// A popup flag with a null submenu gives an item that behaves as a plain command, because the
// other methods test the handle and not the flag.
MenuItem MakeItem(uint32_t flags, uint32_t id, const std::string& text, MenuHandle submenu) {
  MenuItem item;
  item.id = id;
  item.text = (flags & MF_SEPARATOR) ? std::string() : text;
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  item.separator = (flags & MF_SEPARATOR) != 0;
  if (flags & MF_POPUP)
    item.submenu = std::move(submenu);
  return item;
}

}  // namespace

void Menu::Append(uint32_t flags, uint32_t id, const std::string& text, MenuHandle submenu) {
  items_.push_back(MakeItem(flags, id, text, std::move(submenu)));
}

void Menu::Insert(int position, uint32_t flags, uint32_t id, const std::string& text,
                  MenuHandle submenu) {
  // A negative position appends as well: with 3 items, -1 becomes 3.
  if (position < 0 || position > GetItemCount())
    position = GetItemCount();
  items_.insert(items_.begin() + position, MakeItem(flags, id, text, std::move(submenu)));
}

// The pointer goes into items_ and holds only until that menu gains or loses an item.
MenuItem* Menu::Find(uint32_t item, uint32_t by) {
  if (by & MF_BYPOSITION) {
    return item < items_.size() ? &items_[item] : nullptr;
  }
  for (MenuItem& i : items_) {
    if (!i.submenu && !i.separator && i.id == item)
      return &i;
    if (i.submenu) {
      if (MenuItem* inner = i.submenu->Find(item, by))
        return inner;
    }
  }
  return nullptr;
}

bool Menu::Delete(uint32_t item, uint32_t by) {
  if (by & MF_BYPOSITION) {
    if (item >= items_.size())
      return false;
    items_.erase(items_.begin() + item);
    return true;
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].submenu && !items_[i].separator && items_[i].id == item) {
      items_.erase(items_.begin() + static_cast<long>(i));
      return true;
    }
    if (items_[i].submenu && items_[i].submenu->Delete(item, by))
      return true;
  }
  return false;
}

uint32_t Menu::CheckItem(uint32_t item, uint32_t flags) {
  MenuItem* i = Find(item, flags & MF_BYPOSITION);
  if (!i)
    return kMenuItemNotFound;
  const uint32_t previous = i->state & MF_CHECKED;
  // Only the check bit is replaced; grey and disabled bits stay.
  i->state = (i->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

uint32_t Menu::EnableItem(uint32_t item, uint32_t flags) {
  MenuItem* i = Find(item, flags & MF_BYPOSITION);
  if (!i)
    return kMenuItemNotFound;
  const uint32_t previous = i->state & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED is 0, so passing it clears both bits.
  i->state = (i->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

uint32_t Menu::GetState(uint32_t item, uint32_t by) {
  MenuItem* i = Find(item, by);
  if (!i)
    return kMenuItemNotFound;
  uint32_t state = i->state;
  if (i->separator)
    state |= MF_SEPARATOR;
  // For a popup the item count goes above the low byte: 3 items give 0x0300 together with
  // MF_POPUP, so 0x0310.
  if (i->submenu)
    state |= MF_POPUP | (static_cast<uint32_t>(i->submenu->GetItemCount()) << 8);
  return state;
}

bool Menu::SetItemText(uint32_t item, uint32_t by, const std::string& text) {
  MenuItem* i = Find(item, by);
  if (!i)
    return false;
  i->text = text;
  return true;
}

const MenuItem* Menu::ItemAt(int position) const {
  return position >= 0 && position < GetItemCount() ? &items_[static_cast<size_t>(position)]
                                                    : nullptr;
}

uint32_t Menu::GetItemId(int position) const {
  const MenuItem* i = ItemAt(position);
  return i && !i->submenu ? i->id : kMenuItemNotFound;
}

MenuHandle Menu::GetSubMenu(int position) const {
  const MenuItem* i = ItemAt(position);
  return i ? i->submenu : nullptr;
}

}  // namespace velmora::platform
