/*
 * Turns UTF-8 text into positioned glyph pixels. A font request is resolved to a family, then to a
 * font file, then to a sized face, with files and faces cached in one process-wide engine. Layout
 * splits text into paragraphs, wraps and cuts them by measured width, and rendering repeats the
 * same pen arithmetic so that drawn lines match their measured widths. The public functions take
 * the engine's lock once and hold it while a face is in use; the helpers expect it to be held
 * already.
 */
#include "platform/gfx/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace velmora::platform {
namespace {

// The UTF-8 bytes of U+2026.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Decodes one UTF-8 code point at `i`, advancing it; malformed bytes read as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80)
    return b;
  // The lead byte gives the number of continuation bytes; a stray continuation byte (0x80..0xBF)
  // gives -1 and is consumed alone, so decoding always moves forward.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0)
    return 0xFFFD;
  // Keeps the payload bits of the lead byte. For E2 80 A6, extra is 2, the mask is 0x0F and cp
  // starts at 2; the next bytes make it 0x80, then 0x2026.
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call starts with it and a valid character
    // after a truncated one survives.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
      return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

// Byte length of the last code point of `s`.
size_t LastCodePointLength(std::string_view s) {
  // Steps back over continuation bytes (10xxxxxx) to the lead byte; the final min gives 0 for an
  // empty string.
  size_t n = 1;
  while (n < s.size() && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80)
    ++n;
  return std::min(n, s.size());
}

// FreeType faces by file and size, behind one lock (FreeType objects are not thread-safe).
class FontEngine {
 public:
  static FontEngine& Instance() {
    static FontEngine engine;
    return engine;
  }
  // Face and ResolveFamily do not lock by themselves. Callers hold this mutex for as long as they
  // use the returned face, because loading a glyph overwrites the face's single glyph slot.
  std::mutex& mutex() { return mutex_; }

  // The face for `font`, sized; nullptr when no font file could be loaded.
  FT_Face Face(const FontSpec& font) {
    const std::string path = MatchFile(font);
    if (path.empty())
      return nullptr;
    // Size is part of the cache key because a face carries its current pixel size; each size gets
    // its own FT_Face, so no caller resizes another's.
    const int size = std::clamp(font.pixel_size, 1, 1000);
    auto key = std::make_tuple(path, size);
    auto it = faces_.find(key);
    if (it != faces_.end())
      return it->second.get();
    FT_Face face = nullptr;
    if (FT_New_Face(library_, path.c_str(), 0, &face) != 0)
      return nullptr;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    // The cache owns the face and drops it only when the engine is destroyed; callers get a
    // borrowed pointer. Failed loads are not cached and are tried again on the next call.
    faces_.emplace(key, FacePtr(face));
    return face;
  }

  std::string ResolveFamily(const std::string& family) {
    static const std::map<std::string, std::string> kSubstitutes = {
        {"microsoft sans serif", "Liberation Sans"},
        {"tahoma", "DejaVu Sans"},
        {"arial", "Liberation Sans"},
    };
    // Substitutes are keyed in lower case, so the lookup ignores the case of the requested name.
    auto it = kSubstitutes.find(Lower(family));
    if (it != kSubstitutes.end())
      return it->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig expects both substitution steps before FcFontMatch.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string resolved = "DejaVu Sans";
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
      // The string belongs to match, so it is copied before match is destroyed.
      resolved = reinterpret_cast<const char*>(name);
    }
    if (match)
      FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return resolved;
  }

 private:
  struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
  };
  using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

  FontEngine() {
    FcInit();
    FT_Init_FreeType(&library_);
  }
  ~FontEngine() {
    // Faces must go before the library: FT_Done_FreeType destroys remaining faces itself, and the
    // deleters would then release them a second time.
    faces_.clear();
    FT_Done_FreeType(library_);
    FcFini();
  }

  std::string MatchFile(const FontSpec& font) {
    // An empty path is cached too, so a request without a match is not searched again.
    auto key = std::make_tuple(Lower(font.family), font.bold, font.italic);
    auto cached = files_.find(key);
    if (cached != files_.end())
      return cached->second;
    const std::string family = ResolveFamily(font.family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      path = reinterpret_cast<const char*>(file);
    }
    if (match)
      FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    files_.emplace(key, path);
    return path;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::tuple<std::string, bool, bool>, std::string> files_;
  std::map<std::tuple<std::string, int>, FacePtr> faces_;
};

FontMetrics MetricsOf(FT_Face face) {
  if (!face)
    return {};
  const FT_Size_Metrics& m = face->size->metrics;
  FontMetrics metrics;
  // FreeType metrics are in 1/64 pixel; adding 63 before the shift rounds up, so 705 (just over 11
  // pixels) becomes 12. The descender is negative below the baseline, hence the sign change.
  metrics.ascent = static_cast<int>((m.ascender + 63) >> 6);
  metrics.descent = static_cast<int>((-m.descender + 63) >> 6);
  // Keeps lines at least ascent plus descent apart, even where the font's own height is smaller.
  metrics.line_height =
      std::max(static_cast<int>((m.height + 63) >> 6), metrics.ascent + metrics.descent);
  return metrics;
}

