// Text through FreeType and fontconfig: family resolution, measuring, layout and drawing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/geometry.h"

namespace velmora::platform {

struct FontSpec {
  std::string family;
  int pixel_size = 12;  // em height in pixels
  bool bold = false;
  bool italic = false;
};

enum class TextAlign { kNear, kCenter, kFar };
enum class TextRotation {
  kNone,
  kUpward,  // turned 90 degrees counter-clockwise: reads from the bottom up
};

struct TextFormat {
  TextAlign horizontal = TextAlign::kNear;
  TextAlign vertical = TextAlign::kNear;
  bool wrap = false;      // break lines at spaces (or inside a word too long for a line)
  bool ellipsis = false;  // end a cut line, or the last line that fits, with "…"
  TextRotation rotation = TextRotation::kNone;
};

// The installed family used for `family`. The families the program names ("Microsoft Sans
// Serif", "Tahoma", "Arial") map explicitly to installed metric-compatible or similar ones; any
// other name goes through fontconfig.
std::string ResolveFontFamily(const std::string& family);

struct FontMetrics {
  int ascent = 0;
  int descent = 0;      // positive, below the baseline
  int line_height = 0;  // distance between baselines
};
FontMetrics GetFontMetrics(const FontSpec& font);

// Advance width of one line of text (no line breaks) and the line height.
Size MeasureText(const FontSpec& font, std::string_view text);

struct TextLine {
  std::string text;
  int width = 0;
};
// Lines of `text` laid out into a box of `box` size (width for wrapping and ellipsis, height for
// how many lines fit), as DrawText would draw them.
std::vector<TextLine> LayoutText(const FontSpec& font, std::string_view text, Size box,
                                 const TextFormat& format);

// Draws `text` into `layout` (canvas coordinates), aligned and cut as `format` says; no pixel
// outside `layout` is touched.
void DrawText(Canvas& canvas, std::string_view text, const FontSpec& font, Color color,
              const Rect& layout, const TextFormat& format = {});

}  // namespace velmora::platform
