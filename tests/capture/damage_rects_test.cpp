/*
 * Checks how changed screen areas are gathered and turned into reads. AddDamageRect must keep its
 * list within kMaxDamageRects without losing a change, and PlanReads must cover such a list with
 * few rectangles for a picture of a given width, here 1920.
 */
#include "platform/capture/damage_rects.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velmora::platform {
// GoogleTest finds the printer through the namespace of PixelRect; both test files must be linked
// into one program.
void PrintTo(const PixelRect& r, std::ostream* os);  // in frame_geometry_test.cpp
}  // namespace velmora::platform

namespace {

using velmora::platform::AddDamageRect;
using velmora::platform::kMaxDamageRects;
using velmora::platform::PixelRect;
using velmora::platform::PlanReads;

TEST(DamageRectsTest, AFloodOfSmallChangesStaysBoundedAndCoversThemAll) {
  std::vector<PixelRect> damage;
  AddDamageRect(damage, {10, 10, 19, 19});
  AddDamageRect(damage, {12, 12, 15, 15});  // inside: adds nothing
  AddDamageRect(damage, {5, 5, 4, 4});      // empty
  EXPECT_EQ(damage, (std::vector<PixelRect>{{10, 10, 19, 19}}));

  // Thousands of scattered 2x2 changes, as a drawing program's brush strokes report them.
  PixelRect box{10, 10, 19, 19};
  for (int i = 0; i < 5000; ++i) {
    // The factors scatter the areas without random numbers, so each run is the same: i = 1 gives
    // (319, 939).
    const int x = (i * 7919) % 1900, y = (i * 104729) % 1070;
    const PixelRect r{x, y, x + 1, y + 1};
    AddDamageRect(damage, r);
    box = velmora::platform::BoundingBox(box, r);
    ASSERT_LE(damage.size(), kMaxDamageRects);
  }
  PixelRect covered;
  for (const auto& r : damage)
    covered = velmora::platform::BoundingBox(covered, r);
  // Equal outer boxes show that merging neither lost a change at the edges nor grew past them.
  EXPECT_EQ(covered, box);
}

TEST(DamageRectsTest, ReadsAreFewAndWideOnesTakeWholeRows) {
  struct Case {
    const char* name;
    std::vector<PixelRect> damage;
    std::vector<PixelRect> reads;
  };
  // Columns 500 to 1459 are 960 pixels, half of 1920, so that read widens to 0 to 1919. The five
  // far areas span 0 to 1209, over half, and their bounding box widens too.
  const std::vector<Case> cases = {
      {"one small area", {{100, 100, 171, 163}}, {{100, 100, 171, 163}}},
      {"close areas read at once", {{0, 0, 9, 9}, {60, 0, 69, 9}}, {{0, 0, 69, 9}}},
      {"far areas apart",
       {{0, 0, 9, 9}, {1000, 500, 1009, 509}},
       {{0, 0, 9, 9}, {1000, 500, 1009, 509}}},
      {"many far areas as their bounding box",
       {{0, 0, 9, 9}, {300, 0, 309, 9}, {600, 0, 609, 9}, {900, 0, 909, 9}, {1200, 0, 1209, 9}},
       {{0, 0, 1919, 9}}},
      {"half the width takes whole rows", {{500, 40, 1459, 59}}, {{0, 40, 1919, 59}}},
      {"whole rows that overlap are read once",
       {{0, 0, 999, 9}, {1100, 5, 1919, 20}},
       {{0, 0, 1919, 20}}},
      {"the whole picture", {{0, 0, 1919, 1079}}, {{0, 0, 1919, 1079}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlanReads(c.damage, 1920), c.reads) << c.name;
}

}  // namespace
