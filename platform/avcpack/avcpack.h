// Entry points of the H.264 encoder plug-in (libAvcPack.so), looked up by name at run time.
#pragma once

#include <cstdint>

#if defined(VELMORA_PLUGIN_EXPORTS)
#define AVCPACK_API extern "C" __attribute__((visibility("default")))
#else
#define AVCPACK_API extern "C"
#endif

// Results besides 0 (success).
enum AvcPackResult {
  AVCPACK_E_ARGUMENT = -1,      // null pointer, zero or odd image side
  AVCPACK_E_OUTPUT_SPACE = -2,  // the coded frame does not fit the caller's output buffer
  AVCPACK_E_ENCODER = -3,       // the H.264 library failed
};

// Opens an encoder for `width` x `height` images (both even and non-zero) at a picture quality
// of 1 to 100; the handle is stored in *handle. Low latency: every frame comes out at once,
// no B-frames, Annex-B byte stream with the parameter sets before each IDR. The first frame
// is an IDR.
AVCPACK_API int H264_Encode_Init(void** handle, std::uint16_t width, std::uint16_t height,
                                 int quality);

// Encodes one image of exactly the size given to H264_Encode_Init, laid out as B, G, R, unused
// (4 bytes a pixel, rows top-down, no padding). `output_length`: on entry the capacity of
// `output`, on return the length of the coded frame (0: nothing came out for this image).
AVCPACK_API int H264_Encode(void* handle, const unsigned char* pixels, unsigned char* output,
                            int* output_length);

// Closes an encoder from H264_Encode_Init; null is ignored.
AVCPACK_API void H264_Encode_Close(void* handle);

using H264EncodeInitFunction = int(void**, std::uint16_t, std::uint16_t, int);
using H264EncodeFunction = int(void*, const unsigned char*, unsigned char*, int*);
using H264EncodeCloseFunction = void(void*);
