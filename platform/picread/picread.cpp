/*
 * Reads a JPEG file into memory and either reports its size or draws it, scaled, into a rectangle
 * of the caller's frame. Both entry points go through ReadFile and ReadHeader, which turn bad
 * files and oversized pictures into error codes. Drawing then scales in two steps: the decoder
 * shrinks coarsely while it decodes, and ScaleInto averages the result down to the exact size. The
 * frame is written after decoding has succeeded, so a damaged file leaves it as it was.
 */
#include "platform/picread/picread.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Larger files are refused rather than read into memory.
constexpr long kMaxFileBytes = 256L * 1024 * 1024;
// Larger pictures are refused: the decoded picture must fit in memory.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct TurboCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboHandle = std::unique_ptr<void, TurboCloser>;

int ReadFile(const char* path, std::vector<unsigned char>& bytes) {
  if (path == nullptr)
    return PICREAD_E_FILE;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file)
    return PICREAD_E_FILE;
  if (std::fseek(file.get(), 0, SEEK_END) != 0)
    return PICREAD_E_FILE;
  const long size = std::ftell(file.get());
  // An empty file counts as corrupt, while a failed ftell (-1) and a file over the limit count as
  // file errors.
  if (size <= 0 || size > kMaxFileBytes)
    return size == 0 ? PICREAD_E_CORRUPT : PICREAD_E_FILE;
  std::rewind(file.get());
  try {
    bytes.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return PICREAD_E_MEMORY;
  }
  return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() ? 0 : PICREAD_E_FILE;
}

int ReadHeader(tjhandle handle, std::vector<unsigned char>& bytes, int& width, int& height) {
  int subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, bytes.data(), (unsigned long)bytes.size(), &width, &height,
                          &subsampling, &colorspace) != 0)
    return PICREAD_E_CORRUPT;
  // The product is taken in 64 bits, since two valid int sides can overflow an int. 16384 x 16384
  // is exactly 2^28 and still passes.
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels)
    return PICREAD_E_CORRUPT;
  return 0;
}

// The smallest decoder scale that still yields at least the wanted size (decoding less is
// cheaper than decoding all and throwing most away).
void ChooseDecodeSize(int width, int height, int wanted_w, int wanted_h, int& out_w, int& out_h) {
  // Full size is the start and the fallback. The area test keeps the smallest fit and also rules
  // out enlarging factors, even for a picture smaller than the wanted size. For 4000 x 3000 drawn
  // at 900 x 600, a factor of 1/4 gives 1000 x 750 and fits, while 1/8 gives 500 x 375 and does
  // not.
  out_w = width;
  out_h = height;
  int count = 0;
  tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; factors && i < count; ++i) {
    const int w = TJSCALED(width, factors[i]);
    const int h = TJSCALED(height, factors[i]);
    if (w >= wanted_w && h >= wanted_h && int64_t{w} * h < int64_t{out_w} * out_h) {
      out_w = w;
      out_h = h;
    }
  }
}

void StorePixel(uint8_t* at, uint32_t r, uint32_t g, uint32_t b, int bit_count, bool rgb565) {
  if (bit_count == 32) {
    at[0] = uint8_t(b);
    at[1] = uint8_t(g);
    at[2] = uint8_t(r);
    at[3] = 0xFF;
    return;
  }
  // 565 keeps six bits of green, the other layout five with the top bit clear: (255, 128, 0) packs
  // to 0xFC00 or 0x7E00.
  const uint16_t p = rgb565 ? uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                            : uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  std::memcpy(at, &p, 2);
}

