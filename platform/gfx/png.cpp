/*
 * Converts between PNG data and surfaces with libpng's simplified API, in memory. The file
 * functions only move bytes: reading loads the whole file and passes it to DecodePng, and writing
 * encodes first and opens the file afterwards. Failures are reported through an empty optional, an
 * empty vector or false.
 */
#include "platform/gfx/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velmora::platform {

std::optional<Surface> DecodePng(std::span<const uint8_t> data, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    if (error)
      *error = image.message;
    return std::nullopt;
  }
  // Bounded so that a forged header cannot ask for an unreasonable allocation.
  constexpr png_uint_32 kMaxSide = 16384;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    // The successful header read left libpng holding state that a completed read would release, so
    // leaving early has to free it.
    png_image_free(&image);
    if (error)
      *error = "image size out of range";
    return std::nullopt;
  }
  image.format = PNG_FORMAT_BGRA;  // little-endian BGRA bytes are ARGB32 words
  Surface surface(static_cast<int>(image.width), static_cast<int>(image.height));
  // A row stride of 0 tells libpng that rows are tightly packed, so the surface's rows must follow
  // one another without padding.
  if (!png_image_finish_read(&image, nullptr, surface.Row(0), 0, nullptr)) {
    if (error)
      *error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return surface;
}

std::optional<Surface> ReadPngFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error)
      *error = "cannot open " + path;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return DecodePng(bytes, error);
}

std::vector<uint8_t> EncodePng(const Surface& surface) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.width());
  image.height = static_cast<png_uint_32>(surface.height());
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  const void* pixels = surface.pixels().data();
  // With no buffer this call only works out the encoded size; the second call writes the data.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr))
    return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr))
    return {};
  out.resize(size);
  return out;
}

bool WritePngFile(const Surface& surface, const std::string& path) {
  const std::vector<uint8_t> bytes = EncodePng(surface);
  // Returning before the file is opened keeps an existing file from being truncated when encoding
  // fails.
  if (bytes.empty())
    return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace velmora::platform
