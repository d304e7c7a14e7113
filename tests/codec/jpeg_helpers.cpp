/*
 * Compresses and decompresses four-byte pixels with TurboJPEG, using a new handle for each call,
 * and sets environment variables for the length of a scope. A failed compression throws, while a
 * failed decompression gives an empty optional.
 */
#include "tests/codec/jpeg_helpers.h"

#include <turbojpeg.h>

#include <cstdlib>
#include <stdexcept>

namespace velmora::testing {

std::vector<std::uint8_t> CompressBgrx(const std::uint8_t* pixels, int width, int height,
                                       int sampling, int quality) {
  tjhandle compressor = tjInitCompress();
  // TJFLAG_NOREALLOC forbids the library to replace the buffer, so it must have the worst-case
  // size from the start.
  std::vector<std::uint8_t> jpeg(tjBufSize(width, height, sampling));
  unsigned char* destination = jpeg.data();
  unsigned long length = jpeg.size();
  const int result =
      tjCompress2(compressor, pixels, width, width * 4, height, TJPF_BGRX, &destination, &length,
                  sampling, quality, TJFLAG_NOREALLOC | TJFLAG_FASTDCT);
  // The handle is released before the result is checked, so the throw does not leak it.
  tjDestroy(compressor);
  if (result != 0) {
    throw std::runtime_error("tjCompress2 failed");
  }
  // The library has set length to the real stream size; the unused tail is cut off.
  jpeg.resize(length);
  return jpeg;
}

std::optional<std::vector<std::uint8_t>> DecompressBgrx(std::span<const std::uint8_t> jpeg,
                                                        int width, int height, int flags) {
  tjhandle decompressor = tjInitDecompress();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  const int result = tjDecompress2(decompressor, jpeg.data(), jpeg.size(), pixels.data(), width,
                                   width * 4, height, TJPF_BGRX, flags);
  tjDestroy(decompressor);
  if (result != 0) {
    return std::nullopt;
  }
  return pixels;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : name_(std::move(name)) {
  // The last argument makes setenv replace a value that is already set.
  setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  unsetenv(name_.c_str());
}

}  // namespace velmora::testing
