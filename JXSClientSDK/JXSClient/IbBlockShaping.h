// How the image stream shapes blocks before encoding: JPEG quality per block, JPEG alignment to
// 16-pixel macroblocks, cutting large raw blocks into strips, and the network quality figure
// derived from the time each frame took to be acknowledged.
#pragma once

#include <cstdint>
#include <vector>

// Inclusive block rectangle in output-image coordinates.
struct BlockRect {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
  bool operator==(const BlockRect&) const = default;
};

// Small blocks, refreshed and refinement blocks go out at 100; large ones at the configured
// quality, raised to 80 up to 345600 pixels.
int ChooseJpegQuality(const BlockRect& rect, bool refresh, bool full_quality, int configured);

// Widens a JPEG block to whole 16-pixel columns and at least 16 rows, never past the output
// image (the frame buffer's rows may be wider than the output).
BlockRect AlignJpegBlock(const BlockRect& rect, int output_width, int output_height);

// One horizontal strip of a cut block.
struct Strip {
  int y1 = 0;
  int y2 = 0;
  int size = 0;  // bytes
  bool operator==(const Strip&) const = default;
};

// Cuts a block of `size` bytes and rows y1..y2 of `width` pixels into strips of equal rows (the
// last takes the rest), each at most max_bytes. Empty when even one row is larger.
std::vector<Strip> CutIntoStrips(int y1, int y2, int width, int size, int max_bytes);

// Network quality (0 to 100) from the average milliseconds per frame over a window of `count`
// frames.
int NetworkQualityOf(uint32_t average_ms, uint32_t count);
