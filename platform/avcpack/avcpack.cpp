/*
 * Wraps one x264 encoder and its reusable input picture behind a C handle. Opening sets up the
 * parameters, the picture and the encoder in that order and undoes the earlier steps when a later
 * one fails; each encode call converts the pixels into the picture, encodes it and copies the
 * coded bytes out. The calls share the picture and the timestamp counter without a lock, so calls
 * on one handle must not overlap. The macro has to be defined before the header, which then
 * exports the entry points.
 */
#define VELMORA_PLUGIN_EXPORTS
#include "platform/avcpack/avcpack.h"

#include <x264.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/avcpack/bgrx_to_i420.h"

namespace {

struct Encoder {
  x264_t* x264 = nullptr;
  x264_picture_t picture{};
  int width = 0;
  int height = 0;
  std::int64_t next_pts = 0;
};

// Picture quality 1..100 as x264's constant rate factor: 100 is near-lossless to the eye, 85
// gives sharp text at a moderate rate.
float RateFactorFor(int quality) {
  // Each quality step below 100 adds 0.4 to the factor: 100 gives 18, 85 gives 18 + 15 * 0.4 = 24,
  // and 0 is treated as 1.
  const int clamped = std::clamp(quality, 1, 100);
  return 18.0f + static_cast<float>(100 - clamped) * 0.4f;
}

bool Configure(x264_param_t& param, int width, int height, int quality) {
  if (x264_param_default_preset(&param, "superfast", "zerolatency") != 0) {
    return false;
  }
  param.i_log_level = X264_LOG_ERROR;
  // Four slice threads: more cost more in hand-offs than they save on a 1080p screen.
  param.i_threads = 4;
  param.i_width = width;
  param.i_height = height;
  param.i_csp = X264_CSP_I420;
  param.i_fps_num = 30;
  param.i_fps_den = 1;
  // Rate control goes by the fixed 30 frames a second, not by the timestamps, which merely count
  // images.
  param.b_vfr_input = 0;
  param.i_bframe = 0;
  param.b_annexb = 1;
  param.b_repeat_headers = 1;
  param.rc.i_rc_method = X264_RC_CRF;
  param.rc.f_rf_constant = RateFactorFor(quality);
  // Matches the studio-range BT.601 conversion of the input.
  param.vui.b_fullrange = 0;
  param.vui.i_colorprim = 6;
  param.vui.i_transfer = 6;
  param.vui.i_colmatrix = 6;
  // Applied last, since it restricts the values set above to what the profile allows.
  return x264_param_apply_profile(&param, "high") == 0;
}

}  // namespace

AVCPACK_API int H264_Encode_Init(void** handle, std::uint16_t width, std::uint16_t height,
                                 int quality) {
  if (!handle) {
    return AVCPACK_E_ARGUMENT;
  }
  *handle = nullptr;
  if (width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0) {
    return AVCPACK_E_ARGUMENT;
  }
  x264_param_t param;
  if (!Configure(param, width, height, quality)) {
    return AVCPACK_E_ENCODER;
  }
  auto* encoder = new (std::nothrow) Encoder;
  if (!encoder) {
    return AVCPACK_E_ENCODER;
  }
  encoder->width = width;
  encoder->height = height;
  if (x264_picture_alloc(&encoder->picture, X264_CSP_I420, width, height) != 0) {
    delete encoder;
    return AVCPACK_E_ENCODER;
  }
  encoder->x264 = x264_encoder_open(&param);
  if (!encoder->x264) {
    x264_picture_clean(&encoder->picture);
    delete encoder;
    return AVCPACK_E_ENCODER;
  }
  *handle = encoder;
  return 0;
}

AVCPACK_API int H264_Encode(void* handle, const unsigned char* pixels, unsigned char* output,
                            int* output_length) {
  auto* encoder = static_cast<Encoder*>(handle);
  if (!encoder || !pixels || !output || !output_length || *output_length <= 0) {
    return AVCPACK_E_ARGUMENT;
  }
  // The capacity is read before the length is zeroed; every later failure thus reports a length of
  // 0.
  const int capacity = *output_length;
  *output_length = 0;

  auto& image = encoder->picture.img;
  velmora::platform::BgrxToI420(pixels, encoder->width, encoder->height, image.plane[0],
                                image.i_stride[0], image.plane[1], image.i_stride[1],
                                image.plane[2], image.i_stride[2]);
  encoder->picture.i_pts = encoder->next_pts++;
  encoder->picture.i_type = X264_TYPE_AUTO;

  x264_nal_t* nals = nullptr;
  int nal_count = 0;
  x264_picture_t coded;
  const int size = x264_encoder_encode(encoder->x264, &nals, &nal_count, &encoder->picture, &coded);
  if (size < 0) {
    return AVCPACK_E_ENCODER;
  }
  // No coded frame is a success with length 0, and there is no payload to copy.
  if (size == 0) {
    return 0;
  }
  if (size > capacity) {
    return AVCPACK_E_OUTPUT_SPACE;
  }
  // x264 keeps the payloads of one call back to back in memory.
  std::memcpy(output, nals[0].p_payload, static_cast<std::size_t>(size));
  *output_length = size;
  return 0;
}

AVCPACK_API void H264_Encode_Close(void* handle) {
  auto* encoder = static_cast<Encoder*>(handle);
  if (!encoder) {
    return;
  }
  x264_encoder_close(encoder->x264);
  x264_picture_clean(&encoder->picture);
  delete encoder;
}
