// The menu data model: items with command ids, texts, check and grey states, separators and
// submenus, changed with the usual menu calls. Drawing a menu is the skin's job.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

class Menu;
using MenuHandle = std::shared_ptr<Menu>;

// Item flags and states.
inline constexpr uint32_t MF_STRING = 0x0000;
inline constexpr uint32_t MF_GRAYED = 0x0001;
inline constexpr uint32_t MF_DISABLED = 0x0002;
inline constexpr uint32_t MF_ENABLED = 0x0000;
inline constexpr uint32_t MF_UNCHECKED = 0x0000;
inline constexpr uint32_t MF_CHECKED = 0x0008;
inline constexpr uint32_t MF_POPUP = 0x0010;
inline constexpr uint32_t MF_BYCOMMAND = 0x0000;
inline constexpr uint32_t MF_BYPOSITION = 0x0400;
inline constexpr uint32_t MF_SEPARATOR = 0x0800;
inline constexpr uint32_t kMenuItemNotFound = 0xFFFFFFFF;

struct MenuItem {
  uint32_t id = 0;
  std::string text;    // may hold '&' before the mnemonic character
  uint32_t state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED
  bool separator = false;
  MenuHandle submenu;  // set for a popup item
};

class Menu {
 public:
  static MenuHandle Create() { return std::make_shared<Menu>(); }

  // `flags`: MF_STRING, MF_SEPARATOR or MF_POPUP (then `submenu` is used), with state flags.
  void Append(uint32_t flags, uint32_t id, const std::string& text, MenuHandle submenu = nullptr);
  // Inserts before `position` (the end when past it).
  void Insert(int position, uint32_t flags, uint32_t id, const std::string& text,
              MenuHandle submenu = nullptr);
  // MF_BYCOMMAND searches submenus too, as the usual menu calls do.
  bool Delete(uint32_t item, uint32_t by);
  // These return the previous state of the check or enable bits, or kMenuItemNotFound.
  uint32_t CheckItem(uint32_t item, uint32_t flags);
  uint32_t EnableItem(uint32_t item, uint32_t flags);
  uint32_t GetState(uint32_t item, uint32_t by);
  bool SetItemText(uint32_t item, uint32_t by, const std::string& text);

  int GetItemCount() const { return static_cast<int>(items_.size()); }
  // The item at `position`, or nullptr.
  const MenuItem* ItemAt(int position) const;
  // 0xFFFFFFFF for a popup item or a position outside the menu.
  uint32_t GetItemId(int position) const;
  MenuHandle GetSubMenu(int position) const;

 private:
  MenuItem* Find(uint32_t item, uint32_t by);
  std::vector<MenuItem> items_;
};

}  // namespace velmora::platform
