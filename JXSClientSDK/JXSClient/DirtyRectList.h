// The list of screen areas that the refinement pass sends again at full quality. Areas are added
// with merging and removed with splitting; both choose between separate rectangles and one joined
// or cut rectangle by a cost that weighs pixel area against rows, since every rectangle becomes a
// JPEG block of its own with a per-row cost.
#pragma once

#include <cstdint>
#include <list>

// Inclusive pixel coordinates; y1 == -1 marks an empty rectangle.
struct DirtyRect {
  int x1 = 0;
  int y1 = -1;
  int x2 = 0;
  int y2 = -1;

  bool IsEmpty() const { return y1 == -1; }
  bool Contains(const DirtyRect& other) const {
    return x1 <= other.x1 && y1 <= other.y1 && x2 >= other.x2 && y2 >= other.y2;
  }
  bool Overlaps(const DirtyRect& other) const {
    return x1 <= other.x2 && other.x1 <= x2 && y1 <= other.y2 && other.y1 <= y2;
  }
  bool operator==(const DirtyRect&) const = default;
};

// The bounding box of both; an empty rectangle adds nothing.
DirtyRect UnionOf(const DirtyRect& a, const DirtyRect& b);

// One entry of the refinement history.
struct DirtyBlock {
  DirtyBlock(uint32_t tick, bool full_quality, int x1, int y1, int x2, int y2)
      : tick(tick), full_quality(full_quality), x1(x1), y1(y1), x2(x2), y2(y2) {}
  uint32_t tick;
  bool full_quality;
  int x1, y1, x2, y2;
};

class DirtyRectList {
 public:
  using const_iterator = std::list<DirtyRect>::const_iterator;

  explicit DirtyRectList(int cost_base = 1024) : cost_base_(cost_base) {}

  // Adds r, joining it with listed rectangles wherever one joined rectangle is cheaper.
  void AddMerge(DirtyRect r);
  // Removes r's area from the listed rectangles; r itself is never added.
  void Subtract(const DirtyRect& r);

  int Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  const_iterator begin() const { return rects_.begin(); }
  const_iterator end() const { return rects_.end(); }

  // Area and per-row cost of a non-empty rectangle under this list's cost base.
  int64_t Area(const DirtyRect& r) const;
  int64_t RowCost(const DirtyRect& r) const;

 private:
  std::list<DirtyRect> rects_;
  int count_ = 0;
  int cost_base_;
};