// Width in pixels of one line, with kerning.
int LineWidth(FT_Face face, std::string_view text) {
  if (!face)
    return 0;
  FT_Pos pen = 0;
  FT_UInt previous = 0;
  for (size_t i = 0; i < text.size();) {
    const FT_UInt glyph = FT_Get_Char_Index(face, NextCodePoint(text, i));
    // Glyph index 0 means the font lacks the character; no kerning is applied next to it.
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector delta;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta);
      pen += delta.x;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
      pen += face->glyph->advance.x;
    previous = glyph;
  }
  // Fractions add up over the whole line and are rounded up once at the end.
  return static_cast<int>((pen + 63) >> 6);
}

// Shortens `line` until it plus the ellipsis fits `width`.
std::string WithEllipsis(FT_Face face, std::string line, int width) {
  // Removes whole code points so that the result stays valid UTF-8. If the ellipsis alone is too
  // wide, it is still returned and exceeds the width.
  while (!line.empty() && LineWidth(face, line + std::string(kEllipsis)) > width) {
    line.erase(line.size() - LastCodePointLength(line));
  }
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  return line + std::string(kEllipsis);
}

std::vector<std::string> SplitParagraphs(std::string_view text) {
  // Starts with one empty paragraph, so empty text yields one line and "a\n" yields "a" and "".
  // CR, LF and CRLF each count as one break.
  std::vector<std::string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      out.emplace_back();
    } else if (text[i] == '\n') {
      out.emplace_back();
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

// Breaks one paragraph into lines no wider than `width` (a word wider than a line is split).
void WrapParagraph(FT_Face face, const std::string& paragraph, int width,
                   std::vector<std::string>& lines) {
  std::string line;
  size_t i = 0;
  while (i < paragraph.size()) {
    size_t end = paragraph.find(' ', i);
    if (end == std::string::npos)
      end = paragraph.size();
    const std::string word = paragraph.substr(i, end - i);
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (LineWidth(face, candidate) <= width) {
      line = candidate;
    } else {
      if (!line.empty())
        lines.push_back(line);
      line.clear();
      // Split a word that alone is too wide, code point by code point.
      for (size_t k = 0; k < word.size();) {
        size_t next = k;
        NextCodePoint(word, next);
        const std::string piece = word.substr(k, next - k);
        // The check for an empty line lets a single code point wider than the box take a line of
        // its own instead of producing empty lines. The word's remainder stays in line, and
        // following words may join it.
        if (!line.empty() && LineWidth(face, line + piece) > width) {
          lines.push_back(line);
          line.clear();
        }
        line += piece;
        k = next;
      }
    }
    i = end + 1;
  }
  // Pushed even when empty, so a blank paragraph keeps its line.
  lines.push_back(line);
}

std::vector<TextLine> LayoutLocked(FT_Face face, std::string_view text, Size box,
                                   const TextFormat& format) {
  std::vector<std::string> lines;
  for (const std::string& paragraph : SplitParagraphs(text)) {
    if (format.wrap) {
      WrapParagraph(face, paragraph, box.width, lines);
    } else {
      lines.push_back(paragraph);
    }
  }
  // At least 1, since it divides the box height below.
  const int line_height = std::max(1, MetricsOf(face).line_height);
  // Only whole lines are kept when wrapping; the first line always stays.
  size_t fitting = lines.size();
  if (format.wrap || format.ellipsis) {
    // With height 40 and line height 15, two lines fit. lines has at least one entry, so the clamp
    // bounds are valid. Without wrap or ellipsis all lines stay, and drawing clips them.
    fitting = std::clamp<size_t>(static_cast<size_t>(box.height / line_height), 1, lines.size());
  }
  const bool cut_lines = fitting < lines.size();
  lines.resize(fitting);
  std::vector<TextLine> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    const bool last = i + 1 == lines.size();
    // The last kept line gets an ellipsis even if it fits, to show that lines after it were
    // dropped.
    if (format.ellipsis && (LineWidth(face, line) > box.width || (last && cut_lines))) {
      line = WithEllipsis(face, line, box.width);
    }
    out.push_back({line, LineWidth(face, line)});
  }
  return out;
}

// For space 100 and used 40 the offsets are 0, 30 and 60. Content larger than the space gives a
// negative offset for centre and far, so it starts before the box edge.
int AlignOffset(TextAlign align, int space, int used) {
  switch (align) {
    case TextAlign::kNear:
      return 0;
    case TextAlign::kCenter:
      return (space - used) / 2;
    case TextAlign::kFar:
      return space - used;
  }
  return 0;
}

