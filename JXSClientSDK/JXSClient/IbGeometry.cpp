/*
 * Fits the scaled source into the screen area left after the overscan borders, then places it
 * there. ComputeStreamGeometry narrows the area to a quarter if asked, gets the size from
 * ComputeOutputSize, aligns it for block codings and centres the result. Nothing is kept between
 * calls.
 */
#include "JXSClientSDK/JXSClient/IbGeometry.h"

bool IsSplitPosition(int position) {
  return position >= 1 && position <= 4;
}

OutputSize ComputeOutputSize(int w, int h, int wa, int ha, bool keep_aspect) {
  if (w <= wa && h <= ha)
    return {w, h};
  if (!keep_aspect || w <= 0 || h <= 0)
    return {wa, ha};
  const double height_ratio = static_cast<double>(ha) / h;
  const double width_ratio = static_cast<double>(wa) / w;
  if (height_ratio <= width_ratio)
    return {static_cast<int>(static_cast<int64_t>(w) * ha / h), ha};
  return {wa, static_cast<int>(static_cast<int64_t>(h) * wa / w)};
}

StreamGeometry ComputeStreamGeometry(const StreamGeometryInput& in) {
  StreamGeometry g;
  g.scaled_width = static_cast<int>(in.source_width * in.scale);
  g.scaled_height = static_cast<int>(in.source_height * in.scale);
  g.available_width = in.receiver_width - 2 * in.overscan_width;
  g.available_height = in.receiver_height - 2 * in.overscan_height;
  g.x = in.overscan_width;
  g.y = in.overscan_height;
  const bool split = IsSplitPosition(in.position);
  if (split) {
    // These offsets need the undivided area, so they come before the halving: 1280 wide moves x by
    // 640.
    if (in.position == 2 || in.position == 4)
      g.x += g.available_width / 2;
    if (in.position == 3 || in.position == 4)
      g.y += g.available_height / 2;
    g.available_width /= 2;
    g.available_height /= 2;
  }
  const bool keep_aspect = in.aspect_mode == 1 || (in.aspect_mode != 0 && !split);
  g.output = ComputeOutputSize(g.scaled_width, g.scaled_height, g.available_width,
                               g.available_height, keep_aspect);
  const bool block_coded = in.coding == IB_CODING_JPEG || in.coding == IB_CODING_H264;
  // Rounding precedes centring so the lost pixels are shared: 1366x768 into 1280x1024 gives
  // 1280x719, then 1280x704, and y becomes 160.
  if (block_coded && (g.output.width != in.source_width || g.output.height != in.source_height)) {
    g.output.width &= ~15;
    g.output.height &= ~15;
  }
  g.x += (g.available_width - g.output.width) / 2;
  g.y += (g.available_height - g.output.height) / 2;
  // Rounding down moves the image up to 15 pixels left of centre.
  if (in.coding == IB_CODING_JPEG)
    g.x &= ~15;
  return g;
}
