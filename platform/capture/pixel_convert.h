// Filling the output frame from a captured source picture: scaling, rotation, pixel format, and
// the cursor drawn on top.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/capture/frame_geometry.h"

namespace velmora::platform {

// A 32-bit picture, pixels as B, G, R, X bytes.
struct SourcePicture {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// The output frame: rows padded to 32-bit words, 32-bit or 16-bit (565 or 555) pixels.
struct OutputFrame {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int bits_per_pixel = 32;
  bool rgb565 = false;
  int stride() const;
};

// Writes the output pixels of rect (output coordinates) from the source.
void ConvertRect(const SourcePicture& source, const FrameGeometry& geometry, const OutputFrame& out,
                 const PixelRect& rect);

// A cursor picture: premultiplied ARGB pixels, with its hot spot.
struct CursorPicture {
  std::vector<uint32_t> argb;
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// Where the cursor lands in the output frame, for a pointer at (x, y) in source pixels.
PixelRect CursorOutputRect(const CursorPicture& cursor, const FrameGeometry& geometry, int x, int y,
                           double cursor_scale);

// Blends the cursor over the output frame, only inside clip.
void CompositeCursor(const CursorPicture& cursor, const FrameGeometry& geometry,
                     const OutputFrame& out, int x, int y, double cursor_scale,
                     const PixelRect& clip);

}  // namespace velmora::platform
