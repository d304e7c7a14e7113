// Where the elements of a skinned window are on the screen: the window's placement (from the X
// server) plus the element's record in the layout table the window was built from.
#pragma once

#include <optional>
#include <vector>

#include "dialogs/layout/layout_tables.h"
#include "platform/gfx/geometry.h"

namespace velmora::desktop_driver {

// The rectangle of the element with this control id on the screen; nullopt when the table has
// no such element.
std::optional<platform::Rect> ElementOnScreen(dialogs::SkinLayoutTable table, int ctrl_id,
                                              const platform::Rect& window);
std::optional<platform::Point> ElementCentre(dialogs::SkinLayoutTable table, int ctrl_id,
                                             const platform::Rect& window);

// The main window's table, told by the window's width (the compact table is 320 wide, the
// large one 640).
dialogs::SkinLayoutTable MainWindowTableFor(const platform::Rect& window);

// A gradient menu's rows as its menu toolbar lays them out, one per item in order (true for a
// separator), inside the popup window's frame and band.
struct MenuRows {
  std::vector<bool> separators;
  int band_width = 0;  // the system menu and its submenus have none

  // The popup window's height for these rows.
  int PopupHeight() const;
  // The rectangle of row `index` on the screen, for the popup window placed at `popup`; nullopt
  // past the last row.
  std::optional<platform::Rect> RowOnScreen(const platform::Rect& popup, size_t index) const;
};

}  // namespace velmora::desktop_driver
