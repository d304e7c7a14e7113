/*
 * Turns 32-bit images into JPEG through a plug-in's three functions. Bind looks them up, Open
 * makes the one handle, and Encode passes each image to it with its own size and quality. Close
 * gives the handle back but keeps the binding, so a later Open only has to make a new handle.
 */
#include "platform/codec/picpack_encoder.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace velmora::platform {
namespace {

// The encoder always produces 24-bit colour in 4:2:0 sampling: the receivers' JPEG format.
constexpr int kColourBits = 24;
constexpr int kSampling420 = 420;

}  // namespace

PicPackEncoder::PicPackEncoder(std::filesystem::path plugin_path)
    : plugin_path_(std::move(plugin_path)) {}

PicPackEncoder::~PicPackEncoder() {
  Close();
}

PluginStatus PicPackEncoder::Bind() {
  if (init_ && encode_ && close_) {
    return Succeed();
  }
  if (!library_.IsLoaded()) {
    library_ = SharedLibrary(plugin_path_);
    if (!library_.IsLoaded()) {
      return Fail(PluginStatus::kNotLoaded, library_.error());
    }
  }
  init_ = library_.Symbol<PicPackInitFunction>("PicPack_Init");
  encode_ = library_.Symbol<PicPackEncodeFunction>("PicPack_Encode");
  close_ = library_.Symbol<PicPackCloseFunction>("PicPack_Close");
  const char* missing = !init_     ? "PicPack_Init"
                        : !encode_ ? "PicPack_Encode"
                        : !close_  ? "PicPack_Close"
                                   : nullptr;
  // A partial binding is dropped whole, so the early return above and Close never see only some of
  // the pointers set.
  if (missing) {
    init_ = nullptr;
    encode_ = nullptr;
    close_ = nullptr;
    return Fail(PluginStatus::kMissingEntry, missing);
  }
  return Succeed();
}

PluginStatus PicPackEncoder::Open() {
  if (const PluginStatus status = Bind(); status != PluginStatus::kOk) {
    return status;
  }
  // The handle is tied to no image size, so a repeated Open keeps the existing one.
  if (!handle_) {
    handle_ = init_();
    if (!handle_) {
      return Fail(PluginStatus::kOpenFailed, "PicPack_Init");
    }
  }
  return Succeed();
}

int PicPackEncoder::Encode(std::span<const std::uint8_t> bgrx, int width, int height, int quality,
                           std::span<std::uint8_t> output, int& length) {
  length = 0;
  // Dividing avoids the overflow that width * height * 4 could cause, and the width test before it
  // rules out division by zero. For 640x480, 1,228,800 bytes give 480 rows and pass; one byte less
  // gives 479 and is refused.
  if (!handle_ || width <= 0 || height <= 0 ||
      bgrx.size() / 4 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
    return PICPACK_E_ARGUMENT;
  }
  length = static_cast<int>(std::min<std::size_t>(output.size(), INT_MAX));
  return encode_(handle_, output.data(), &length, bgrx.data(), width, height, kColourBits, quality,
                 kSampling420);
}

void PicPackEncoder::Close() {
  if (handle_ && close_) {
    close_(std::exchange(handle_, nullptr));
  }
}

}  // namespace velmora::platform
