// The still-image frame source: shows a JPEG file instead of the screen. The file is decoded by
// the PicRead plug-in into one frame of the output size, scaled down to fit when needed (never
// enlarged) and centred on black; the frame is delivered once at start and again on each refresh.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"
#include "platform/capture/frame_buffer_base.h"
#include "platform/core/shared_library.h"

// Results of CIFLoader::Open besides the decoder's own codes.
constexpr int CIFLOADER_E_DECODER_LIBRARY = -7600;
constexpr int CIFLOADER_E_DECODER_ENTRY = -7700;
constexpr int CIFLOADER_E_SIZE = -7701;  // the picture or the frame has no pixels
constexpr int CIFLOADER_E_FRAME_BUFFER = -7702;

// Where a picture of image_w x image_h goes in a frame asked for as width x height.
struct StillImageFit {
  int frame_width = 0;
  int frame_height = 0;
  int drawn_width = 0;
  int drawn_height = 0;
  int x = 0;
  int y = 0;
};
StillImageFit FitStillImage(int image_width, int image_height, int width, int height);

class CIFLoader : public QZErrorHandler, public CFrameBufferBase {
 public:
  // path: the JPEG file (UTF-8). decoder: the PicRead plug-in; by default the one installed next
  // to the program.
  explicit CIFLoader(std::string path, std::filesystem::path decoder = {});
  ~CIFLoader() override;

  void GetWindowSize(int& width, int& height) override;
  void SetColorFormat(COLOR_FORMAT format) override;
  int Open(CaptureCallback callback, void* user_data, int width, int height) override;
  void GetFrameBufSize(int& row_pixels, int& rows) override;
  // Delivers the frame once on the calling thread; false when nothing was opened.
  bool Start() override;
  void RefreshScreen() override;
  void Pause() override;
  void Resume() override;
  STATUS GetStatus() override;
  void Stop() override;
  void Close() override;
  void SetBitCount(unsigned short bits) override;
  void Set16BitRGB(bool rgb565) override;

  const std::string& path() const { return path_; }

 private:
  void FreeResources();

  CaptureCallback callback_ = nullptr;
  int frame_width_ = 0;
  int frame_height_ = 0;
  int drawn_width_ = 0;
  int drawn_height_ = 0;
  int image_width_ = 0;
  int image_height_ = 0;
  int row_length_ = 0;
  void* user_data_ = nullptr;
  COLOR_FORMAT color_format_ = COLOR_FORMAT_RGB32;
  bool rgb565_ = false;
  unsigned short bit_count_ = 32;
  const std::string path_;
  std::atomic<int> state_{STATUS_STOPPED};
  std::vector<uint8_t> pixels_;
  velmora::platform::SharedLibrary decoder_;
  const std::filesystem::path decoder_path_;
};
