/*
 * Checks the position PlaceMenu picks, using plain rectangles and no window. A null item means a
 * top menu placed at its anchor point; an item rectangle means a submenu placed beside it. Each
 * test walks a table of cases and traces the case name, so a failure tells which row broke.
 */
#include <gtest/gtest.h>

#include "skin/menu/menu_placement.h"

using velmora::platform::Point;
using velmora::platform::Rect;
using velmora::platform::Size;

namespace {

const Rect kScreen{0, 0, 1280, 720};
const Size kMenu{200, 300};

TEST(MenuPlacementTest, TopMenuFlipsAwayFromTheRightAndBottomEdges) {
  struct Case {
    const char* name;
    Point anchor;
    Point expected;
  };
  // With a 200 x 300 menu, an anchor at x 1200 would end at 1400, past 1280, so the menu flips to
  // 1200 - 200 = 1000. At x 1080 it would end exactly at 1280, which already flips it to 880.
  const Case cases[] = {
      {"fits", {100, 100}, {100, 100}},
      {"right edge: to the left", {1200, 100}, {1000, 100}},
      {"bottom edge: above", {100, 600}, {100, 300}},
      {"corner: both", {1200, 600}, {1000, 300}},
      {"touching the right edge counts as not fitting", {1080, 100}, {880, 100}},
      // Taller than the room above and below: moved up until its last row is on the screen.
      {"too tall for either side", {745, 229}, {745, 100}},
      {"larger than the screen: top-left corner on it", {150, 500}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    // The size is picked by comparing the case name, so renaming one of these two rows without
    // changing the text here would test it with kMenu instead.
    const Size size = name == "too tall for either side"                        ? Size{250, 620}
                      : name == "larger than the screen: top-left corner on it" ? Size{1400, 800}
                                                                                : kMenu;
    EXPECT_EQ(PlaceMenu(size, c.anchor, nullptr, kScreen), c.expected);
  }
}

TEST(MenuPlacementTest, SubmenuGoesBesideItsItemOrToTheNearestPlaceOnScreen) {
  struct Case {
    const char* name;
    Rect item;
    Point expected;
  };
  const Case cases[] = {
      {"right of the item, top aligned", {100, 100, 300, 120}, {300, 100}},
      {"right, bottom aligned near the bottom", {100, 500, 300, 520}, {300, 220}},
      {"left of the item near the right edge", {1000, 100, 1200, 120}, {800, 100}},
      {"left, bottom aligned in the corner", {1000, 500, 1200, 520}, {800, 220}},
      // Taller than the room above and below: nearest on-screen place, not (0, 0).
      {"fits nowhere", {1000, 200, 1200, 220}, {1080, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At y 200 a height of 500 just touches the bottom of the 700-high screen. The expected x is
    // 1280 - 200 = 1080, which overlaps the item.
    const Size size = std::string(c.name) == "fits nowhere" ? Size{200, 500} : kMenu;
    const Rect screen = std::string(c.name) == "fits nowhere" ? Rect{0, 0, 1280, 700} : kScreen;
    EXPECT_EQ(PlaceMenu(size, {0, 0}, &c.item, screen), c.expected);
  }
}

}  // namespace
