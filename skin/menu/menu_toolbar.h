// The item list of a gradient menu: one row per menu item, drawn by the menu itself, with hot
// tracking, hover-opened submenus, presses, arrow keys and mnemonics.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/text.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

class CGradientMenu;

// Private messages of the menu and its item list.
// Activate the item under a point (lParam); wParam: mouse keys, kMenuKeyboardFlag from the
// keyboard.
inline constexpr uint32_t kMenuActivateItem = 1125;
// Forget the item whose submenu is open.
inline constexpr uint32_t kMenuForgetOpenItem = 1126;
// Open the submenu of the item under a point (wParam, packed); lParam: kMenuKeyboardFlag.
inline constexpr uint32_t kMenuOpenSubmenu = 1127;
inline constexpr uintptr_t kMenuKeyboardFlag = 0x100;

class MenuToolBar : public velmora::platform::Window {
 public:
  struct Button {
    velmora::platform::MenuItem item;  // a copy of the menu item
    velmora::platform::Rect rect;      // in the bar's client coordinates
    bool enabled = false;
  };

  // Width of the check-mark column added to the widest item, and of the submenu arrow.
  static constexpr int kCheckWidth = 15;
  static constexpr int kSeparatorHeight = 8;
  static velmora::platform::FontSpec MenuFont() { return {"Tahoma", 13}; }
  // Height of an item's row: the menu font's line and a margin, at least 18 pixels.
  static int RowHeight();

  explicit MenuToolBar(CGradientMenu& menu) : menu_(menu) {}
  ~MenuToolBar() override { Destroy(); }

  // Creates the bar hidden inside `parent` with one button per item of `items`.
  bool CreateBar(velmora::platform::Hwnd parent, const velmora::platform::MenuHandle& items);
  velmora::platform::Size BarSize() const;
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  const Button* ButtonAt(int index) const;
  int HitTest(velmora::platform::Point client) const;
  int hot_item() const { return hot_; }
  void SetHotItem(int index);

  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

 private:
  void OnCustomDraw(velmora::platform::Canvas& canvas);
  void DrawItem(velmora::platform::Canvas& canvas, int index);
  void OnHotItem(velmora::platform::Point p);
  void OnLButtonDown(velmora::platform::WParam w, velmora::platform::LParam l);
  void OnActivateItem(velmora::platform::WParam w, velmora::platform::LParam l);
  void OnKeyDown(velmora::platform::WParam key);
  void OnChar(char32_t ch);
  void SimulateClick(int index, velmora::platform::WParam keys);
  void MoveHot(int step);

  CGradientMenu& menu_;
  std::vector<Button> buttons_;
  velmora::platform::MenuHandle items_;
  int hot_ = -1;
  int last_hot_id_ = -1;  // command id (button index for a submenu) last reported
  int open_item_ = -1;    // button whose submenu is open
  velmora::platform::Point hover_point_{-1, -1};
  int hover_item_ = -1;
};
