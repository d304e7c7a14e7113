/*
 * Shows a JPEG file as if it were a screen capture that has a single frame. Open loads the decoder
 * library, fits the image into the requested area and decodes it into pixels_; Start then hands
 * that frame to the callback given to Open. Color format and bit count must be set before Open,
 * since they size the buffer and Start describes the frame with them. Close stops the loader and
 * frees both the frame and the decoder.
 */
#include "JXSClientSDK/JXSClient/CIFLoader.h"

#include <new>

#include "platform/capture/block_delivery.h"
#include "platform/picread/picread.h"

namespace {

constexpr int kTries = 10;

}  // namespace

// Shrinks the image to fit while keeping its proportions, never enlarges it, and centers it in the
// frame. A 1600 x 1200 image in an 800 x 800 area has ratios 0.5 and 0.67; the smaller one wins,
// giving 800 x 600 drawn at x 0, y 100.
StillImageFit FitStillImage(int image_width, int image_height, int width, int height) {
  StillImageFit fit;
  if (image_width <= 0 || image_height <= 0)
    return fit;
  // Single-precision ratios, products taken wider and truncated (4000 x 720/3000 gives 959).
  const float rx = float(width) / float(image_width);
  const float ry = float(height) / float(image_height);
  if (rx >= 1.0f && ry >= 1.0f) {
    fit.drawn_width = image_width;
    fit.drawn_height = image_height;
  } else if (rx < ry) {
    fit.drawn_width = width;
    fit.drawn_height = int(double(image_height) * rx);
  } else {
    fit.drawn_width = int(double(image_width) * ry);
    fit.drawn_height = height;
  }
  fit.frame_width = width > 0 ? width : fit.drawn_width;
  fit.frame_height = height > 0 ? height : fit.drawn_height;
  fit.x = (fit.frame_width - fit.drawn_width) / 2;
  fit.y = (fit.frame_height - fit.drawn_height) / 2;
  return fit;
}

CIFLoader::CIFLoader(std::string path, std::filesystem::path decoder)
    : path_(std::move(path)),
      decoder_path_(decoder.empty() ? velmora::platform::PluginPath("PicRead")
                                    : std::move(decoder)) {}

CIFLoader::~CIFLoader() {
  Stop();
  FreeResources();
}

void CIFLoader::FreeResources() {
  decoder_.Unload();
  // The swap gives the memory back, which clear() would not. An empty pixels_ also tells Start
  // that there is no frame.
  std::vector<uint8_t>().swap(pixels_);
  frame_width_ = frame_height_ = row_length_ = 0;
}

void CIFLoader::GetWindowSize(int& width, int& height) {
  width = 0;
  height = 0;
}

// RGB24 is stored as 32-bit pixels too. A format not named here leaves the bit count as it was.
void CIFLoader::SetColorFormat(COLOR_FORMAT format) {
  color_format_ = format;
  if (format == COLOR_FORMAT_RGB555 || format == COLOR_FORMAT_RGB565) {
    bit_count_ = 16;
    rgb565_ = format == COLOR_FORMAT_RGB565;
  } else if (format == COLOR_FORMAT_RGB32 || format == COLOR_FORMAT_ARGB32 ||
             format == COLOR_FORMAT_RGB24) {
    bit_count_ = 32;
  }
}

void CIFLoader::SetBitCount(unsigned short bits) {
  bit_count_ = bits;
  if (bits == 32)
    color_format_ = COLOR_FORMAT_RGB32;
  else if (bits == 16)
    color_format_ = rgb565_ ? COLOR_FORMAT_RGB565 : COLOR_FORMAT_RGB555;
}

// Goes through SetBitCount so that a 16-bit color format follows the new choice at once; with
// 32-bit pixels the flag waits until 16 bits are selected.
void CIFLoader::Set16BitRGB(bool rgb565) {
  rgb565_ = rgb565;
  SetBitCount(bit_count_);
}

