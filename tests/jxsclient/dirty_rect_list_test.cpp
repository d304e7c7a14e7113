/*
 * Checks a list of changed screen rectangles that merges what is added and cuts away what is
 * subtracted. Tables pin the exact results and their order for chosen cases, and a random run
 * compares the list with a bitmap of dirty pixels after each step. Throughout, the list may cover
 * more than is dirty, but never less.
 */
#include "JXSClientSDK/JXSClient/DirtyRectList.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

// Must stay outside the unnamed namespace: the test library finds it by argument lookup in the
// namespace of DirtyRect, and failed comparisons then print coordinates.
void PrintTo(const DirtyRect& r, std::ostream* os) {
  *os << "(" << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ")";
}

namespace {

std::vector<DirtyRect> Rects(const DirtyRectList& list) {
  return {list.begin(), list.end()};
}

struct AddCase {
  const char* name;
  std::vector<DirtyRect> added;
  std::vector<DirtyRect> expected;
};

TEST(DirtyRectListTest, AddMergeTable) {
  // Corners are inclusive, so {0, 0, 15, 15} is 16 x 16. By the row cost tested below, two such
  // neighbours cost 2 * 16 * (16 + 8) = 768, their union 16 * (32 + 8) = 640. In the chain with
  // the middle last, the outer two would cost 896 together and stay apart until the third joins
  // both.
  const std::vector<AddCase> cases = {
      {"inside a listed one changes nothing", {{0, 0, 99, 99}, {10, 10, 20, 20}}, {{0, 0, 99, 99}}},
      {"containing listed ones removes them and appends it",
       {{0, 0, 9, 9}, {500, 500, 509, 509}, {5000, 5000, 5009, 5009}, {0, 0, 600, 600}},
       {{5000, 5000, 5009, 5009}, {0, 0, 600, 600}}},
      {"side by side are merged", {{0, 0, 15, 15}, {16, 0, 31, 15}}, {{0, 0, 31, 15}}},
      {"far apart stay apart",
       {{0, 0, 15, 15}, {1000, 1000, 1015, 1015}},
       {{0, 0, 15, 15}, {1000, 1000, 1015, 1015}}},
      {"chain of three, middle last",
       {{0, 0, 15, 15}, {32, 0, 47, 15}, {16, 0, 31, 15}},
       {{0, 0, 47, 15}}},
      {"chain of three, in order",
       {{0, 0, 15, 15}, {16, 0, 31, 15}, {32, 0, 47, 15}},
       {{0, 0, 47, 15}}},
      {"chain of three, reversed",
       {{32, 0, 47, 15}, {16, 0, 31, 15}, {0, 0, 15, 15}},
       {{0, 0, 47, 15}}},
  };
  for (const auto& c : cases) {
    DirtyRectList list(1024);
    for (const auto& r : c.added)
      list.AddMerge(r);
    EXPECT_EQ(Rects(list), c.expected) << c.name;
    EXPECT_EQ(list.Count(), int(c.expected.size())) << c.name;
  }
}

struct SubtractCase {
  const char* name;
  std::vector<DirtyRect> listed;
  DirtyRect removed;
  std::vector<DirtyRect> expected;
};

TEST(DirtyRectListTest, SubtractTable) {
  // Pieces take the place of the rectangle they came from, ahead of later entries. The band case
  // shows that a subtraction may leave an entry whole, although its middle is no longer dirty.
  const std::vector<SubtractCase> cases = {
      {"top half removed leaves the bottom piece",
       {{0, 0, 99, 99}},
       {0, 0, 99, 49},
       {{0, 50, 99, 99}}},
      {"covering removes it", {{10, 10, 20, 20}}, {0, 0, 50, 50}, {}},
      {"empty list stays empty", {}, {0, 0, 50, 50}, {}},
      {"a band keeps the rectangle whole", {{0, 0, 99, 9}}, {40, 0, 59, 9}, {{0, 0, 99, 9}}},
      {"no overlap changes nothing", {{0, 0, 9, 9}}, {20, 20, 30, 30}, {{0, 0, 9, 9}}},
      {"a hole in a large area splits it in place",
       {{0, 0, 999, 999}, {2000, 0, 2009, 9}},
       {0, 100, 999, 899},
       {{0, 0, 999, 99}, {0, 900, 999, 999}, {2000, 0, 2009, 9}}},
  };
  for (const auto& c : cases) {
    DirtyRectList list(1024);
    for (const auto& r : c.listed)
      list.AddMerge(r);
    // Guards the setup: if the listed rectangles merged while being added, the case would test a
    // different input.
    ASSERT_EQ(list.Count(), int(c.listed.size())) << c.name;
    list.Subtract(c.removed);
    EXPECT_EQ(Rects(list), c.expected) << c.name;
    EXPECT_EQ(list.Count(), int(c.expected.size())) << c.name;
  }
}

TEST(DirtyRectListTest, CostUsesRowOverheadOfCostBase) {
  DirtyRectList list(1024);
  // A row costs its width plus an overhead that follows the cost base: 100 + 8 for 1024, and 10 +
  // 1 for 128.
  EXPECT_EQ(list.RowCost({0, 0, 99, 49}), 50 * 108);
  EXPECT_EQ(list.Area({0, 0, 99, 49}), 5000);
  EXPECT_EQ(DirtyRectList(128).RowCost({0, 0, 9, 0}), 11);
}

// A small canvas of flags to check that the list never loses a dirty pixel.
class Canvas {
 public:
  static constexpr int kSize = 64;
  // Corners are inclusive and not checked, so they must lie within 0 to 63, as those of
  // random_rect do.
  void Fill(const DirtyRect& r, bool on) {
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x)
        cells_[y * kSize + x] = on;
  }
  // Compares in one direction only: a dirty cell missing from the list fails, a listed cell that
  // is clean does not.
  bool CoveredBy(const DirtyRectList& list) const {
    Canvas listed;
    for (const auto& r : list)
      listed.Fill(r, true);
    for (int i = 0; i < kSize * kSize; ++i)
      if (cells_[i] && !listed.cells_[i])
        return false;
    return true;
  }

