// The four drawing primitives of the skin: one frame of a horizontal picture strip (with or
// without a colour key), a whole picture scaled into a rectangle, and a text in a layout
// rectangle. Each returns a drawing status: kSkinDrawOk, or kSkinDrawGenericError when there is
// no picture, kSkinDrawInvalidParameter when the request cannot be drawn.
#pragma once

#include <string>
#include <string_view>

#include "platform/gfx/canvas.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

inline constexpr int kSkinDrawOk = 0;
inline constexpr int kSkinDrawGenericError = 1;
inline constexpr int kSkinDrawInvalidParameter = 2;

// The skin's transparent colour, opaque magenta.
inline constexpr velmora::platform::Color kSkinColorKey = velmora::platform::kMagentaKey;

// Draws frame `frame` of a strip of `frames` equal frames (0 taken as 1) unscaled at (x, y):
// source (W * frame / frames, 0, W / frames, H). Pixels of exactly `color_key` are left alone.
// A frame outside the strip draws nothing.
int DrawImageFrameKeyed(const velmora::platform::Surface* image, velmora::platform::Canvas& canvas,
                        int x, int y, int frames, int frame, velmora::platform::Color color_key);

// Frame 0 of the strip, without a colour key.
int DrawImageFrame(const velmora::platform::Surface* image, velmora::platform::Canvas& canvas,
                   int x, int y, int frames);

// The whole picture scaled into (x, y, w, h).
int DrawImageStretched(const velmora::platform::Surface* image, velmora::platform::Canvas& canvas,
                       int x, int y, int w, int h);

// How a text sits in its layout rectangle.
struct SkinStringFormat {
  velmora::platform::TextAlign horizontal = velmora::platform::TextAlign::kNear;
  velmora::platform::TextAlign vertical = velmora::platform::TextAlign::kNear;
  bool ellipsis = false;  // end a cut text with an ellipsis character
};

struct SkinLayoutRectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// Draws `text` (UTF-8) in the font family at `pixel_size` pixels, regular, in `argb`, wrapped
// into the layout rectangle; format null means near-aligned on both axes.
int DrawTextGdiplus(velmora::platform::Canvas& canvas, std::string_view text,
                    velmora::platform::Color argb, const std::string& family, int pixel_size,
                    const SkinStringFormat* format, const SkinLayoutRectF& layout);
