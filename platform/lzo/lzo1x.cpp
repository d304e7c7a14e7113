/*
 * Compresses and decompresses blocks with liblzo2's LZO1X routines. Both directions first make
 * sure the library is initialised, and return the length it wrote, or nothing on failure.
 */
#include "platform/lzo/lzo1x.h"

#include <lzo/lzo1x.h>

#include <mutex>

namespace velmora::platform {
namespace {

bool InitialiseLibrary() {
  static std::once_flag once;
  static bool ok = false;
  // One thread runs lzo_init while others wait; later calls reuse the stored result.
  std::call_once(once, [] { ok = lzo_init() == LZO_E_OK; });
  return ok;
}

}  // namespace

Lzo1xCompressor::Lzo1xCompressor() : work_memory_(LZO1X_1_MEM_COMPRESS) {
  InitialiseLibrary();
}

std::optional<std::size_t> Lzo1xCompressor::Compress(std::span<const std::uint8_t> input,
                                                     std::span<std::uint8_t> output) {
  // lzo1x_1_compress does not check the output's capacity, so the bound must hold beforehand: 4096
  // input bytes need room for 4419.
  if (!InitialiseLibrary() || output.size() < Lzo1xBound(input.size())) {
    return std::nullopt;
  }
  lzo_uint written = output.size();
  const int status =
      lzo1x_1_compress(input.data(), input.size(), output.data(), &written, work_memory_.data());
  if (status != LZO_E_OK) {
    return std::nullopt;
  }
  return written;
}

std::optional<std::size_t> Lzo1xDecompress(std::span<const std::uint8_t> input,
                                           std::span<std::uint8_t> output) {
  if (!InitialiseLibrary()) {
    return std::nullopt;
  }
  // Holds the output's capacity on entry and the length produced on return.
  lzo_uint written = output.size();
  const int status =
      lzo1x_decompress_safe(input.data(), input.size(), output.data(), &written, nullptr);
  if (status != LZO_E_OK) {
    return std::nullopt;
  }
  return written;
}

}  // namespace velmora::platform
