// Where a popup menu of a given size goes on the screen.
#pragma once

#include "platform/gfx/geometry.h"

// A top menu (no exclusion rectangle) opens at `anchor` when it fits, else flips to the left of
// it, above it, or both; when nothing fits it moves just enough to stay on the screen (a menu
// larger than the screen keeps its top-left corner on it). A submenu (exclusion rectangle:
// its parent item) opens right of the item (top aligned, then bottom aligned), else left of it;
// when none of these fits it goes to the nearest position inside the screen.
// A position fits when x + width < screen.right, y + height < screen.bottom, x > screen.left and
// y > screen.top.
velmora::platform::Point PlaceMenu(velmora::platform::Size menu, velmora::platform::Point anchor,
                                   const velmora::platform::Rect* exclusion,
                                   const velmora::platform::Rect& screen);