// Area-average scaling of an RGB picture (never enlarging) into the frame.
void ScaleInto(const std::vector<unsigned char>& rgb, int src_w, int src_h, uint8_t* frame,
               int stride, int x0, int y0, int dw, int dh, int bit_count, bool rgb565) {
  const int bytes_per_pixel = bit_count / 8;
  for (int oy = 0; oy < dh; ++oy) {
    // Source rows are shared out by integer division: 10 rows onto 4 give 0-1, 2-4, 5-6 and 7-9,
    // without gap or overlap. The max keeps at least one row, so a smaller source repeats its rows
    // and, with the same rule for columns, n is never 0.
    const int sy1 = int(int64_t{oy} * src_h / dh);
    const int sy2 = std::max(sy1 + 1, int(int64_t{oy + 1} * src_h / dh));
    uint8_t* row = frame + size_t(y0 + oy) * stride + size_t(x0) * bytes_per_pixel;
    for (int ox = 0; ox < dw; ++ox) {
      const int sx1 = int(int64_t{ox} * src_w / dw);
      const int sx2 = std::max(sx1 + 1, int(int64_t{ox + 1} * src_w / dw));
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int sy = sy1; sy < sy2; ++sy) {
        const unsigned char* p = &rgb[(size_t(sy) * src_w + sx1) * 3];
        for (int sx = sx1; sx < sx2; ++sx, p += 3) {
          r += p[0];
          g += p[1];
          b += p[2];
          ++n;
        }
      }
      StorePixel(row + size_t(ox) * bytes_per_pixel, r / n, g / n, b / n, bit_count, rgb565);
    }
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int GetJpegHeader(int* width, int* height,
                                                         const char* path) {
  if (width == nullptr || height == nullptr)
    return PICREAD_E_ARGUMENT;
  std::vector<unsigned char> bytes;
  if (int result = ReadFile(path, bytes); result != 0)
    return result;
  TurboHandle handle(tjInitDecompress());
  if (!handle)
    return PICREAD_E_MEMORY;
  // Locals hold the size until it is accepted, so on failure the caller's width and height are
  // untouched.
  int w = 0, h = 0;
  if (int result = ReadHeader(handle.get(), bytes, w, h); result != 0)
    return result;
  *width = w;
  *height = h;
  return 0;
}

__attribute__((visibility("default"))) int LoadJpegFileZ(uint8_t* frame, const char* path,
                                                         int drawn_width, int drawn_height, int x,
                                                         int y, int frame_width, int frame_height,
                                                         int bit_count, int rgb565) {
  // The sums are 64-bit, so a huge x or y cannot wrap and slip past the frame check. ScaleInto has
  // no bounds checks and relies on this one.
  if (frame == nullptr || (bit_count != 32 && bit_count != 16) || drawn_width <= 0 ||
      drawn_height <= 0 || x < 0 || y < 0 || int64_t{x} + drawn_width > frame_width ||
      int64_t{y} + drawn_height > frame_height)
    return PICREAD_E_ARGUMENT;
  std::vector<unsigned char> bytes;
  if (int result = ReadFile(path, bytes); result != 0)
    return result;
  TurboHandle handle(tjInitDecompress());
  if (!handle)
    return PICREAD_E_MEMORY;
  int width = 0, height = 0;
  if (int result = ReadHeader(handle.get(), bytes, width, height); result != 0)
    return result;

  int decode_w = 0, decode_h = 0;
  ChooseDecodeSize(width, height, drawn_width, drawn_height, decode_w, decode_h);
  std::vector<unsigned char> rgb;
  try {
    rgb.resize(size_t(decode_w) * decode_h * 3);
  } catch (const std::bad_alloc&) {
    return PICREAD_E_MEMORY;
  }
  // Warnings (such as data that end early) count as damage too: half a picture is not shown.
  if (tjDecompress2(handle.get(), bytes.data(), (unsigned long)bytes.size(), rgb.data(), decode_w,
                    0, decode_h, TJPF_RGB, 0) != 0)
    return PICREAD_E_CORRUPT;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 16 bits take 10 bytes, so the stride is
  // 12. The caller's frame must be laid out that way.
  const int stride = (frame_width * (bit_count / 8) + 3) / 4 * 4;
  ScaleInto(rgb, decode_w, decode_h, frame, stride, x, y, drawn_width, drawn_height, bit_count,
            rgb565 != 0);
  return 0;
}
}
