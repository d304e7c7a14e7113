// Entry points of the JPEG encoder plug-in (libPicPack.so), looked up by name at run time.
#pragma once

#if defined(VELMORA_PLUGIN_EXPORTS)
#define PICPACK_API extern "C" __attribute__((visibility("default")))
#else
#define PICPACK_API extern "C"
#endif

// Results of PicPack_Encode besides 0 (success).
enum PicPackResult {
  PICPACK_E_ARGUMENT = -1,      // null pointer, empty image, unsupported bits or sampling
  PICPACK_E_OUTPUT_SPACE = -2,  // the JPEG stream does not fit the caller's output buffer
  PICPACK_E_ENCODER = -3,       // the JPEG library failed
};

// A new encoder, or null when none could be made. An encoder serves one caller at a time; from
// its first large image on it keeps three threads of its own, stopped by PicPack_Close.
PICPACK_API void* PicPack_Init(void);

// Encodes `width` x `height` pixels laid out as B, G, R, unused (4 bytes a pixel, rows top-down,
// no padding) into a baseline JPEG stream. An image of at least 256 rows and 256 K pixels is coded
// as four strips side by side and comes as one stream with a restart marker between the strips.
// `output_length`: on entry the capacity of `output` in bytes, on return the stream's length.
// `bits`: 24 (colour). `subsampling`: 420, 422 or 444 (chroma sampling). `quality`: 1 to 100.
// Returns 0 or a PicPackResult.
PICPACK_API int PicPack_Encode(void* handle, unsigned char* output, int* output_length,
                               const unsigned char* pixels, int width, int height, int bits,
                               int quality, int subsampling);

// Frees an encoder from PicPack_Init; null is ignored.
PICPACK_API void PicPack_Close(void* handle);

using PicPackInitFunction = void*();
using PicPackEncodeFunction = int(void*, unsigned char*, int*, const unsigned char*, int, int, int,
                                  int, int);
using PicPackCloseFunction = void(void*);
