/*
 * Fills the output frame from the source picture and blends the cursor over it. ConvertRect walks
 * output pixels and asks the geometry for the source of each, so scaling up leaves no holes.
 * CompositeCursor reads back what ConvertRect wrote, so it must run afterwards, and it takes its
 * position from CursorOutputRect, which callers also use to find the area to repaint. The 16-bit
 * layouts are handled in the pixel helpers.
 */
#include "platform/capture/pixel_convert.h"

#include <algorithm>
#include <cstring>

#include "platform/capture/frame_buffer_base.h"

namespace velmora::platform {

int OutputFrame::stride() const {
  return FrameRowBytes(width, bits_per_pixel);
}

namespace {

// Drops the low bits: red 255, green 128, blue 0 becomes 0xFC00 in 565 and 0x7E00 in 555.
uint16_t To16(uint32_t bgrx, bool rgb565) {
  const uint32_t b = bgrx & 0xFF, g = (bgrx >> 8) & 0xFF, r = (bgrx >> 16) & 0xFF;
  if (rgb565)
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

uint32_t From16(uint16_t p, bool rgb565) {
  uint32_t r, g, b;
  if (rgb565) {
    r = (p >> 11) & 0x1F;
    g = (p >> 5) & 0x3F;
    b = p & 0x1F;
    g = (g << 2) | (g >> 4);
  } else {
    r = (p >> 10) & 0x1F;
    g = (p >> 5) & 0x1F;
    b = p & 0x1F;
    g = (g << 3) | (g >> 2);
  }
  // Repeats the top bits in the low ones to span the full range: 31 becomes 248 | 7 = 255, so
  // white stays white.
  r = (r << 3) | (r >> 2);
  b = (b << 3) | (b >> 2);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Doesn't check bounds; x and y must lie in the picture.
uint32_t ReadSource(const SourcePicture& source, int x, int y) {
  uint32_t p;
  std::memcpy(&p, source.pixels + size_t(y) * source.stride + size_t(x) * 4, 4);
  return p;
}

void WritePixel(const OutputFrame& out, uint8_t* row, int x, uint32_t bgrx) {
  if (out.bits_per_pixel == 16) {
    const uint16_t p = To16(bgrx, out.rgb565);
    std::memcpy(row + size_t(x) * 2, &p, 2);
  } else {
    std::memcpy(row + size_t(x) * 4, &bgrx, 4);
  }
}

uint32_t ReadPixel(const OutputFrame& out, const uint8_t* row, int x) {
  if (out.bits_per_pixel == 16) {
    uint16_t p;
    std::memcpy(&p, row + size_t(x) * 2, 2);
    return From16(p, out.rgb565);
  }
  uint32_t p;
  std::memcpy(&p, row + size_t(x) * 4, 4);
  return p;
}

}  // namespace

void ConvertRect(const SourcePicture& source, const FrameGeometry& geometry, const OutputFrame& out,
                 const PixelRect& wanted) {
  const PixelRect rect = Intersect(wanted, {0, 0, out.width - 1, out.height - 1});
  if (rect.IsEmpty())
    return;
  const int stride = out.stride();
  // Positions are equal on both sides, but the strides may differ, so rows are copied one at a
  // time.
  if (geometry.IsIdentity() && out.bits_per_pixel == 32) {
    for (int y = rect.y1; y <= rect.y2; ++y) {
      const uint8_t* from = source.pixels + size_t(y) * source.stride + size_t(rect.x1) * 4;
      uint8_t* to = out.pixels + size_t(y) * stride + size_t(rect.x1) * 4;
      std::memcpy(to, from, size_t(rect.Width()) * 4);
    }
    return;
  }
  for (int y = rect.y1; y <= rect.y2; ++y) {
    uint8_t* row = out.pixels + size_t(y) * stride;
    for (int x = rect.x1; x <= rect.x2; ++x) {
      int sx, sy;
      geometry.OutputToSource(x, y, sx, sy);
      WritePixel(out, row, x, ReadSource(source, sx, sy));
    }
  }
}

// Puts the scaled hot spot on the pointer's output pixel. A cursor 24 wide with hot_x 4 at scale
// 0.5 is 12 wide and starts 2 pixels left of it. The result isn't clipped and may start below
// zero.
PixelRect CursorOutputRect(const CursorPicture& cursor, const FrameGeometry& geometry, int x, int y,
                           double cursor_scale) {
  if (cursor.IsEmpty())
    return {};
  const PixelRect spot = geometry.SourceToOutput({x, y, x, y});
  if (spot.IsEmpty())
    return {};
  const double scale = cursor_scale * geometry.Scale();
  const int w = std::max(1, int(cursor.width * scale));
  const int h = std::max(1, int(cursor.height * scale));
  const int left = spot.x1 - int(cursor.hot_x * scale);
  const int top = spot.y1 - int(cursor.hot_y * scale);
  return {left, top, left + w - 1, top + h - 1};
}

void CompositeCursor(const CursorPicture& cursor, const FrameGeometry& geometry,
                     const OutputFrame& out, int x, int y, double cursor_scale,
                     const PixelRect& clip) {
  const PixelRect where = CursorOutputRect(cursor, geometry, x, y, cursor_scale);
  if (where.IsEmpty())
    return;
  const PixelRect area = Intersect(Intersect(where, clip), {0, 0, out.width - 1, out.height - 1});
  if (area.IsEmpty())
    return;
  const int stride = out.stride();
  for (int oy = area.y1; oy <= area.y2; ++oy) {
    // Measured from the unclipped rectangle, so a cursor cut off by an edge or the clip keeps its
    // proper part. A 32-row cursor drawn 64 high takes row 5 for offset 10.
    const int cy = int(int64_t{oy - where.y1} * cursor.height / where.Height());
    uint8_t* row = out.pixels + size_t(oy) * stride;
    for (int ox = area.x1; ox <= area.x2; ++ox) {
      const int cx = int(int64_t{ox - where.x1} * cursor.width / where.Width());
      const uint32_t c = cursor.argb[size_t(cy) * cursor.width + cx];
      const uint32_t alpha = c >> 24;
      if (alpha == 0)
        continue;
      const uint32_t under = ReadPixel(out, row, ox);
      uint32_t blended = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t src = (c >> shift) & 0xFF;  // premultiplied
        const uint32_t dst = (under >> shift) & 0xFF;
        // The source is already multiplied by its alpha, so only the background is weighted: 100
        // at alpha 128 over 200 gives 100 + 200 * 127 / 255 = 199. The cap keeps a colour above
        // its alpha from spilling into the next channel.
        const uint32_t v = std::min<uint32_t>(255, src + dst * (255 - alpha) / 255);
        blended |= v << shift;
      }
      WritePixel(out, row, ox, blended);
    }
  }
}

}  // namespace velmora::platform
