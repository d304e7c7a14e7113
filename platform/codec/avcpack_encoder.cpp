/*
 * Drives an H.264 encoder through three function pointers looked up in a shared library. Open
 * binds them, closes the old handle, checks the size and stores the settings from which OpenHandle
 * can make a handle again. Encode works on that handle and replaces it first when a key frame is
 * pending. A failed encode leaves such a request behind, so the next call starts afresh.
 */
#include "platform/codec/avcpack_encoder.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <utility>

namespace velmora::platform {

AvcPackEncoder::AvcPackEncoder(std::filesystem::path plugin_path)
    : plugin_path_(std::move(plugin_path)) {}

AvcPackEncoder::~AvcPackEncoder() {
  Close();
}

PluginStatus AvcPackEncoder::Bind() {
  if (init_ && encode_ && close_) {
    return Succeed();
  }
  if (!library_.IsLoaded()) {
    library_ = SharedLibrary(plugin_path_);
    if (!library_.IsLoaded()) {
      return Fail(PluginStatus::kNotLoaded, library_.error());
    }
  }
  init_ = library_.Symbol<H264EncodeInitFunction>("H264_Encode_Init");
  encode_ = library_.Symbol<H264EncodeFunction>("H264_Encode");
  close_ = library_.Symbol<H264EncodeCloseFunction>("H264_Encode_Close");
  const char* missing = !init_     ? "H264_Encode_Init"
                        : !encode_ ? "H264_Encode"
                        : !close_  ? "H264_Encode_Close"
                                   : nullptr;
  if (missing) {
    // Clearing all three keeps the binding all or nothing, which the early return above relies on.
    // The library stays loaded, so a later Bind repeats only the lookups.
    init_ = nullptr;
    encode_ = nullptr;
    close_ = nullptr;
    return Fail(PluginStatus::kMissingEntry, missing);
  }
  return Succeed();
}

PluginStatus AvcPackEncoder::Open(int width, int height, int quality) {
  if (const PluginStatus status = Bind(); status != PluginStatus::kOk) {
    return status;
  }
  // This also zeroes the stored size, so a rejected size below leaves the encoder closed rather
  // than on its old settings.
  Close();
  constexpr int kLargest = std::numeric_limits<std::uint16_t>::max();
  // OpenHandle narrows both sides to 16 bits: 65535 still fits, while 65536 would turn into 0.
  if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) {
    return Fail(PluginStatus::kUnusableSize,
                "image size " + std::to_string(width) + "x" + std::to_string(height));
  }
  width_ = width;
  height_ = height;
  quality_ = quality;
  key_frame_requested_ = false;
  if (const int result = OpenHandle(); result != 0) {
    return Fail(PluginStatus::kOpenFailed, "H264_Encode_Init " + std::to_string(result));
  }
  return Succeed();
}

int AvcPackEncoder::OpenHandle() {
  void* handle = nullptr;
  const int result = init_(&handle, static_cast<std::uint16_t>(width_),
                           static_cast<std::uint16_t>(height_), quality_);
  // A handle delivered along with a failure code is closed here, since nobody else would hold it.
  // Success without a handle is turned into an error code.
  if (result != 0 || !handle) {
    if (handle) {
      close_(handle);
    }
    return result != 0 ? result : AVCPACK_E_ENCODER;
  }
  handle_ = handle;
  return 0;
}

int AvcPackEncoder::Encode(std::span<const std::uint8_t> bgrx, std::span<std::uint8_t> output,
                           int& length) {
  length = 0;
  if (bgrx.size() != static_cast<std::size_t>(width_) * height_ * 4) {
    return AVCPACK_E_ARGUMENT;
  }
  // The width test keeps a closed encoder, whose size is 0x0, from being reopened by a pending
  // request. If reopening fails, the request stays set and the next Encode tries again.
  if (key_frame_requested_ && width_ > 0) {
    // The plug-in's first image after opening is an IDR; reopening is the only request its
    // three entry points allow, and drops are rare.
    if (handle_) {
      close_(std::exchange(handle_, nullptr));
    }
    if (const int result = OpenHandle(); result != 0) {
      return result;
    }
    key_frame_requested_ = false;
  }
  if (!handle_) {
    return AVCPACK_E_ARGUMENT;
  }
  // Passed in as the room in `output` and overwritten with the coded length; the cap keeps a huge
  // buffer's size within int.
  length = static_cast<int>(std::min<std::size_t>(output.size(), INT_MAX));
  const int result = encode_(handle_, bgrx.data(), output.data(), &length);
  if (result != 0) {
    // Whatever the encoder had referenced may be lost with this image.
    key_frame_requested_ = true;
    length = 0;
  }
  return result;
}

void AvcPackEncoder::Close() {
  if (handle_ && close_) {
    close_(std::exchange(handle_, nullptr));
  }
  width_ = 0;
  height_ = 0;
}

}  // namespace velmora::platform
