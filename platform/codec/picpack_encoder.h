// The JPEG encoder plug-in (libPicPack.so) as the image stream uses it: the library loaded by
// absolute path, its three entry points bound, and one encoder handle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/codec/plugin_status.h"
#include "platform/core/shared_library.h"
#include "platform/picpack/picpack.h"

namespace velmora::platform {

class PicPackEncoder : public PluginLoaderStatus {
 public:
  // The plug-in installed next to the program, or another file (tests load fakes).
  explicit PicPackEncoder(std::filesystem::path plugin_path = PluginPath("PicPack"));
  ~PicPackEncoder();
  PicPackEncoder(const PicPackEncoder&) = delete;
  PicPackEncoder& operator=(const PicPackEncoder&) = delete;

  // Loads the library when it is not loaded yet and looks up PicPack_Init, PicPack_Encode and
  // PicPack_Close (detail of a failure: what is missing).
  PluginStatus Bind();
  // Binds, then makes the encoder handle unless one exists: a failed Bind's status, or
  // kOpenFailed when PicPack_Init makes none.
  PluginStatus Open();
  bool IsOpen() const { return handle_ != nullptr; }

  // Encodes a width x height image of B, G, R, unused pixels into `output`; `length` receives
  // the stream's length. Returns PicPack_Encode's result (0 = success), or PICPACK_E_ARGUMENT
  // when not open or when `bgrx` holds fewer pixels than the size says.
  int Encode(std::span<const std::uint8_t> bgrx, int width, int height, int quality,
             std::span<std::uint8_t> output, int& length);

  // Frees the encoder handle once; later calls do nothing.
  void Close();

 private:
  std::filesystem::path plugin_path_;
  SharedLibrary library_;
  PicPackInitFunction* init_ = nullptr;
  PicPackEncodeFunction* encode_ = nullptr;
  PicPackCloseFunction* close_ = nullptr;
  void* handle_ = nullptr;
};

}  // namespace velmora::platform
