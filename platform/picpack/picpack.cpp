/*
 * Wraps FrameEncoder in three C functions: one makes an encoder and hands it out as an untyped
 * pointer, one checks its arguments and encodes, one deletes it. The caller owns the pointer in
 * between and must pass it to PicPack_Close once. Allocation failures become a null pointer or an
 * error code.
 */
#define VELMORA_PLUGIN_EXPORTS
#include "platform/picpack/picpack.h"

#include <turbojpeg.h>

#include <algorithm>
#include <exception>
#include <new>

#include "platform/picpack/frame_encoder.h"

namespace {

using velmora::platform::FrameEncoder;
using velmora::platform::FrameImage;

// The largest side a baseline JPEG can describe.
constexpr int kLargestSide = 65500;

int SubsamplingFor(int subsampling) {
  switch (subsampling) {
    case 420:
      return TJSAMP_420;
    case 422:
      return TJSAMP_422;
    case 444:
      return TJSAMP_444;
    default:
      // PicPack_Encode refuses a negative value as a bad argument.
      return -1;
  }
}

}  // namespace

PICPACK_API void* PicPack_Init(void) {
  try {
    return FrameEncoder::Create().release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

PICPACK_API int PicPack_Encode(void* handle, unsigned char* output, int* output_length,
                               const unsigned char* pixels, int width, int height, int bits,
                               int quality, int subsampling) {
  auto* encoder = static_cast<FrameEncoder*>(handle);
  const int sampling = SubsamplingFor(subsampling);
  if (!encoder || !output || !output_length || !pixels || width <= 0 || height <= 0 ||
      width > kLargestSide || height > kLargestSide || bits != 24 || sampling < 0 ||
      *output_length <= 0) {
    return PICPACK_E_ARGUMENT;
  }
  // Quality is clamped, not refused: 0 codes as 1 and 150 as 100.
  const FrameImage image{pixels, width, height, sampling, std::clamp(quality, 1, 100)};
  int length = 0;
  // Stands when Encode throws before the assignment, so a caught exception returns an encoder
  // failure.
  int result = PICPACK_E_ENCODER;
  try {
    result = encoder->Encode(image, {output, static_cast<std::size_t>(*output_length)}, length);
  } catch (const std::exception&) {
    // Out of memory for the encoder's own buffers; nothing crosses the C boundary.
  }
  // On failure the caller's capacity value stays as it was.
  if (result == 0) {
    *output_length = length;
  }
  return result;
}

PICPACK_API void PicPack_Close(void* handle) {
  delete static_cast<FrameEncoder*>(handle);
}
