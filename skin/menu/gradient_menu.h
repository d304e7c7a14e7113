// A self-drawn popup menu: the items of a menu as rows of a MenuToolBar inside a popup window,
// with an optional vertical gradient band and title on the left. Each level runs its own modal
// loop; the chosen command reaches the owner window as a posted WM_COMMAND.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "skin/menu/menu_toolbar.h"

class CGradientMenu : public velmora::platform::Window {
 public:
  // Flag bits.
  static constexpr int kSubmenu = 0x001;
  static constexpr int kFirstItemHot = 0x100;
  // The popup window's class, and its frame around the band and the items (pixels each side).
  static constexpr const char* kWindowClass = "BitmapMenu";
  static constexpr int kFrame = 3;

  // `band_width`: pixels of the gradient band; `band_inheritance`: nonzero gives submenus the
  // same band, 0 gives them none.
  CGradientMenu(int band_width, int band_inheritance);
  ~CGradientMenu() override;

  // Shows `menu` at (x, y) (or beside `exclusion`, screen coordinates) and returns when the menu
  // closes: 1, or 0 when `owner` is no window or the menu window cannot be created.
  int TrackPopup(velmora::platform::Hwnd owner, velmora::platform::MenuHandle menu, int x, int y,
                 const velmora::platform::Rect* exclusion);
  // Band top, band bottom and title colours as colour references (0x00BBGGRR).
  void SetColors(uint32_t top, uint32_t bottom, uint32_t title);
  void SetTitle(const std::string& title) { title_ = title; }
  bool IsOpen() const { return open_count_ >= 1; }

  // Ends the modal loops of the whole chain.
  void CloseAll();
  // Ends the loops of the submenus opened from this menu.
  void CloseOpenSubmenus();
  // The menu this one was opened from, or nullptr for a top menu.
  CGradientMenu* ParentMenu() const;
  CGradientMenu* open_submenu() const { return open_submenu_; }
  velmora::platform::Hwnd owner() const { return owner_; }
  const velmora::platform::MenuHandle& menu() const { return menu_; }
  int band_width() const { return band_width_; }
  MenuToolBar* toolbar() const { return toolbar_.get(); }
  // The gradient band in the window's client coordinates.
  velmora::platform::Rect BandRect() const;

  velmora::platform::LResult WindowProc(uint32_t message, velmora::platform::WParam w,
                                        velmora::platform::LParam l) override;

 private:
  void DestroyMenuWindow();
  void OpenSubmenu(velmora::platform::WParam packed_point, velmora::platform::LParam keyboard);
  void PaintBand(velmora::platform::Canvas& canvas);

  velmora::platform::Hwnd owner_;
  CGradientMenu* open_submenu_ = nullptr;
  int band_inheritance_;
  int band_width_;
  int flags_ = 0;
  std::unique_ptr<MenuToolBar> toolbar_;
  std::string title_;
  uint32_t top_color_ = 0;
  uint32_t bottom_color_ = 0;
  uint32_t title_color_ = 0;
  uint32_t spare_color_ = 0;  // copied to submenus, read by nobody
  int open_count_ = 0;
  velmora::platform::MenuHandle menu_;
};
