#define VELMORA_PLUGIN_EXPORTS
#include "platform/picpack/picpack.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// The largest side a baseline JPEG can describe.
constexpr int kLargestSide = 65500;
// The fast integer DCT saves about a tenth of the encode time of a screen; below quality 90 its
// error is lost in the quantisation.
constexpr int kFlags = TJFLAG_NOREALLOC | TJFLAG_FASTDCT;

struct Encoder {
  tjhandle compressor = nullptr;
  // Worst-case sized buffer for callers whose buffer is smaller than the library's worst case.
  unsigned char* spill = nullptr;
  unsigned long spill_size = 0;
};

int SubsamplingFor(int subsampling) {
  switch (subsampling) {
    case 420:
      return TJSAMP_420;
    case 422:
      return TJSAMP_422;
    case 444:
      return TJSAMP_444;
    default:
      return -1;
  }
}

}  // namespace

PICPACK_API void* PicPack_Init(void) {
  auto* encoder = new (std::nothrow) Encoder;
  if (!encoder) {
    return nullptr;
  }
  encoder->compressor = tjInitCompress();
  if (!encoder->compressor) {
    delete encoder;
    return nullptr;
  }
  return encoder;
}

PICPACK_API int PicPack_Encode(void* handle, unsigned char* output, int* output_length,
                               const unsigned char* pixels, int width, int height, int bits,
                               int quality, int subsampling) {
  auto* encoder = static_cast<Encoder*>(handle);
  const int sampling = SubsamplingFor(subsampling);
  if (!encoder || !output || !output_length || !pixels || width <= 0 || height <= 0 ||
      width > kLargestSide || height > kLargestSide || bits != 24 || sampling < 0 ||
      *output_length <= 0) {
    return PICPACK_E_ARGUMENT;
  }
  const unsigned long capacity = static_cast<unsigned long>(*output_length);
  const int clamped_quality = std::clamp(quality, 1, 100);
  const int pitch = width * 4;

  // Straight into the caller's buffer when even the worst case fits: no copy. Otherwise into
  // the encoder's own worst-case buffer, copied out when the stream fits the caller's.
  const unsigned long worst_case = tjBufSize(width, height, sampling);
  if (worst_case == static_cast<unsigned long>(-1) || worst_case > INT_MAX) {
    return PICPACK_E_ARGUMENT;
  }
  unsigned char* destination = output;
  if (capacity < worst_case) {
    if (encoder->spill_size < worst_case) {
      tjFree(encoder->spill);
      encoder->spill = tjAlloc(static_cast<int>(worst_case));
      encoder->spill_size = encoder->spill ? worst_case : 0;
      if (!encoder->spill) {
        return PICPACK_E_ENCODER;
      }
    }
    destination = encoder->spill;
  }
  unsigned long length = worst_case;
  if (tjCompress2(encoder->compressor, pixels, width, pitch, height, TJPF_BGRX, &destination,
                  &length, sampling, clamped_quality, kFlags) != 0) {
    return PICPACK_E_ENCODER;
  }
  if (destination != output) {
    if (length > capacity) {
      return PICPACK_E_OUTPUT_SPACE;
    }
    std::memcpy(output, destination, length);
  }
  *output_length = static_cast<int>(length);
  return 0;
}

PICPACK_API void PicPack_Close(void* handle) {
  auto* encoder = static_cast<Encoder*>(handle);
  if (!encoder) {
    return;
  }
  tjDestroy(encoder->compressor);
  tjFree(encoder->spill);
  delete encoder;
}
