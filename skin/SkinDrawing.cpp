/*
 * Each function checks its request, turns it into source and target rectangles or a text format,
 * and makes one canvas call. The functions keep no state between calls, and a rejected request
 * returns its status before anything is drawn.
 */
#include "skin/SkinDrawing.h"

#include <cmath>

namespace vp = velmora::platform;

int DrawImageFrameKeyed(const vp::Surface* image, vp::Canvas& canvas, int x, int y, int frames,
                        int frame, vp::Color color_key) {
  if (image == nullptr)
    return kSkinDrawGenericError;
  // Also keeps the divisions below from dividing by zero.
  if (frames <= 0)
    frames = 1;
  if (frame < 0 || frame >= frames)
    return kSkinDrawInvalidParameter;
  const int width = image->width();
  const int height = image->height();
  const int frame_width = width / frames;
  // A strip with fewer pixels across than frames, such as 2 pixels for 3 frames, gives a frame
  // width of 0 and is refused.
  if (frame_width <= 0 || height <= 0)
    return kSkinDrawInvalidParameter;
  // Multiplying before dividing spreads the remainder over the strip: with a width of 101 and 3
  // frames, frame 2 starts at 67, not 66, and its 33 pixels end at 100.
  const vp::Rect source = vp::Rect::FromXywh(width * frame / frames, 0, frame_width, height);
  vp::ImageAttributes attributes;
  attributes.color_matrix = vp::IdentityColorMatrix();
  attributes.color_key = color_key;
  canvas.DrawImage(*image, source, vp::Rect::FromXywh(x, y, frame_width, height), attributes);
  return kSkinDrawOk;
}

int DrawImageFrame(const vp::Surface* image, vp::Canvas& canvas, int x, int y, int frames) {
  if (image == nullptr)
    return kSkinDrawGenericError;
  if (frames <= 0)
    frames = 1;
  const int frame_width = image->width() / frames;
  if (frame_width <= 0 || image->height() <= 0)
    return kSkinDrawInvalidParameter;
  vp::ImageAttributes attributes;
  attributes.color_matrix = vp::IdentityColorMatrix();
  canvas.DrawImage(*image, vp::Rect::FromXywh(0, 0, frame_width, image->height()),
                   vp::Rect::FromXywh(x, y, frame_width, image->height()), attributes);
  return kSkinDrawOk;
}

int DrawImageStretched(const vp::Surface* image, vp::Canvas& canvas, int x, int y, int w, int h) {
  if (image == nullptr)
    return kSkinDrawGenericError;
  if (image->empty() || w <= 0 || h <= 0)
    return kSkinDrawInvalidParameter;
  vp::ImageAttributes attributes;
  attributes.color_matrix = vp::IdentityColorMatrix();
  canvas.DrawImage(*image, image->bounds(), vp::Rect::FromXywh(x, y, w, h), attributes);
  return kSkinDrawOk;
}

int DrawTextGdiplus(vp::Canvas& canvas, std::string_view text, vp::Color argb,
                    const std::string& family, int pixel_size, const SkinStringFormat* format,
                    const SkinLayoutRectF& layout) {
  if (pixel_size <= 0)
    return kSkinDrawInvalidParameter;
  const SkinStringFormat plain;
  const SkinStringFormat& f = format ? *format : plain;
  vp::TextFormat text_format;
  text_format.horizontal = f.horizontal;
  text_format.vertical = f.vertical;
  text_format.wrap = true;
  text_format.ellipsis = f.ellipsis;
  // Rounds outwards so that the whole-pixel rectangle covers the fractional one: x 10.4 with width
  // 20.3 becomes 10 to 31.
  const int left = static_cast<int>(std::floor(layout.x));
  const int top = static_cast<int>(std::floor(layout.y));
  const int right = static_cast<int>(std::ceil(layout.x + layout.width));
  const int bottom = static_cast<int>(std::ceil(layout.y + layout.height));
  vp::DrawText(canvas, text, vp::FontSpec{family, pixel_size}, argb, {left, top, right, bottom},
               text_format);
  return kSkinDrawOk;
}
