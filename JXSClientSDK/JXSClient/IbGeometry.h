// Where the image stream's output image goes on the receiver's screen and how large it is: the
// area given to the stream (whole screen or one quarter, less the de-overscan borders), the
// scaled source fitted into it, encoder alignment and centring.
#pragma once

#include <cstdint>

// Image codings of the stream.
constexpr int IB_CODING_LZO = 2;
constexpr int IB_CODING_JPEG = 4;
constexpr int IB_CODING_H264 = 7;

struct OutputSize {
  int width = 0;
  int height = 0;
  bool operator==(const OutputSize&) const = default;
};

// Fits a scaled source (w x h) into the available area (wa x ha): never enlarged; stretched to
// the area without keep-aspect; else scaled down along the tighter side.
OutputSize ComputeOutputSize(int w, int h, int wa, int ha, bool keep_aspect);

struct StreamGeometryInput {
  int receiver_width = 0;
  int receiver_height = 0;
  int source_width = 0;
  int source_height = 0;
  float scale = 1.0f;
  int position = 0;  // 1 to 4: a quarter of the screen; anything else: the whole screen
  int coding = IB_CODING_LZO;
  int aspect_mode = 1;     // 1 keep, 0 stretch, other: keep at full screen only
  int overscan_width = 0;  // already even
  int overscan_height = 0;
};

struct StreamGeometry {
  int available_width = 0;
  int available_height = 0;
  int scaled_width = 0;
  int scaled_height = 0;
  int x = 0;  // placement of the output image on the receiver's screen
  int y = 0;
  OutputSize output;
};

bool IsSplitPosition(int position);
StreamGeometry ComputeStreamGeometry(const StreamGeometryInput& in);