 private:
  std::vector<bool> cells_ = std::vector<bool>(kSize * kSize, false);
};

TEST(DirtyRectListTest, RandomAddsAndSubtractsNeverLoseDirtyArea) {
  // The fixed seed lets a failing round and step be repeated.
  std::mt19937 random(20261217);
  auto random_rect = [&] {
    std::uniform_int_distribution<int> pos(0, Canvas::kSize - 1);
    int x1 = pos(random), x2 = pos(random), y1 = pos(random), y2 = pos(random);
    // Swapping puts the corners in order; equal ones are kept and give a rectangle one pixel wide
    // or high.
    if (x1 > x2)
      std::swap(x1, x2);
    if (y1 > y2)
      std::swap(y1, y2);
    return DirtyRect{x1, y1, x2, y2};
  };
  for (int round = 0; round < 300; ++round) {
    DirtyRectList list(1024);
    Canvas dirty;
    for (int step = 0; step < 12; ++step) {
      const DirtyRect r = random_rect();
      // Adds about two times out of three, so that subtractions usually find something to cut.
      const bool add = random() % 3 != 0;
      if (add) {
        list.AddMerge(r);
        dirty.Fill(r, true);
      } else {
        list.Subtract(r);
        dirty.Fill(r, false);
      }
      ASSERT_TRUE(dirty.CoveredBy(list)) << "round " << round << " step " << step;
      // Walking the list must give as many entries as Count reports, none of them empty or
      // inverted.
      int counted = 0;
      for (const auto& e : list) {
        ASSERT_FALSE(e.IsEmpty());
        ASSERT_LE(e.x1, e.x2);
        ASSERT_LE(e.y1, e.y2);
        ++counted;
      }
      ASSERT_EQ(counted, list.Count());
      if (!add) {
        // The removed area is gone unless a piece's bounding box had to keep it.
        for (const auto& e : list)
          ASSERT_FALSE(r.Contains(e));
      }
    }
  }
}

}  // namespace