int CIFLoader::Open(CaptureCallback callback, void* user_data, int width, int height) {
  Close();
  callback_ = callback;
  user_data_ = user_data;
  if (!decoder_.IsLoaded()) {
    decoder_ = velmora::platform::SharedLibrary(decoder_path_);
    if (!decoder_.IsLoaded())
      return SetError(CIFLOADER_E_DECODER_LIBRARY, decoder_.error());
  }
  // Looked up on each Open, because FreeResources unloads the library these pointers lead into.
  auto* get_header = decoder_.Symbol<GetJpegHeaderFn>("GetJpegHeader");
  auto* load_file = decoder_.Symbol<LoadJpegFileZFn>("LoadJpegFileZ");
  if (!get_header || !load_file)
    return SetError(CIFLOADER_E_DECODER_ENTRY, "PicRead");

  image_width_ = image_height_ = 0;
  const int header = get_header(&image_width_, &image_height_, path_.c_str());
  QZ_LOG(Log(), LOG_DEBUG, "Get jpeg file header str:%s ret:%d Width:%d Height:%d", path_.c_str(),
         header, image_width_, image_height_);
  if (header != 0)
    return SetError(header, path_);

  const StillImageFit fit = FitStillImage(image_width_, image_height_, width, height);
  // Truncation can bring a thin image down to nothing: 3000 x 1 in a 1000 x 1000 area gives a
  // drawn height of 0 and is refused here.
  if (fit.drawn_width <= 0 || fit.drawn_height <= 0 || fit.frame_width <= 0 ||
      fit.frame_height <= 0)
    return SetError(CIFLOADER_E_SIZE, path_);
  drawn_width_ = fit.drawn_width;
  drawn_height_ = fit.drawn_height;
  frame_width_ = fit.frame_width;
  frame_height_ = fit.frame_height;
  const int bytes_per_pixel = bit_count_ / 8;
  // Rounds the row up to whole 32-bit words, then converts back to pixels. At 16 bits, a width of
  // 5 is 10 bytes, so 3 words, so 6 pixels; at 32 bits the width stays the same.
  row_length_ = (frame_width_ * bytes_per_pixel + 3) / 4 * 32 / bit_count_;

  // Rows are padded to whole words, so the frame holds row length (not width) pixels per row.
  const size_t frame_bytes = size_t(row_length_) * frame_height_ * bytes_per_pixel;
  // Close has emptied pixels_, so the loop runs until one allocation succeeds or the tries are
  // used up.
  for (int attempt = 0; attempt < kTries && pixels_.empty(); ++attempt) {
    try {
      pixels_.assign(frame_bytes, 0);
    } catch (const std::bad_alloc&) {
    }
  }
  if (pixels_.empty())
    return SetError(CIFLOADER_E_FRAME_BUFFER, path_);

  // Starts nonzero so that the decoder is called at least once; 0 means success.
  int result = -1;
  for (int attempt = 0; attempt < kTries && result != 0; ++attempt) {
    result = load_file(pixels_.data(), path_.c_str(), drawn_width_, drawn_height_, fit.x, fit.y,
                       frame_width_, frame_height_, bit_count_, rgb565_ ? 1 : 0);
  }
  QZ_LOG(Log(), LOG_DEBUG, "Load jpeg file str:%s iw:%d ih:%d dw:%d dh:%d bbp:%d 565:%d ret:%d",
         path_.c_str(), drawn_width_, drawn_height_, frame_width_, frame_height_, bit_count_,
         rgb565_ ? 1 : 0, result);
  if (result != 0) {
    // Drops the buffer, or Start would deliver a frame that was not fully decoded.
    FreeResources();
    return SetError(result, path_);
  }
  return SetError(0);
}

void CIFLoader::GetFrameBufSize(int& row_pixels, int& rows) {
  row_pixels = row_length_;
  rows = frame_height_;
}

// The state is running only while the blocks are delivered, then paused, as a still image has
// nothing more to send.
bool CIFLoader::Start() {
  if (pixels_.empty())
    return false;
  state_ = STATUS_RUNNING;
  const velmora::platform::DeliveredFrame frame{.pixels = pixels_.data(),
                                                .width = frame_width_,
                                                .height = frame_height_,
                                                .bits_per_pixel = bit_count_,
                                                .output_format = color_format_,
                                                .elapsed_ms = 0,
                                                .refresh = true};
  // The right and bottom edges are inclusive: an 800 x 600 frame ends at 799, 599.
  const velmora::platform::PixelRect whole{0, 0, frame_width_ - 1, frame_height_ - 1};
  velmora::platform::DeliverFrameBlocks(frame, {&whole, 1}, {callback_, user_data_});
  state_ = STATUS_PAUSED;
  return true;
}

// Sends the decoded frame again without reading the file; does nothing when no frame is loaded.
void CIFLoader::RefreshScreen() {
  Start();
}
void CIFLoader::Pause() {
  state_ = STATUS_PAUSED;
}
void CIFLoader::Resume() {
  state_ = STATUS_RUNNING;
}
STATUS CIFLoader::GetStatus() {
  return STATUS(state_.load());
}
// Keeps the frame, so Start can deliver it again; Close is what frees it.
void CIFLoader::Stop() {
  state_ = STATUS_STOPPED;
}

void CIFLoader::Close() {
  Stop();
  FreeResources();
}
