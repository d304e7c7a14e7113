/*
 * Keeps a bounded list of changed areas and turns it into a short list of areas to read. Both
 * lists trade precision for size: past their limit they collapse to one bounding box, which may
 * take in unchanged pixels.
 */
#include "platform/capture/damage_rects.h"

namespace velmora::platform {

namespace {

// Reading a gap this wide costs less than one more request.
constexpr int kReadJoinDistance = 64;

bool Contains(const PixelRect& outer, const PixelRect& inner) {
  return outer.x1 <= inner.x1 && outer.y1 <= inner.y1 && inner.x2 <= outer.x2 &&
         inner.y2 <= outer.y2;
}

PixelRect BoundingBoxOf(const std::vector<PixelRect>& rects) {
  PixelRect box;
  for (const auto& r : rects)
    box = BoundingBox(box, r);
  return box;
}

}  // namespace

void AddDamageRect(std::vector<PixelRect>& damage, const PixelRect& rect) {
  if (rect.IsEmpty())
    return;
  // Only the new area is tested against the old ones; older areas inside it stay in the list.
  for (const auto& r : damage)
    if (Contains(r, rect))
      return;
  damage.push_back(rect);
  if (damage.size() > kMaxDamageRects)
    damage.assign(1, BoundingBoxOf(damage));
}

std::vector<PixelRect> PlanReads(const std::vector<PixelRect>& damage, int area_width) {
  std::vector<PixelRect> reads = MergeCloseRects(damage, kReadJoinDistance);
  if (reads.size() > kMaxReadsPerFrame)
    reads.assign(1, BoundingBoxOf(reads));
  bool widened = false;
  for (auto& r : reads) {
    // In a picture 1920 wide, an area 960 wide becomes 0..1919, as x2 is inclusive; one 959 wide
    // stays as it is.
    if (r.Width() * 2 >= area_width && r.Width() != area_width) {
      r.x1 = 0;
      r.x2 = area_width - 1;
      widened = true;
    }
  }
  // Whole-row reads that now overlap are read once.
  return widened ? MergeCloseRects(std::move(reads), 0) : reads;
}

}  // namespace velmora::platform
