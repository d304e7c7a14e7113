// Shared pieces of the stream tests: synthetic frame sources for the shared capture pool, a
// desktop-like test picture, and picture comparisons on the receiver's canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "JXSClientSDK/JXSClient/GrabbrPool.h"
#include "platform/capture/synthetic_frame_source.h"
#include "tools/receiver-image/canvas.h"

namespace velmora::testing {

using platform::SyntheticFrameSource;

// Makes scripted synthetic sources of one size, painted with the test picture.
class SyntheticFactory : public FrameSourceFactory {
 public:
  // extra_row_pixels: the sources report frame-buffer rows that much wider than the output, as
  // a capture with padded rows does.
  SyntheticFactory(int width, int height, int extra_row_pixels = 0)
      : width_(width), height_(height), extra_row_pixels_(extra_row_pixels) {}
  std::shared_ptr<CFrameBufferBase> CreateCapture() override;
  std::shared_ptr<CFrameBufferBase> CreateStillImage(const std::string&) override {
    return nullptr;
  }
  // The source made last.
  std::shared_ptr<SyntheticFrameSource> Last();

 private:
  int width_;
  int height_;
  int extra_row_pixels_;
  std::mutex mutex_;
  std::shared_ptr<SyntheticFrameSource> last_;
};

// Paints the test picture into a source: smooth colour cells, white windows with lines of
// dark marks, a few sharp edges.
void PaintTestPicture(SyntheticFrameSource& source, int width, int height);
// The picture as B, G, R, unused bytes (what the source holds).
std::vector<uint8_t> SourceImage(const SyntheticFrameSource& source, int width, int height);

// PSNR over rows [row_begin, row_end) of an image placed at (x, y) on the canvas.
double PsnrOnCanvas(const receiver::Canvas& canvas, int x, int y, int width, int height,
                    const std::vector<uint8_t>& image, int row_begin = 0, int row_end = -1);
// Non-black canvas pixels outside the rectangle (the canvas starts black).
int PixelsDrawnOutside(const receiver::Canvas& canvas, int x, int y, int width, int height);

}  // namespace velmora::testing
