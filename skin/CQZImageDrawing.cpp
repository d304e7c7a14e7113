/*
 * Loads an element's picture from a skin resource or a PNG file and passes drawing on to the
 * shared image functions. Each load drops the old picture before trying the new one.
 */
#include "skin/CQZImageDrawing.h"

#include "platform/gfx/png.h"
#include "skin/SkinBitmaps.h"
#include "skin/SkinDrawing.h"

int CQZImageDrawing::LoadFromResource(int bitmap_id) {
  m_pImage.reset();
  if (bitmap_id == 0)
    return 0;
  m_pImage = LoadSkinBitmap(bitmap_id);
  return m_pImage ? 1 : 0;
}

int CQZImageDrawing::LoadFromFile(const std::string& path) {
  m_pImage.reset();
  if (path.empty())
    return 0;
  auto picture = velmora::platform::ReadPngFile(path);
  if (!picture)
    return 0;
  // The decoded picture is moved, not copied, into a shared constant surface.
  m_pImage = std::make_shared<const velmora::platform::Surface>(std::move(*picture));
  return 1;
}

int CQZImageDrawing::DrawFrameKeyed(int frames, int frame, velmora::platform::Canvas& canvas,
                                    const velmora::platform::Surface* image,
                                    velmora::platform::Color color_key, int x, int y) {
  // The count is corrected first, because the frame check depends on it: 0 frames with frame 2
  // become 1 frame with frame 0.
  if (frames <= 0)
    frames = 1;
  if (frame < 0 || frame >= frames)
    frame = 0;
  return DrawImageFrameKeyed(image, canvas, x, y, frames, frame, color_key);
}

int CQZImageDrawing::DrawStretched(velmora::platform::Canvas& canvas,
                                   const velmora::platform::Surface* image, int x, int y, int w,
                                   int h) {
  return DrawImageStretched(image, canvas, x, y, w, h);
}
