/*
 * Does the stateless arithmetic behind the image stream: JPEG quality per block, alignment to 16
 * pixels, cutting into row strips, and scoring acknowledgement times.
 */
#include "JXSClientSDK/JXSClient/IbBlockShaping.h"

#include <algorithm>
#include <cmath>

int ChooseJpegQuality(const BlockRect& rect, bool refresh, bool full_quality, int configured) {
  const int64_t pixels = int64_t(rect.Width()) * rect.Height();
  if (pixels < 9216 || refresh || full_quality)
    return 100;
  if (configured < 80 && pixels <= 345600)
    return 80;
  return configured;
}

// The height is kept a multiple of 16 by moving up at the bottom edge: rows 1070 to 1079 of 1080
// become 1064 to 1079.
BlockRect AlignJpegBlock(const BlockRect& rect, int output_width, int output_height) {
  BlockRect r = rect;
  r.x1 &= ~15;
  r.x2 = std::min(output_width - 1, r.x2 | 15);
  const int h16 = (rect.Height() + 15) / 16 * 16;
  r.y2 = std::min(output_height - 1, r.y1 + h16 - 1);
  r.y1 = std::max(0, r.y2 - h16 + 1);
  return r;
}

std::vector<Strip> CutIntoStrips(int y1, int y2, int width, int size, int max_bytes) {
  const int rows = y2 - y1 + 1;
  if (rows <= 0 || width <= 0 || max_bytes <= 0)
    return {};
  const int bits = static_cast<uint16_t>((int64_t(size) * 8 / rows) / width);
  auto bytes_of = [&](int strip_rows) { return int(int64_t(strip_rows) * bits * width / 8); };
  if (bytes_of(1) > max_bytes)
    return {};
  // Equal strips with the rest in the last; that last one can outgrow the limit, and then one
  // more strip is taken.
  int pieces = int((int64_t(size) + max_bytes - 1) / max_bytes);
  pieces = std::clamp(pieces, 1, rows);
  // Ten rows of 100 bytes with a limit of 300 start at 4 pieces; the last would hold 4 rows, so 5
  // pieces of 2 result.
  while (pieces < rows && bytes_of(rows - (pieces - 1) * (rows / pieces)) > max_bytes)
    ++pieces;
  std::vector<Strip> strips;
  const int each = rows / pieces;
  int top = y1;
  for (int i = 0; i < pieces; ++i) {
    const int bottom = i + 1 == pieces ? y2 : top + each - 1;
    strips.push_back({top, bottom, bytes_of(bottom - top + 1)});
    top = bottom + 1;
  }
  return strips;
}

int NetworkQualityOf(uint32_t average_ms, uint32_t count) {
  if (average_ms <= 10)
    return int(100 - average_ms / 2);
  const float average = float(std::min<uint32_t>(average_ms, 1000));
  int quality = int((3.0f - std::log10(average)) * 47.5f);
  // Many samples raise the score: an average of 100 ms gives 47, 24 samples make it 68, and more
  // than 30 make it 82.
  if (count >= 24)
    quality = int(std::sqrt(float(quality)) * 10.0f);
  if (count > 30)
    quality = int(std::sqrt(float(quality)) * 10.0f);
  return quality;
}
