/*
 * Keeps a small set of rectangles by comparing, for each change, the cost of separate pieces with
 * that of one bounding box. Both operations walk the list once per change and keep count_ in step
 * with each insert and erase. The score multiplies an area ratio by a row ratio, and below 1.0 the
 * first choice wins: joining when adding, splitting when subtracting.
 */
#include "JXSClientSDK/JXSClient/DirtyRectList.h"

#include <algorithm>
#include <array>

DirtyRect UnionOf(const DirtyRect& a, const DirtyRect& b) {
  if (a.IsEmpty())
    return b;
  if (b.IsEmpty())
    return a;
  return DirtyRect{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
                   std::max(a.y2, b.y2)};
}

int64_t DirtyRectList::Area(const DirtyRect& r) const {
  return int64_t{r.x2 - r.x1 + 1} * (r.y2 - r.y1 + 1);
}

int64_t DirtyRectList::RowCost(const DirtyRect& r) const {
  // With the default base of 1024 each row costs 8 extra pixels, so a 10 x 10 area costs 10 * 18 =
  // 180.
  const int row_overhead = cost_base_ / 128;
  return int64_t{r.y2 - r.y1 + 1} * (r.x2 - r.x1 + 1 + row_overhead);
}

void DirtyRectList::AddMerge(DirtyRect r) {
  auto it = rects_.begin();
  while (it != rects_.end()) {
    const DirtyRect e = *it;
    if (e.Contains(r))
      return;
    if (r.Contains(e)) {
      it = rects_.erase(it);
      --count_;
      continue;
    }
    const DirtyRect joined = UnionOf(r, e);
    // Two touching 10 x 10 squares give 200 / 400 = 0.5 here and 280 / 720 below, so they are
    // joined. Squares 90 pixels apart on both axes give 12100 / 400 and stay separate.
    const double area_ratio = double(Area(joined)) / double(2 * (Area(r) + Area(e)));
    const double row_ratio = double(RowCost(joined)) / double(2 * (RowCost(r) + RowCost(e)));
    if (area_ratio * row_ratio < 1.0) {
      r = joined;
      rects_.erase(it);
      --count_;
      // The grown rectangle may now be worth joining with ones already passed.
      it = rects_.begin();
      continue;
    }
    ++it;
  }
  rects_.push_back(r);
  ++count_;
}

void DirtyRectList::Subtract(const DirtyRect& r) {
  auto it = rects_.begin();
  while (it != rects_.end()) {
    const DirtyRect e = *it;
    if (!e.Overlaps(r)) {
      ++it;
      continue;
    }
    if (r.Contains(e)) {
      it = rects_.erase(it);
      --count_;
      continue;
    }
    const int band_top = std::max(e.y1, r.y1);
    const int band_bottom = std::min(e.y2, r.y2);
    std::array<DirtyRect, 4> pieces;
    int n = 0;
    if (e.y1 < r.y1 && r.y1 <= e.y2)
      pieces[n++] = {e.x1, e.y1, e.x2, r.y1 - 1};
    if (e.x1 < r.x1 && r.x1 <= e.x2)
      pieces[n++] = {e.x1, band_top, r.x1 - 1, band_bottom};
    if (e.x1 <= r.x2 && r.x2 < e.x2)
      pieces[n++] = {r.x2 + 1, band_top, e.x2, band_bottom};
    if (e.y1 <= r.y2 && r.y2 < e.y2)
      pieces[n++] = {e.x1, r.y2 + 1, e.x2, e.y2};

    int64_t pieces_area = 0;
    int64_t pieces_rows = 0;
    DirtyRect joined;
    for (int i = 0; i < n; ++i) {
      pieces_area += Area(pieces[i]);
      pieces_rows += RowCost(pieces[i]);
      joined = UnionOf(joined, pieces[i]);
    }
    // Cutting the lower half off a 100 x 100 area leaves one piece and scores 0.5 * 0.5, so it is
    // cut. A 20 x 20 hole in its middle leaves four pieces, 4 * 9600 / 10000 = 3.84, so their
    // bounding box, the whole area, stays listed.
    const double area_ratio = double(n * pieces_area) / double(Area(e));
    const double row_ratio = double(n * pieces_rows) / double(RowCost(e));
    if (area_ratio * row_ratio < 1.0) {
      // The pieces take e's place; the walk goes on after them.
      for (int i = 0; i < n; ++i)
        rects_.insert(it, pieces[i]);
      count_ += n;
      it = rects_.erase(it);
      --count_;
    } else {
      *it = joined;
      ++it;
    }
  }
}