// Draws the lines unrotated into `out` (a surface of the layout box's size) as alpha coverage in
// the given colour.
void RenderLines(FT_Face face, const std::vector<TextLine>& lines, Size box,
                 const TextFormat& format, Color color, Surface& out) {
  const FontMetrics metrics = MetricsOf(face);
  const int block = static_cast<int>(lines.size()) * metrics.line_height;
  int top = AlignOffset(format.vertical, box.height, block);
  Canvas canvas(out);
  for (const TextLine& line : lines) {
    // The pen stays in 1/64 pixel, as in LineWidth, so kerning and advances add up without
    // rounding at each glyph.
    FT_Pos pen = static_cast<FT_Pos>(AlignOffset(format.horizontal, box.width, line.width)) << 6;
    const int baseline = top + metrics.ascent;
    FT_UInt previous = 0;
    for (size_t i = 0; i < line.text.size();) {
      const FT_UInt glyph = FT_Get_Char_Index(face, NextCodePoint(line.text, i));
      if (previous && glyph && FT_HAS_KERNING(face)) {
        FT_Vector delta;
        FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta);
        pen += delta.x;
      }
      previous = glyph;
      // A glyph that fails to load adds no advance, matching LineWidth.
      if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
        continue;
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      const int x0 = static_cast<int>(pen >> 6) + slot->bitmap_left;
      // bitmap_top counts upwards from the baseline while surface rows count downwards, hence the
      // subtraction.
      const int y0 = baseline - slot->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const uint8_t coverage = bitmap.buffer[row * bitmap.pitch + col];
          if (coverage == 0)
            continue;
          // Scales the text colour's alpha by coverage: alpha 128 with coverage 128 gives 64.
          const auto alpha = static_cast<uint8_t>(AlphaOf(color) * coverage / 255);
          canvas.BlendPixel(x0 + static_cast<int>(col), y0 + static_cast<int>(row),
                            (color & 0x00FFFFFF) | (Color{alpha} << 24));
        }
      }
      pen += slot->advance.x;
    }
    top += metrics.line_height;
  }
}

}  // namespace

std::string ResolveFontFamily(const std::string& family) {
  FontEngine& engine = FontEngine::Instance();
  std::lock_guard lock(engine.mutex());
  return engine.ResolveFamily(family);
}

FontMetrics GetFontMetrics(const FontSpec& font) {
  FontEngine& engine = FontEngine::Instance();
  std::lock_guard lock(engine.mutex());
  return MetricsOf(engine.Face(font));
}

Size MeasureText(const FontSpec& font, std::string_view text) {
  FontEngine& engine = FontEngine::Instance();
  std::lock_guard lock(engine.mutex());
  FT_Face face = engine.Face(font);
  // The height does not depend on the text: empty text has width 0 but full line height. Without a
  // face both are 0.
  return {LineWidth(face, text), MetricsOf(face).line_height};
}

std::vector<TextLine> LayoutText(const FontSpec& font, std::string_view text, Size box,
                                 const TextFormat& format) {
  FontEngine& engine = FontEngine::Instance();
  std::lock_guard lock(engine.mutex());
  FT_Face face = engine.Face(font);
  if (!face)
    return {};
  return LayoutLocked(face, text, box, format);
}

void DrawText(Canvas& canvas, std::string_view text, const FontSpec& font, Color color,
              const Rect& layout, const TextFormat& format) {
  if (layout.IsEmpty() || text.empty())
    return;
  const bool upward = format.rotation == TextRotation::kUpward;
  // The text is set in an unrotated box, then turned into place.
  const Size box =
      upward ? Size{layout.Height(), layout.Width()} : Size{layout.Width(), layout.Height()};
  // This transparent surface is exactly as large as the box, so glyph parts that stick out are
  // clipped before anything reaches the canvas.
  Surface glyphs(box.width, box.height, 0);
  {
    // The lock covers only face use; blending onto the canvas runs after it is released.
    FontEngine& engine = FontEngine::Instance();
    std::lock_guard lock(engine.mutex());
    FT_Face face = engine.Face(font);
    if (!face)
      return;
    RenderLines(face, LayoutLocked(face, text, box, format), box, format, color, glyphs);
  }
  for (int y = 0; y < glyphs.height(); ++y) {
    for (int x = 0; x < glyphs.width(); ++x) {
      const Color c = glyphs.Pixel(x, y);
      if (AlphaOf(c) == 0)
        continue;
      if (upward) {
        // Box column x runs up the layout from its bottom; box row y runs left to right.
        canvas.BlendPixel(layout.left + y, layout.bottom - 1 - x, c);
      } else {
        canvas.BlendPixel(layout.left + x, layout.top + y, c);
      }
    }
  }
}

}  // namespace velmora::platform
