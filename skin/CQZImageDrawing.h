// The picture an element or a dialog holds: a horizontal strip of equal frames.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/gfx/surface.h"

class CQZImageDrawing {
 public:
  CQZImageDrawing() = default;
  virtual ~CQZImageDrawing() = default;
  CQZImageDrawing(const CQZImageDrawing&) = delete;
  CQZImageDrawing& operator=(const CQZImageDrawing&) = delete;

  // Replaces the picture with the skin picture of `bitmap_id`. Returns 1 when a picture is held
  // afterwards; 0 for id 0 and for an id without a picture (nothing is held then).
  int LoadFromResource(int bitmap_id);
  // Replaces the picture with the PNG file at `path`. Returns 1 when a picture is held
  // afterwards; 0 for an empty path and for a file that cannot be read as a picture.
  int LoadFromFile(const std::string& path);

  // Frame `frame` of a strip of `frames` frames (0 taken as 1) with the colour key; a frame
  // outside the strip draws frame 0. Returns the drawing status.
  static int DrawFrameKeyed(int frames, int frame, velmora::platform::Canvas& canvas,
                            const velmora::platform::Surface* image,
                            velmora::platform::Color color_key, int x, int y);
  static int DrawStretched(velmora::platform::Canvas& canvas,
                           const velmora::platform::Surface* image, int x, int y, int w, int h);

  const velmora::platform::Surface* Image() const { return m_pImage.get(); }

  std::shared_ptr<const velmora::platform::Surface> m_pImage;
  int m_nFrames = 0;
};
