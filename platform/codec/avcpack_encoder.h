// The H.264 encoder plug-in (libAvcPack.so) as the image stream uses it: the library loaded by
// absolute path, its three entry points bound, and one encoder handle for one output size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/avcpack/avcpack.h"
#include "platform/codec/plugin_status.h"
#include "platform/core/shared_library.h"

namespace velmora::platform {

class AvcPackEncoder : public PluginLoaderStatus {
 public:
  // The plug-in installed next to the program, or another file (tests load fakes).
  explicit AvcPackEncoder(std::filesystem::path plugin_path = PluginPath("AvcPack"));
  ~AvcPackEncoder();
  AvcPackEncoder(const AvcPackEncoder&) = delete;
  AvcPackEncoder& operator=(const AvcPackEncoder&) = delete;

  // Loads the library when it is not loaded yet and looks up H264_Encode_Init, H264_Encode and
  // H264_Encode_Close (detail of a failure: what is missing).
  PluginStatus Bind();
  // Binds, closes any handle held and opens one for `width` x `height` images (the output size,
  // exactly): a failed Bind's status, kUnusableSize, or kOpenFailed when H264_Encode_Init fails.
  PluginStatus Open(int width, int height, int quality);
  bool IsOpen() const { return handle_ != nullptr; }

  // Encodes one output-size image of B, G, R, unused pixels into `output`; `length` receives
  // the coded length (0: no output for this image). Returns H264_Encode's result (0 = success),
  // or AVCPACK_E_ARGUMENT when not open or when `bgrx` is not exactly the opened size (an image
  // with wider rows would be read askew).
  int Encode(std::span<const std::uint8_t> bgrx, std::span<std::uint8_t> output, int& length);

  // The next encoded image is an IDR (with its parameter sets), so the receiver's decoder
  // recovers after a coded frame that never reached it.
  void RequestKeyFrame() { key_frame_requested_ = true; }

  // Closes the encoder handle once and forgets it; later calls do nothing.
  void Close();

 private:
  // H264_Encode_Init for the stored size and quality; 0 or its failure code.
  int OpenHandle();

  std::filesystem::path plugin_path_;
  SharedLibrary library_;
  H264EncodeInitFunction* init_ = nullptr;
  H264EncodeFunction* encode_ = nullptr;
  H264EncodeCloseFunction* close_ = nullptr;
  void* handle_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int quality_ = 0;
  bool key_frame_requested_ = false;
};

}  // namespace velmora::platform
